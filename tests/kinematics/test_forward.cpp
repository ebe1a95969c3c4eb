// Forward kinematics: Newton steps from the actuator displacements back to
// the pose that produced them.
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace kintest;

namespace {

// Far from zero: 5-6 cm and 5-8 degrees.
const std::vector<double> kFarPose = {0.05, -0.06, 0.055, 6.0, -5.0, 8.0};

ModelPtr preparedTable(int type, int iterations, int updateMode, const std::vector<int32_t>& dofs = {0, 1, 2, 3, 4, 5})
{
    TableOptions o;
    o.iterationCount = iterations;
    o.jacobianUpdateMode = updateMode;
    o.dofCodes = dofs;
    ModelPtr model = makeTypeTable(type, o);
    prepareGeometryAndJacobian(model.get());
    return model;
}

// Returns the displacements of `pose` in a vector sized MAX_ACTUATORS, so slots past numActuators
// stay zero. The geometry call after it matters only for what it leaves in the model. Its lengths
// go to a scratch vector and are thrown away, so poseLength is not touched.
std::vector<double> displacementsOf(KinModel* m, const std::vector<double>& pose)
{
    std::vector<double> out(MAX_ACTUATORS, 0.0);
    kinActuatorDisplacements(m, pose.data(), out.data());
    // put the geometry back to where the preparation left it
    const double zero[MAX_DOFS] = {};
    std::vector<double> scratch(MAX_ACTUATORS, 0.0);
    kinActuatorGeometry(m, zero, scratch.data());
    return out;
}

// Largest absolute difference over the length of `a`, so `b` must be at least as long; e.g. a =
// {1, 2}, b = {1.5, 1} gives 1.
double maxError(const std::vector<double>& a, const std::vector<double>& b)
{
    double e = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        e = std::max(e, std::fabs(a[k] - b[k]));
    }
    return e;
}

TEST(ForwardKinematics, UpdateModeRecoversAFarPoseOfTheHexapod)
{
    // Hexapod, six Newton steps with the Jacobian updated, starting from the zero pose.
    ModelPtr model = preparedTable(0, 6, 1);
    const auto disp = displacementsOf(model.get(), kFarPose);
    std::vector<double> pose(6, 0.0);
    kinActuatorsToPose(model.get(), disp.data(), pose.data());
    EXPECT_LT(maxError(pose, kFarPose), 1e-9);
    // poseLength and the geometry describe the solution
    for (int i = 0; i < 6; ++i) {
        // The solved lengths are the absolute ones, reference length plus displacement.
        EXPECT_NEAR(model->poseLength[i], disp[i] + model->referenceLength[i], 1e-12);
        // Exact equality: the model keeps the very values written to the caller's pose.
        EXPECT_EQ(model->pose[i], pose[i]);
    }
}

TEST(ForwardKinematics, ChordModeIsLessConvergedFarFromZero)
{
    ModelPtr newton = preparedTable(0, 4, 1);
    // Same table, same step count, but update mode 0 keeps the matrices from preparation, so each
    // step is a chord step.
    ModelPtr chord = preparedTable(0, 4, 0);
    const auto disp = displacementsOf(newton.get(), kFarPose);
    std::vector<double> newtonPose(6, 0.0);
    std::vector<double> chordPose(6, 0.0);
    kinActuatorsToPose(newton.get(), disp.data(), newtonPose.data());
    kinActuatorsToPose(chord.get(), disp.data(), chordPose.data());
    const double newtonError = maxError(newtonPose, kFarPose);
    const double chordError = maxError(chordPose, kFarPose);
    EXPECT_LT(newtonError, 1e-9);
    // With four steps, the chord error must be at least a hundred times the Newton error and above
    // 1e-8.
    EXPECT_GT(chordError, 100.0 * newtonError);
    EXPECT_GT(chordError, 1e-8);
    // Measured against the error of the zero start, 8 degrees here, so the chord steps still moved
    // toward the target.
    EXPECT_LT(chordError, maxError(std::vector<double>(6, 0.0), kFarPose));  // still heading there
    // the chord iteration keeps the zero-pose matrices
    ModelPtr fresh = preparedTable(0, 4, 0);
    // Compared byte for byte with a freshly prepared table: the chord solve must not rewrite the
    // pseudo-inverse.
    EXPECT_EQ(std::memcmp(chord->jacobianPinv, fresh->jacobianPinv, sizeof fresh->jacobianPinv), 0);
}

TEST(ForwardKinematics, ChordModeConvergesWithMoreSteps)
{
    // Sixty chord steps close the gap that four leave open.
    ModelPtr chord = preparedTable(0, 60, 0);
    const auto disp = displacementsOf(chord.get(), kFarPose);
    std::vector<double> pose(6, 0.0);
    kinActuatorsToPose(chord.get(), disp.data(), pose.data());
    EXPECT_LT(maxError(pose, kFarPose), 1e-9);
}

TEST(ForwardKinematics, ZeroIterationsChangeNothing)
{
    ModelPtr model = preparedTable(0, 0, 1);
    const auto disp = displacementsOf(model.get(), kFarPose);
    // Full copy of the model, taken before the call, for a byte comparison afterwards.
    const auto before = std::make_unique<KinModel>(*model);
    std::vector<double> pose = {0.01, 0.02, 0.03, 1.0, 2.0, 3.0};
    const std::vector<double> start = pose;
    kinActuatorsToPose(model.get(), disp.data(), pose.data());
    EXPECT_EQ(pose, start);
    EXPECT_EQ(std::memcmp(model.get(), before.get(), sizeof(KinModel)), 0);
    // a negative count runs no step either
    kinSetIterationCount(model.get(), 0, -3);
    kinActuatorsToPose(model.get(), disp.data(), pose.data());
    EXPECT_EQ(pose, start);
}

TEST(ForwardKinematics, DisplacementsOfTheCurrentPoseGiveNoCorrection)
{
    ModelPtr model = preparedTable(0, 3, 1);
    const std::vector<double> start = {0.01, -0.02, 0.03, 2.0, 1.0, -3.0};
    std::vector<double> disp(MAX_ACTUATORS, 0.0);
    kinActuatorDisplacements(model.get(), start.data(), disp.data());
    // Making poseLength the lengths of `start` leaves a zero residual, disp + reference −
    // poseLength, so three steps may move the pose only by rounding.
    std::copy(model->actuatorLength, model->actuatorLength + 6, model->poseLength);
    std::vector<double> pose = start;
    kinActuatorsToPose(model.get(), disp.data(), pose.data());
    EXPECT_LT(maxError(pose, start), 1e-15);
}

TEST(ForwardKinematics, InactiveActuatorHasNoInfluence)
{
    for (int mode = 0; mode < 2; ++mode) {
        // Mode 0 (chord) and mode 1 (update) both run.
        ModelPtr a = preparedTable(0, 3, mode);
        ModelPtr b = preparedTable(0, 3, mode);
        ModelPtr active = preparedTable(0, 3, mode);
        // `a` and `b` switch off actuator 2's sensor in row 0; `active` keeps it.
        a->sensorActive[0][2] = 0;
        b->sensorActive[0][2] = 0;
        auto disp = displacementsOf(a.get(), kFarPose);
        auto other = disp;
        // Only actuator 2's displacement differs, by 0.05.
        other[2] += 0.05;
        std::vector<double> poseA(6, 0.0);
        std::vector<double> poseB(6, 0.0);
        std::vector<double> poseActive(6, 0.0);
        kinActuatorsToPose(a.get(), disp.data(), poseA.data());
        kinActuatorsToPose(b.get(), other.data(), poseB.data());
        kinActuatorsToPose(active.get(), other.data(), poseActive.data());
        // With that actuator inactive the poses match exactly; with it active, the same 0.05 moves
        // the pose by more than 1e-3.
        EXPECT_EQ(poseA, poseB) << "mode " << mode;
        EXPECT_GT(maxError(poseActive, poseA), 1e-3) << "mode " << mode;
    }
}

TEST(ForwardKinematics, SolvePoseTakesAbsoluteLengths)
{
    // Two identical tables, so any difference comes from the input form alone.
    ModelPtr viaDisplacements = preparedTable(0, 2, 1);
    ModelPtr viaLengths = preparedTable(0, 2, 1);
    const auto disp = displacementsOf(viaDisplacements.get(), kFarPose);
    std::vector<double> lengths(MAX_ACTUATORS, 0.0);
    for (int i = 0; i < 6; ++i) {
        // Absolute length = displacement + reference length, the form kinSolvePose takes.
        lengths[i] = disp[i] + viaLengths->referenceLength[i];
    }
    std::vector<double> p1(6, 0.0);
    std::vector<double> p2(6, 0.0);
    kinActuatorsToPose(viaDisplacements.get(), disp.data(), p1.data());
    kinSolvePose(viaLengths.get(), lengths.data(), p2.data());
    // Exact equality: both entry points must run the same arithmetic.
    EXPECT_EQ(p1, p2);
}

// The calls chain: each continues from the pose and lengths the previous one
// left, so a moving target is followed with one step per call, lagging by
// far less than one increment (0.4 degree at most), and settles once the
// target stops.
TEST(ForwardKinematics, SuccessiveCallsTrackAMovingPose)
{
    // One step per call, so the pose comes only from chaining calls.
    ModelPtr model = preparedTable(0, 1, 1);
    std::vector<double> pose(6, 0.0);
    std::vector<double> disp(MAX_ACTUATORS, 0.0);
    // A separate model supplies the displacements, leaving the tracking model's state to the
    // solver alone.
    ModelPtr reference = preparedTable(0, 1, 1);
    double worst = 0.0;
    for (int step = 1; step <= 20; ++step) {
        // s runs 0.05, 0.10, …, 1.0. The largest per-call increment is 8 / 20 = 0.4 degree, and
        // the bound below is a tenth of it.
        const double s = step / 20.0;
        std::vector<double> target(6);
        for (int k = 0; k < 6; ++k) {
            target[k] = s * kFarPose[k];
        }
        kinActuatorDisplacements(reference.get(), target.data(), disp.data());
        kinActuatorsToPose(model.get(), disp.data(), pose.data());
        worst = std::max(worst, maxError(pose, target));
    }
    EXPECT_LT(worst, 0.04);
    // Six more calls with the final displacements; each starts from the last and converges to
    // 1e-9.
    for (int settle = 0; settle < 6; ++settle) {
        kinActuatorsToPose(model.get(), disp.data(), pose.data());
    }
    EXPECT_LT(maxError(pose, kFarPose), 1e-9);
}

class ForwardByType : public ::testing::TestWithParam<int> {};

TEST_P(ForwardByType, RecoversAModeratePose)
{
    // Eight updated steps for each table type 0 to 4.
    ModelPtr model = preparedTable(GetParam(), 8, 1);
    const std::vector<double> target = {0.02, -0.015, 0.025, 2.0, -1.5, 3.0};
    const auto disp = displacementsOf(model.get(), target);
    std::vector<double> pose(6, 0.0);
    kinActuatorsToPose(model.get(), disp.data(), pose.data());
    EXPECT_LT(maxError(pose, target), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Types, ForwardByType, ::testing::Values(0, 1, 2, 3, 4));

TEST(ForwardKinematics, MoreActuatorsThanDofsUsesLeastSquares)
{
    // Six actuators, three translation DOFs: the step solves an overdetermined system, and pose
    // and target have three entries.
    ModelPtr model = preparedTable(0, 6, 1, {0, 1, 2});
    const std::vector<double> target = {0.04, -0.03, 0.05};
    const auto disp = displacementsOf(model.get(), target);
    std::vector<double> pose(3, 0.0);
    kinActuatorsToPose(model.get(), disp.data(), pose.data());
    EXPECT_LT(maxError(pose, target), 1e-9);
}

// The literal iteration: every step through the formed pseudo-inverse of the
// Jacobian, recomputed after the step.
void referenceSolve(KinModel* m, const std::vector<double>& disp, std::vector<double>& pose)
{
    // Each step forms residual = disp + referenceLength − poseLength and adds jacobianPinv ·
    // residual to the pose. It then re-evaluates the geometry into poseLength and rebuilds the
    // Jacobian and its pseudo-inverse. The steps are counted by iterationCounts[0].
    const int n = m->numActuators;
    const int d = m->numDofs;
    for (int step = 0; step < m->iterationCounts[0]; ++step) {
        std::vector<double> correction(static_cast<size_t>(d), 0.0);
        for (int k = 0; k < d; ++k) {
            for (int i = 0; i < n; ++i) {
                correction[static_cast<size_t>(k)] +=
                    m->jacobianPinv[k][i] * (disp[static_cast<size_t>(i)] + m->referenceLength[i] - m->poseLength[i]);
            }
        }
        for (int k = 0; k < d; ++k) {
            pose[static_cast<size_t>(k)] += correction[static_cast<size_t>(k)];
        }
        kinActuatorGeometry(m, pose.data(), m->poseLength);
        kinJacobian(m);
        kinPseudoInverse(&m->jacobian[0][0], static_cast<unsigned>(n), static_cast<unsigned>(d), &m->jacobianPinv[0][0],
                         nullptr, &m->work1[0][0], &m->work2[0][0], &m->work3[0][0]);
    }
}

// Largest absolute entry of a rows × cols block with row stride MAX_ACTUATORS; used to scale the
// matrix tolerances.
double largest(const double (*matrix)[MAX_ACTUATORS], int rows, int cols)
{
    double v = 0.0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            v = std::max(v, std::fabs(matrix[r][c]));
        }
    }
    return v;
}

// One table setup for the update-mode comparison; `name` becomes the test name and the printed
// value.
struct UpdateCase {
    const char* name;
    int type;
    int iterations;
    std::vector<int32_t> dofs;
};

// Lets gtest print a case by its name.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class ForwardUpdate : public ::testing::TestWithParam<UpdateCase> {};

// With the Jacobian updated, the steps inside a call may solve with the
// Jacobian without forming its pseudo-inverse; the pose must still be the
// one the literal iteration finds (to rounding: 1e-12 of the pose's size),
// and the model's jacobian and jacobianPinv, which the velocity and force
// transforms read after the call, must be those of the returned pose,
// i.e. what the literal iteration leaves. Two calls, so that the second
// starts from what the first left.
TEST_P(ForwardUpdate, PoseAndMatricesAreThoseOfTheLiteralIteration)
{
    const UpdateCase& c = GetParam();
    // The same table built twice: one solved by the library, one by the literal iteration.
    ModelPtr model = preparedTable(c.type, c.iterations, 1, c.dofs);
    ModelPtr reference = preparedTable(c.type, c.iterations, 1, c.dofs);
    const int n = model->numActuators;
    const int d = model->numDofs;
    std::vector<double> target = {0.03, -0.02, 0.035, 3.0, -2.5, 4.0};
    // Keeps the first d entries; for the translations case that is {0.03, −0.02, 0.035}.
    target.resize(static_cast<size_t>(d));
    std::vector<double> pose(static_cast<size_t>(d), 0.0);
    std::vector<double> expected(static_cast<size_t>(d), 0.0);
    // The second pass starts from the pose and matrices the first left in each model.
    for (double fraction : {0.6, 1.0}) {
        std::vector<double> commanded = target;
        for (double& v : commanded) v *= fraction;
        const auto disp = displacementsOf(reference.get(), commanded);
        kinActuatorsToPose(model.get(), disp.data(), pose.data());
        referenceSolve(reference.get(), disp, expected);
        // Entry of largest magnitude, e.g. 4.0 for the full six-DOF target, giving a pose
        // tolerance of 4e-12.
        const double poseScale = *std::max_element(commanded.begin(), commanded.end(),
                                                   [](double a, double b) { return std::fabs(a) < std::fabs(b); });
        for (int k = 0; k < d; ++k) {
            EXPECT_NEAR(pose[static_cast<size_t>(k)], expected[static_cast<size_t>(k)], 1e-12 * std::fabs(poseScale))
                << "DOF " << k << " at " << fraction;
        }
        const double jScale = largest(reference->jacobian, n, d);
        const double pScale = largest(reference->jacobianPinv, d, n);
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < d; ++k) {
                EXPECT_NEAR(model->jacobian[i][k], reference->jacobian[i][k], 1e-12 * jScale) << i << "," << k;
                EXPECT_NEAR(model->jacobianPinv[k][i], reference->jacobianPinv[k][i], 1e-12 * pScale) << k << "," << i;
            }
            // Lengths are checked relative to their own size.
            EXPECT_NEAR(model->poseLength[i], reference->poseLength[i], 1e-12 * std::fabs(reference->poseLength[i]));
        }
    }
}

// Types 0, 1 and 4 with one to five steps, plus an overdetermined translation-only hexapod.
INSTANTIATE_TEST_SUITE_P(Tables, ForwardUpdate,
                         ::testing::Values(UpdateCase{"hexapod1", 0, 1, {0, 1, 2, 3, 4, 5}},
                                           UpdateCase{"hexapod3", 0, 3, {0, 1, 2, 3, 4, 5}},
                                           UpdateCase{"hexapod5", 0, 5, {0, 1, 2, 3, 4, 5}},
                                           UpdateCase{"translationsLeastSquares", 0, 3, {0, 1, 2}},
                                           UpdateCase{"bellCrank", 4, 3, {0, 1, 2, 3, 4, 5}},
                                           UpdateCase{"slider", 1, 3, {0, 1, 2, 3, 4, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sample set the table cannot reach (each actuator almost a stroke beyond
// its limits, in alternate directions) passes the sample check but not the
// solution's: the step is rejected, the pose stays, and the model's lengths,
// Jacobian and pseudo-inverse are again those of that pose, so the next good
// sample gives what it gives a model that never saw the bad one.
TEST(PoseTracking, ARejectedSolutionLeavesThePoseAndMatricesOfTheLastGoodStep)
{
    ModelPtr model = preparedTable(0, 3, 1);
    const int n = model->numActuators;
    const int d = model->numDofs;
    const auto first = displacementsOf(model.get(), {0.02, -0.01, 0.015, 2.0, -1.5, 3.0});
    std::vector<double> pose(6, 0.0);
    // The first sample is reachable and must be accepted.
    ASSERT_TRUE(kinTrackPose(model.get(), first.data(), pose.data()));
    // Snapshot of the model after the good step.
    const auto good = std::make_unique<KinModel>(*model);
    const std::vector<double> goodPose = pose;

    std::vector<double> bad(MAX_ACTUATORS, 0.0);
    // Alternating ±0.29 on each actuator.
    for (int i = 0; i < n; ++i) bad[static_cast<size_t>(i)] = (i % 2 == 0 ? 0.29 : -0.29);
    // kinTrackPose reports the rejection with false and writes nothing into the pose.
    EXPECT_FALSE(kinTrackPose(model.get(), bad.data(), pose.data()));
    EXPECT_EQ(pose, goodPose);
    const double jScale = largest(good->jacobian, n, d);
    const double pScale = largest(good->jacobianPinv, d, n);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(model->poseLength[i], good->poseLength[i], 1e-12 * std::fabs(good->poseLength[i])) << i;
        for (int k = 0; k < d; ++k) {
            EXPECT_NEAR(model->jacobian[i][k], good->jacobian[i][k], 1e-12 * jScale) << i << "," << k;
            EXPECT_NEAR(model->jacobianPinv[k][i], good->jacobianPinv[k][i], 1e-12 * pScale) << k << "," << i;
        }
    }

    // The next sample is computed on the rejected model. displacementsOf leaves its poseLength
    // alone, so the comparison below is not affected.
    const auto next = displacementsOf(model.get(), {0.021, -0.011, 0.016, 2.1, -1.6, 3.1});
    std::vector<double> expected = goodPose;
    // Reference: the snapshot, which never saw the bad sample, tracks the same next sample from
    // the good pose.
    ASSERT_TRUE(kinTrackPose(good.get(), next.data(), expected.data()));
    ASSERT_TRUE(kinTrackPose(model.get(), next.data(), pose.data()));
    // Tolerance 1e-12 times 3.1, the largest magnitude in the next pose.
    for (int k = 0; k < d; ++k)
        EXPECT_NEAR(pose[static_cast<size_t>(k)], expected[static_cast<size_t>(k)], 1e-12 * 3.1);
}

// The intermediate poses of the solve skip the force directions and points;
// the pose returned has them, as a geometry evaluation there gives them.
TEST(ForwardKinematics, ForceVectorsAreThoseOfThePoseReturned)
{
    // A strut table, a slider table and a bell-crank table.
    for (int type : {0, 1, 4}) {
        SCOPED_TRACE(type);
        TableOptions o;
        o.iterationCount = 3;
        // With six force sensors the geometry evaluation fills in the force directions and points.
        o.numForceSensors = 6;
        ModelPtr model = makeTypeTable(type, o);
        prepareGeometryAndJacobian(model.get());
        const auto disp = displacementsOf(model.get(), {0.03, -0.02, 0.035, 3.0, -2.5, 4.0});
        std::vector<double> pose(6, 0.0);
        kinActuatorsToPose(model.get(), disp.data(), pose.data());
        const auto fresh = std::make_unique<KinModel>(*model);
        std::vector<double> lengths(MAX_ACTUATORS, 0.0);
        // Geometry evaluated at the returned pose on a copy, so its force vectors are the ones
        // expected; they are compared for exact equality.
        kinActuatorGeometry(fresh.get(), pose.data(), lengths.data());
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < model->numActuators; ++i) {
                EXPECT_EQ(model->forceDirection[c][i], fresh->forceDirection[c][i]) << c << "," << i;
                EXPECT_EQ(model->forcePoint[c][i], fresh->forcePoint[c][i]) << c << "," << i;
            }
        }
    }
}

}  // namespace
