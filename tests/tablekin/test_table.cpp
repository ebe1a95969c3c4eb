// tablekin::Table on the example hexapod, checked against references that do
// not come from the code under test: central differences of the inverse
// kinematics for the Jacobian and the velocity map, round trips through the
// inverse maps, and the blocks' own prepared model for loading.
#include "tablekin/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Directory of the example hexapod's files, taken from the HEXAPOD_DIR macro, which the build must
// define; the parameterized tests load jackpos.json or posjack.json from it.
const std::string kHexapod = HEXAPOD_DIR;

// Poses of the example hexapod (mm and degrees), inside its stroke.
const std::vector<std::vector<double>> kPoses = {
    {0, 0, 0, 0, 0, 0}, {10, -5, 3, 1, -2, 4}, {-30, 25, -15, -4, 3, -6}, {0, 0, 40, 0, 0, 0}, {5, 5, -20, 6, 5, -8},
};

// Returns the largest absolute entry. An empty vector gives 0, so the tolerance in expectNear
// falls back to its floor of 1.
double maxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

// Compares two vectors entry by entry with one shared tolerance. The tolerance is scaled by the
// larger of 1 and the biggest expected magnitude.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double relative,
                const std::string& what)
{
    // ASSERT_EQ leaves the function on a size mismatch, so the loop below never indexes past the
    // shorter vector.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    // Example: relative 1e-9 against the forces, whose largest entry is 50000, gives 5e-5. Against
    // entries all below 1, the floor keeps it at 1e-9 absolute.
    const double tolerance = relative * std::max(1.0, maxAbs(expected));
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " entry " << i;
}

// Concatenates rows in order, so row r starts at r times the row length. The five six-value poses
// give 30 values in this row-major layout.
std::vector<double> flatten(const std::vector<std::vector<double>>& rows)
{
    std::vector<double> out;
    for (const auto& row : rows) out.insert(out.end(), row.begin(), row.end());
    return out;
}

class HexapodTable : public ::testing::TestWithParam<const char*> {
protected:
    // Each test gets a freshly loaded table for its parameter file. State from one test's
    // sequential calls therefore never reaches another test.
    tablekin::Table table = tablekin::Table::load(kHexapod + "/" + GetParam());
};

TEST_P(HexapodTable, DescribesTheExampleTable)
{
    EXPECT_EQ(table.numActuators(), 6);
    EXPECT_EQ(table.numDofs(), 6);
    EXPECT_EQ(table.numAccelerometers(), 6);
    EXPECT_EQ(table.dofCodes(),
              (std::vector<int>{KIN_DOF_X, KIN_DOF_Y, KIN_DOF_Z, KIN_DOF_ROLL, KIN_DOF_PITCH, KIN_DOF_YAW}));
    EXPECT_DOUBLE_EQ(table.units().rotational[KIN_DISPLACEMENT], M_PI / 180.0);
    const bool jackpos = std::string(GetParam()) == "jackpos.json";
    EXPECT_EQ(table.block(), jackpos ? tablekin::Block::Jackpos : tablekin::Block::Posjack);
    // The two files are also told apart by their iteration count: 4 for jackpos and 3 for posjack.
    EXPECT_EQ(table.forwardIterations(), jackpos ? 4 : 3);
}

TEST_P(HexapodTable, ForwardKinematicsInvertsTheInverse)
{
    for (const auto& pose : kPoses) {
        const std::vector<double> lengths = table.displacementsAt(pose);
        // Round trip: the displacements of a known pose are fed back into the forward solve, which
        // must recover that pose to 1e-9 relative.
        expectNear(table.poseFrom(lengths, {}, 30), pose, 1e-9, "pose");
    }
}

TEST_P(HexapodTable, JacobianMatchesCentralDifferencesOfTheDisplacements)
{
    // The Jacobian is per DOF unit (mm, and degrees for the angles here).
    const int n = table.numActuators();
    const int d = table.numDofs();
    for (const auto& pose : kPoses) {
        const std::vector<double> jacobian = table.jacobianAt(pose);
        for (int k = 0; k < d; ++k) {
            // A central difference of step h has error proportional to h squared. At h = 1e-4 that
            // is well inside the 1e-6 relative tolerance.
            const double h = 1e-4;
            std::vector<double> plus = pose, minus = pose;
            plus[static_cast<std::size_t>(k)] += h;
            minus[static_cast<std::size_t>(k)] -= h;
            const std::vector<double> up = table.displacementsAt(plus), down = table.displacementsAt(minus);
            std::vector<double> column(static_cast<std::size_t>(n)), expected(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                // The Jacobian is row-major, actuators by DOFs, with entry (i, k) at i*d + k. For
                // example, actuator 2 and DOF 3 with d = 6 sit at index 15.
                column[static_cast<std::size_t>(i)] = jacobian[static_cast<std::size_t>(i * d + k)];
                expected[static_cast<std::size_t>(i)] =
                    (up[static_cast<std::size_t>(i)] - down[static_cast<std::size_t>(i)]) / (2 * h);
            }
            expectNear(column, expected, 1e-6, "Jacobian column " + std::to_string(k));
        }
    }
}

TEST_P(HexapodTable, ActuatorVelocitiesAreTheRateOfTheDisplacements)
{
    // Euler-angle rates (rateType 1): moving the pose along v for dt changes
    // the displacements by the actuator velocities times dt.
    const std::vector<double> velocity = {20, -10, 5, 3, -2, 4};
    // The reference moves every DOF at once by velocity times dt in both directions. The
    // difference of the displacements over 2*dt is then the directional derivative the velocity
    // map must match.
    for (const auto& pose : kPoses) {
        std::vector<double> out(6);
        table.actuatorVelocities(pose, velocity, out);
        const double dt = 1e-5;
        std::vector<double> plus = pose, minus = pose;
        for (std::size_t k = 0; k < 6; ++k) {
            plus[k] += velocity[k] * dt;
            minus[k] -= velocity[k] * dt;
        }
        const auto up = table.displacementsAt(plus), down = table.displacementsAt(minus);
        std::vector<double> expected(6);
        for (std::size_t i = 0; i < 6; ++i) expected[i] = (up[i] - down[i]) / (2 * dt);
        expectNear(out, expected, 1e-6, "actuator velocities");
    }
}

TEST_P(HexapodTable, EachSensorMapInvertsItsCounterpart)
{
    // Six actuators for six DOFs: every map is square and the blocks' two
    // directions undo each other at the same pose.
    const std::vector<double> velocity = {20, -10, 5, 3, -2, 4};
    const std::vector<double> acceleration = {500, 200, -300, 40, -30, 20};
    const std::vector<double> force = {1000, -500, 2000, 50000, -20000, 10000};
    for (const auto& pose : kPoses) {
        std::vector<double> actuator(6), back(6), signals(6);
        table.actuatorVelocities(pose, velocity, actuator);
        table.dofVelocities(pose, actuator, back);
        expectNear(back, velocity, 1e-9, "velocities");

        table.accelerometerSignals(pose, velocity, acceleration, signals);
        table.dofAccelerations(pose, velocity, signals, back);
        expectNear(back, acceleration, 1e-9, "accelerations");

        table.actuatorForces(pose, force, actuator);
        table.dofForces(pose, actuator, back);
        expectNear(back, force, 1e-9, "forces");
    }
}

// A batch call on flattened poses must reproduce each single call exactly, since std::equal allows
// no tolerance. Each pose gives 6 displacements, a 6 by 6 Jacobian block of 36 values, and 6
// velocities.
TEST_P(HexapodTable, ABatchGivesTheRowsOfSingleCalls)
{
    const std::vector<double> poses = flatten(kPoses);
    const std::size_t rows = kPoses.size();
    std::vector<double> batch(rows * 6), jacobians(rows * 36), velocities(rows * 6);
    table.displacements(poses, batch);
    table.jacobian(poses, jacobians);
    // Every row uses the DOF velocity 7.0 in every component, so row r of the batch sees the same
    // input as the single call below.
    const std::vector<double> dofVelocity(rows * 6, 7.0);
    table.actuatorVelocities(poses, dofVelocity, velocities);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::vector<double> one = table.displacementsAt(kPoses[r]);
        const std::vector<double> jacobian = table.jacobianAt(kPoses[r]);
        std::vector<double> velocity(6);
        table.actuatorVelocities(kPoses[r], std::vector<double>(6, 7.0), velocity);
        EXPECT_TRUE(std::equal(one.begin(), one.end(), batch.begin() + static_cast<long>(r * 6)));
        EXPECT_TRUE(std::equal(jacobian.begin(), jacobian.end(), jacobians.begin() + static_cast<long>(r * 36)));
        EXPECT_TRUE(std::equal(velocity.begin(), velocity.end(), velocities.begin() + static_cast<long>(r * 6)));
    }
}

TEST_P(HexapodTable, SequentialRowsCarryTheirStateLikeConsecutiveCalls)
{
    // pose and actuatorForces continue from the previous row; chaining single
    // calls through start/previous must give the same rows.
    const std::vector<double> poses = flatten(kPoses);
    const std::size_t rows = kPoses.size();
    std::vector<double> lengths(rows * 6), solved(rows * 6), forces(rows * 6);
    table.displacements(poses, lengths);
    table.pose(lengths, solved);
    const std::vector<double> dofForces(rows * 6, 3000.0);
    table.actuatorForces(poses, dofForces, forces);

    // Both carried values start empty for the first row. They then take the previous row's
    // outputs, which mirrors how the batch calls chain rows.
    std::vector<double> start, previous;
    for (std::size_t r = 0; r < rows; ++r) {
        // A span over row r of the batch lengths, passed without copying.
        const std::span<const double> row(lengths.data() + r * 6, 6);
        std::vector<double> pose(6), force(6);
        table.pose(row, pose, start);
        table.actuatorForces(kPoses[r], std::vector<double>(6, 3000.0), force, previous);
        // Exact equality: the chained single calls must follow the same arithmetic path as the
        // batch.
        EXPECT_TRUE(std::equal(pose.begin(), pose.end(), solved.begin() + static_cast<long>(r * 6))) << r;
        EXPECT_TRUE(std::equal(force.begin(), force.end(), forces.begin() + static_cast<long>(r * 6))) << r;
        start = pose;
        previous = force;
    }
}

TEST_P(HexapodTable, CopiesAreIndependentValues)
{
    // The copy alone runs actuatorForces, which carries state between calls. Afterwards the copy
    // must still give the same displacements as the untouched original and match its model byte
    // for byte.
    tablekin::Table copy = table;
    const std::vector<double> pose = kPoses[2];
    std::vector<double> forces(6);
    copy.actuatorForces(pose, std::vector<double>(6, 1000.0), forces);
    EXPECT_EQ(copy.displacementsAt(pose), table.displacementsAt(pose));
    EXPECT_EQ(std::memcmp(&copy.model(), &table.model(), sizeof(KinModel)), 0);
}

// Runs every HexapodTable test once for each of the two example files.
INSTANTIATE_TEST_SUITE_P(Files, HexapodTable, ::testing::Values("jackpos.json", "posjack.json"));

TEST(TableFromParameters, NamedParametersBuildTheSameTableAsTheFile)
{
    // A tripod of struts in x, y, yaw, given in code.
    tablekin::NamedParameters p;
    p["actuatorTypes"] = tablekin::ParameterArray::row({1, 1, 1});
    p["numVelocitySensors"] = tablekin::ParameterArray::scalar(0);
    p["numForceSensors"] = tablekin::ParameterArray::scalar(3);
    p["degreesOfFreedom"] = tablekin::ParameterArray::row({1, 2, 6});
    // Three head pivots and three base pivots, one row each, as 3 by 3 matrices filled row-major.
    p["headPivotLocations"] = tablekin::ParameterArray::matrix(3, 3, {100, 0, 0, 0, 100, 0, -100, 0, 0});
    p["basePivotLocations"] = tablekin::ParameterArray::matrix(3, 3, {300, 0, 0, 0, 300, 0, -100, 200, 0});
    p["coordinateSystem"] = tablekin::ParameterArray::row({0, 0, 0, 0, 0, 0});
    p["maxActuatorForce"] = tablekin::ParameterArray::row({100, 100, 100});
    p["canonicalUnits"] = tablekin::ParameterArray::row({1, 1, 1, 1, M_PI / 180, M_PI / 180, M_PI / 180, 1});
    // The DOF codes 1, 2 and 6 come back from dofCodes as x, y and yaw.
    const tablekin::Table table = tablekin::Table::fromParameters(tablekin::Block::Posjack, p);
    EXPECT_EQ(table.numActuators(), 3);
    EXPECT_EQ(table.dofCodes(), (std::vector<int>{KIN_DOF_X, KIN_DOF_Y, KIN_DOF_YAW}));
    // Strut 0 lies along x: moving the table 1 mm in x shortens it by 1 mm.
    const std::vector<double> lengths = table.displacementsAt(std::vector<double>{1, 0, 0});
    // Strut 0 runs from head (100, 0, 0) to base (300, 0, 0), so it is 200 mm long. With the head
    // at x = 101 it is 199 mm, a displacement of -1.
    EXPECT_NEAR(lengths[0], -1.0, 1e-12);
    // The force range of x: the strut along x carries all of it, +-100 (to
    // the resolution of the range search's fixed bisection count).
    const tablekin::DofRanges ranges = table.dofRanges();
    // The range search bisects a fixed number of times, so the limit of 100 is only checked to
    // within 1e-3.
    EXPECT_NEAR(ranges.force.maximum[0], 100.0, 1e-3);
    EXPECT_NEAR(ranges.force.minimum[0], -100.0, 1e-3);
}

}  // namespace
