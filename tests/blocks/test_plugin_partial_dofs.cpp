// Tables that use only some DOFs, with Euler-angle rates (rate type 1) and
// update mode 1. The missing angles are held at zero, so the body rates are
// the full conversion of the Euler rates of the DOFs in use. Posjack's
// actuator velocities must be the time derivatives of its actuator
// displacements along the commanded motion, its accelerometer signals the
// accelerations of the sensor points (second differences of their positions)
// along the sensing directions, and Jackpos, fed Posjack's signals, must give
// back the commanded pose, Euler rates and accelerations.
//
// The hexapod of the other plug-in tests (mm, degrees), restricted to a
// subset of its DOFs.
#include "test_plugin_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>

namespace {

using blocktest::output;
using blocktest::setInput;
using blocktest::startBlock;
using host::Array;

struct Subset {
    const char* name;
    std::vector<double> dofs;  // dialog codes, translations first
};

void PrintTo(const Subset& subset, std::ostream* os) { *os << subset.name; }

// A smooth motion of every DOF of the subset: value, rate, acceleration at t.
struct Motion {
    std::vector<double> pose, rate, accel;
};

Motion motionAt(const Subset& subset, double t)
{
    // Amplitudes: 10 mm for translations, 8..12 degrees for rotations, so
    // that the conversions are far from the identity.
    Motion m;
    for (size_t k = 0; k < subset.dofs.size(); ++k) {
        const bool rotational = subset.dofs[k] > 3;
        const double amplitude = rotational ? 8.0 + 2.0 * static_cast<double>(k) : 10.0;
        const double omega = 3.0 + static_cast<double>(k);
        const double phase = 0.4 * static_cast<double>(k) + 0.3;
        m.pose.push_back(amplitude * std::sin(omega * t + phase));
        m.rate.push_back(amplitude * omega * std::cos(omega * t + phase));
        m.accel.push_back(-amplitude * omega * omega * std::sin(omega * t + phase));
    }
    return m;
}

blocktest::TableParams tableFor(const Subset& subset)
{
    blocktest::TableParams t = blocktest::hexapodTable();
    t.degreesOfFreedom = Array::rowVector(subset.dofs);
    t.jacobianUpdateMode = Array::scalar(1);
    t.rateType = Array::scalar(1);
    t.forwardIterations = Array::scalar(8);
    return t;
}

using Vec = std::array<double, 3>;

// The accelerometers of hexapodTable(): locations relative to the kinematic
// origin (the dialog frame moved up 500 mm) and sensing directions.
struct Sensor {
    Vec location, direction;
};

std::vector<Sensor> hexapodSensors()
{
    const blocktest::TableParams t = blocktest::hexapodTable();
    std::vector<Sensor> sensors;
    for (size_t i = 0; i < t.accelLocations.cols(); ++i) {
        Sensor s;
        for (size_t c = 0; c < 3; ++c) {
            s.location[c] = t.accelLocations.at(c, i) - (c == 2 ? 500.0 : 0.0);
            s.direction[c] = t.accelOrientations.at(c, i);
        }
        sensors.push_back(s);
    }
    return sensors;
}

// Rz(yaw)·Ry(pitch)·Rx(roll), angles in degrees: table-frame vectors into the base frame.
std::array<Vec, 3> attitude(const double degrees[3])
{
    const double k = 3.14159265358979323846 / 180.0;
    const double cr = std::cos(degrees[0] * k), sr = std::sin(degrees[0] * k);
    const double cp = std::cos(degrees[1] * k), sp = std::sin(degrees[1] * k);
    const double cy = std::cos(degrees[2] * k), sy = std::sin(degrees[2] * k);
    return {Vec{cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr},
            Vec{sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr}, Vec{-sp, cp * sr, cp * cr}};
}

// The base-frame position of a table point at the subset's pose; DOFs not in
// the subset are 0.
Vec pointAt(const Subset& subset, const std::vector<double>& pose, const Vec& local)
{
    double t[3] = {0.0, 0.0, 0.0};
    double angles[3] = {0.0, 0.0, 0.0};
    for (size_t k = 0; k < subset.dofs.size(); ++k) {
        const int code = static_cast<int>(subset.dofs[k]) - 1;
        (code < 3 ? t[code] : angles[code - 3]) = pose[k];
    }
    const std::array<Vec, 3> r = attitude(angles);
    Vec p;
    for (int i = 0; i < 3; ++i) p[i] = t[i] + r[i][0] * local[0] + r[i][1] * local[1] + r[i][2] * local[2];
    return p;
}

class PartialDofs : public ::testing::TestWithParam<Subset> {};

std::vector<double> posjackOutput(host::Block& posjack, const Motion& m, int port)
{
    setInput(posjack, 0, m.pose);
    setInput(posjack, 1, m.rate);
    setInput(posjack, 2, m.accel);
    setInput(posjack, 3, std::vector<double>(m.pose.size(), 0.0));
    posjack.outputs();
    return output(posjack, port);
}

TEST_P(PartialDofs, PosjackVelocitiesAreTheDerivativeOfItsDisplacements)
{
    const Subset subset = GetParam();
    auto posjack = startBlock(BlockKind::Posjack, tableFor(subset));
    const double h = 1e-5;
    for (double t : {0.1, 0.35, 0.8}) {
        const std::vector<double> velocity = posjackOutput(*posjack, motionAt(subset, t), 1);
        const std::vector<double> ahead = posjackOutput(*posjack, motionAt(subset, t + h), 0);
        const std::vector<double> behind = posjackOutput(*posjack, motionAt(subset, t - h), 0);
        double scale = 0.0;
        for (double v : velocity) scale = std::max(scale, std::abs(v));
        ASSERT_GT(scale, 1.0);
        for (size_t i = 0; i < velocity.size(); ++i)
            EXPECT_NEAR(velocity[i], (ahead[i] - behind[i]) / (2.0 * h), 1e-6 * scale)
                << subset.name << " actuator " << i << " at t = " << t;
    }
}

TEST_P(PartialDofs, PosjackAccelerometersReadTheAccelerationOfTheirPoints)
{
    const Subset subset = GetParam();
    auto posjack = startBlock(BlockKind::Posjack, tableFor(subset));
    const std::vector<Sensor> sensors = hexapodSensors();
    const double h = 1e-4;
    for (double t : {0.1, 0.35, 0.8}) {
        const Motion m = motionAt(subset, t);
        const std::vector<double> readings = posjackOutput(*posjack, m, 2);
        ASSERT_EQ(readings.size(), sensors.size());

        double angles[3] = {0.0, 0.0, 0.0};
        for (size_t k = 0; k < subset.dofs.size(); ++k)
            if (subset.dofs[k] > 3) angles[static_cast<int>(subset.dofs[k]) - 4] = m.pose[k];
        const std::array<Vec, 3> r = attitude(angles);

        std::vector<double> expected;
        double scale = 0.0;
        for (const Sensor& s : sensors) {
            const Vec ahead = pointAt(subset, motionAt(subset, t + h).pose, s.location);
            const Vec here = pointAt(subset, m.pose, s.location);
            const Vec behind = pointAt(subset, motionAt(subset, t - h).pose, s.location);
            // Base-frame acceleration, then its component along the direction
            // the table carries: (R·e)·a.
            double along = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double a = (ahead[i] - 2.0 * here[i] + behind[i]) / (h * h);
                along += (r[i][0] * s.direction[0] + r[i][1] * s.direction[1] + r[i][2] * s.direction[2]) * a;
            }
            expected.push_back(along);
            scale = std::max(scale, std::abs(along));
        }
        ASSERT_GT(scale, 100.0);
        for (size_t i = 0; i < readings.size(); ++i)
            EXPECT_NEAR(readings[i], expected[i], 2e-5 * scale)
                << subset.name << " accelerometer " << i << " at t = " << t;
    }
}

TEST_P(PartialDofs, JackposReturnsTheCommandedEulerRatesAndAccelerations)
{
    const Subset subset = GetParam();
    auto posjack = startBlock(BlockKind::Posjack, tableFor(subset));
    auto jackpos = startBlock(BlockKind::Jackpos, tableFor(subset));
    const Motion m = motionAt(subset, 0.35);
    posjackOutput(*posjack, m, 0);
    for (int p = 0; p < 4; ++p) setInput(*jackpos, p, output(*posjack, p));
    for (int s = 0; s < 3; ++s) jackpos->outputs();

    const std::vector<double> pose = output(*jackpos, 0);
    const std::vector<double> rate = output(*jackpos, 1);
    const std::vector<double> accel = output(*jackpos, 2);
    for (size_t k = 0; k < m.pose.size(); ++k) {
        EXPECT_NEAR(pose[k], m.pose[k], 1e-9) << subset.name << " pose " << k;
        EXPECT_NEAR(rate[k], m.rate[k], 1e-6 * std::max(1.0, std::abs(m.rate[k]))) << subset.name << " rate " << k;
        EXPECT_NEAR(accel[k], m.accel[k], 1e-6 * std::max(1.0, std::abs(m.accel[k])))
            << subset.name << " acceleration " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Subsets, PartialDofs,
                         ::testing::Values(Subset{"z_roll_pitch", {3, 4, 5}}, Subset{"x_y_pitch_yaw", {1, 2, 5, 6}},
                                           Subset{"z_roll_yaw", {3, 4, 6}}, Subset{"y_pitch", {2, 5}},
                                           Subset{"all_six", {1, 2, 3, 4, 5, 6}}),
                         [](const ::testing::TestParamInfo<Subset>& info) { return std::string(info.param.name); });

}  // namespace
