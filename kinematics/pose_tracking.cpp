// Forward kinematics over a stream of measured samples: one bad displacement
// sample (NaN, Inf, a spike far outside the stroke) must not poison the
// solution of every later step.
//
// The Newton solve continues from the pose (and, in update mode, the
// pseudo-inverse) of the previous step, so a single non-finite result would
// otherwise carry over for the rest of the run. A step is judged twice:
// before the solve by its samples, after it by its result. A rejected step
// leaves the model at the last good pose, with the matrices that belong to it.
#include "kinematics/kinmodel.h"

#include <cmath>
#include <limits>

namespace {

// How far a sample may lie outside its actuator's displacement limits, in
// strokes (maximum − minimum): a real actuator cannot be there.
constexpr double kStrokesOutside = 1.0;

// Both checks run over every actuator without an early exit, the verdicts
// combined with & rather than && (all of it ordinary floating-point
// comparisons): the compiler takes two actuators at a time and the loops
// have no branch to mispredict.

// Whether actuator i's limits give it a stroke (maximum − minimum, finite and
// positive); without one only finiteness is judged.
inline bool hasStroke(double stroke) { return stroke > 0.0 && stroke <= std::numeric_limits<double>::max(); }

inline bool finite(double x) { return std::fabs(x) <= std::numeric_limits<double>::max(); }

bool plausibleSamples(const KinModel* model, const double* displacements)
{
    bool plausible = true;
    for (int i = 0; i < model->numActuators; ++i) {
        const double value = displacements[i];
        const double high = model->actuatorMax[0][i];
        const double low = model->actuatorMin[0][i];
        const double stroke = high - low;
        const bool inside = value <= high + kStrokesOutside * stroke && value >= low - kStrokesOutside * stroke;
        const bool isFinite = finite(value);
        const bool bounded = !hasStroke(stroke) || inside;
        plausible &= isFinite & bounded;
    }
    return plausible;
}

// The solve reached a finite pose whose lengths are within a stroke of the
// targets (a converging step is far closer; a diverging one is not).
bool plausibleSolution(const KinModel* model, const double* displacements, const double* pose)
{
    bool plausible = true;
    for (int k = 0; k < model->numDofs; ++k) {
        const bool isFinite = finite(pose[k]);
        plausible &= isFinite;
    }
    for (int i = 0; i < model->numActuators; ++i) {
        const double residual = displacements[i] + model->referenceLength[i] - model->poseLength[i];
        const double stroke = model->actuatorMax[0][i] - model->actuatorMin[0][i];
        const bool judged = model->sensorActive[0][i] != 0 && hasStroke(stroke);
        const bool isFinite = finite(residual);
        const bool close = !judged || std::fabs(residual) <= stroke;
        plausible &= isFinite & close;
    }
    return plausible;
}

}  // namespace

bool kinTrackPose(KinModel* model, const double* displacements, double* pose)
{
    const int n = model->numActuators;
    const int d = model->numDofs;
    if (!plausibleSamples(model, displacements)) return false;

    // What the solve may overwrite and a rejected step must give back: the
    // pose. The geometric state, the Jacobian and its pseudo-inverse follow
    // from the pose; a rejected step (rare) evaluates them again rather than
    // every step saving copies of the matrices.
    double startPose[MAX_DOFS];
    for (int k = 0; k < d; ++k) startPose[k] = pose[k];

    kinActuatorsToPose(model, displacements, pose);
    if (plausibleSolution(model, displacements, pose)) return true;

    for (int k = 0; k < d; ++k) pose[k] = startPose[k];
    kinActuatorGeometry(model, pose, model->poseLength);
    if (model->jacobianUpdateMode != 0) {
        kinJacobian(model);
        kinPseudoInverse(&model->jacobian[0][0], static_cast<unsigned>(n), static_cast<unsigned>(d),
                         &model->jacobianPinv[0][0], nullptr, &model->work1[0][0], &model->work2[0][0],
                         &model->work3[0][0]);
    }
    return false;
}
