// Tables that use only some DOFs, with Euler-angle rates (rate type 1) and
// update mode 1. The missing angles are held at zero, so the body rates are
// the full conversion of the Euler rates of the DOFs in use. Posjack's
// actuator velocities must be the time derivatives of its actuator
// displacements along the commanded motion, and Jackpos, fed Posjack's
// signals, must give back the commanded Euler rates and accelerations.
//
// The hexapod of the other plug-in tests (mm, degrees), restricted to a
// subset of its DOFs.
#include "test_plugin_support.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using blocktest::output;
using blocktest::setInput;
using blocktest::startBlock;
using host::Array;

struct Subset {
    const char* name;
    std::vector<double> dofs;   // dialog codes, translations first
};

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
        // The rotational accelerations; the translational ones of a subset
        // that leaves out translations still see only the part of the
        // rotation among the DOFs in use (see the guide).
        if (subset.dofs[k] > 3 || subset.dofs.size() == 6) {
            EXPECT_NEAR(accel[k], m.accel[k], 1e-6 * std::max(1.0, std::abs(m.accel[k])))
                << subset.name << " acceleration " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Subsets, PartialDofs,
                         ::testing::Values(Subset{"z_roll_pitch", {3, 4, 5}}, Subset{"x_y_pitch_yaw", {1, 2, 5, 6}},
                                           Subset{"z_roll_yaw", {3, 4, 6}}, Subset{"all_six", {1, 2, 3, 4, 5, 6}}),
                         [](const ::testing::TestParamInfo<Subset>& info) { return std::string(info.param.name); });

}  // namespace
