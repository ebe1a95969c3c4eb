// Accelerometer transforms: table DOF accelerations to the readings of the
// single-axis accelerometers fixed to the head, and back.
//
// The accelerometers sit in the table frame, the translational DOF
// accelerations are base-frame quantities, so the translational part is turned
// into the table frame with the attitude of the pose last evaluated. The
// vertical offset (gravity, typically) is carried on the z DOF: it is taken off
// before that rotation and put back afterwards, so only the tilt of the offset
// vector shows in the readings, never its size at a level table.
//
// That rotation among the translational DOFs, and accelMatrix's one column per
// rotational DOF, describe the table only when its DOF set keeps them apart.
// A table without some translation still carries the accelerometers along the
// tilted images of the base axes in use, which have components along every
// table axis; a table with exactly two rotations turns about the third axis
// too (the missing angle is held at zero, the angular velocity follows from
// the two Euler rates). Such DOF sets use the map at the current pose, made
// from each sensor's full row (direction, moment arm) and these images.

#include "kinematics/kinmodel.h"

namespace {

constexpr int kVerticalDof = 2;

// Rotates the translational part of a DOF vector in place with the attitude
// `rotation`. Forward (base to table frame) uses the rows of the rotation as
// stored, backward (table to base frame) its transpose. The offset on the
// vertical DOF is removed around the rotation, as described above.
void rotateTranslationalPart(const KinModel* model, double* dof, bool toTable)
{
    const int d = model->numDofs;
    const int nT = model->numTransDofs;
    const double g = model->verticalAccelOffset;

    for (int k = 0; k < d; ++k) {
        if (model->dofCodes[k] == kVerticalDof) {
            dof[k] -= g;
        }
    }

    double turned[3];
    for (int j = 0; j < nT; ++j) {
        const int codeJ = model->transDofCodes[j];
        double sum = 0.0;
        for (int i = 0; i < nT; ++i) {
            const int codeI = model->transDofCodes[i];
            const double q = toTable ? model->rotation[codeJ][codeI] : model->rotation[codeI][codeJ];
            sum += q * dof[i];
        }
        turned[j] = sum;
    }
    for (int j = 0; j < nT; ++j) {
        dof[j] = turned[j];
    }

    for (int k = 0; k < d; ++k) {
        if (model->dofCodes[k] == kVerticalDof) {
            dof[k] += g;
        }
    }
}

// True when the readings are accelMatrix applied to the DOF accelerations
// with the translational part rotated among the translational DOFs: the
// rotation keeps them among themselves (all three are DOFs, or the table
// cannot tilt) and the angular acceleration has no component about an axis
// that is not a DOF (all three rotations, or a single one, which turns about
// its own axis only).
bool separableMap(const KinModel* model)
{
    const int nT = model->numTransDofs;
    const int nR = model->numRotDofs;
    return (nT == 3 || nR == 0) && nR != 2;
}

bool hasVerticalDof(const KinModel* model)
{
    for (int k = 0; k < model->numTransDofs; ++k) {
        if (model->transDofCodes[k] == kVerticalDof) {
            return true;
        }
    }
    return false;
}

// The moment arm r x e of accelerometer i, table frame.
void momentArm(const KinModel* model, int i, double m[3])
{
    const double rx = model->accelLocations[0][i];
    const double ry = model->accelLocations[1][i];
    const double rz = model->accelLocations[2][i];
    const double ex = model->accelOrientations[0][i];
    const double ey = model->accelOrientations[1][i];
    const double ez = model->accelOrientations[2][i];
    m[0] = ry * ez - rz * ey;
    m[1] = rz * ex - rx * ez;
    m[2] = rx * ey - ry * ex;
}

// accelMatrixAtPose for the pose last evaluated, and the part of each reading
// that depends neither on the DOF accelerations nor on the rates: the vertical
// offset, taken off the z DOF in the base frame and put back along the
// table's z axis, leaves g·(e_z − e·Q·ẑ).
//
// A translational DOF moves the origin along a base axis, which the table
// sees along that axis's column of Q. A unit compact angular acceleration
// turns the table about all three axes as kinDofBodyAccelToAxes says (its
// part that depends on the rates is in accelReference).
void buildMapAtPose(KinModel* model, double* offsets)
{
    const int nT = model->numTransDofs;
    const int nR = model->numRotDofs;
    const double s = model->canonicalUnitsInv[2][0] * model->canonicalUnits[2][1];
    const double(*q)[3] = model->rotation;

    double spin[3][3];  // spin[axis][j]: angular acceleration about a table axis per unit on rotational DOF j
    const double noRates[3] = {0.0, 0.0, 0.0};
    for (int j = 0; j < nR; ++j) {
        double unit[3] = {0.0, 0.0, 0.0};
        double axes[3];
        unit[j] = 1.0;
        kinDofBodyAccelToAxes(model, unit, noRates, axes);
        for (int r = 0; r < 3; ++r) {
            spin[r][j] = axes[r];
        }
    }
    const double g = hasVerticalDof(model) ? model->verticalAccelOffset : 0.0;

    for (int i = 0; i < model->numAccelerometers; ++i) {
        const double e[3] = {model->accelOrientations[0][i], model->accelOrientations[1][i],
                             model->accelOrientations[2][i]};
        double m[3];
        momentArm(model, i, m);
        for (int k = 0; k < nT; ++k) {
            const int c = model->transDofCodes[k];
            model->accelMatrixAtPose[i][k] = e[0] * q[0][c] + e[1] * q[1][c] + e[2] * q[2][c];
        }
        for (int j = 0; j < nR; ++j) {
            model->accelMatrixAtPose[i][nT + j] = s * (m[0] * spin[0][j] + m[1] * spin[1][j] + m[2] * spin[2][j]);
        }
        const double up = e[0] * q[0][kVerticalDof] + e[1] * q[1][kVerticalDof] + e[2] * q[2][kVerticalDof];
        offsets[i] = g * (e[2] - up);
    }
}

}  // namespace

void kinBuildAccelMatrix(KinModel* model)
{
    // Rotational DOF columns hold r x e; they are scaled from the user's
    // rotational acceleration unit into the translational one.
    const double s = model->canonicalUnitsInv[2][0] * model->canonicalUnits[2][1];
    const int d = model->numDofs;

    for (int i = 0; i < model->numAccelerometers; ++i) {
        const double rx = model->accelLocations[0][i];
        const double ry = model->accelLocations[1][i];
        const double rz = model->accelLocations[2][i];
        const double ex = model->accelOrientations[0][i];
        const double ey = model->accelOrientations[1][i];
        const double ez = model->accelOrientations[2][i];

        const double row[6] = {
            ex, ey, ez, s * (ry * ez - rz * ey), s * (rz * ex - rx * ez), s * (rx * ey - ry * ex),
        };
        for (int k = 0; k < d; ++k) {
            model->accelMatrix[i][k] = row[model->dofCodes[k]];
        }
    }
}

void kinAccelCentripetal(KinModel* model, const double* bodyRates)
{
    // The angular velocity about all three table axes (a missing rotation
    // still turns the table when two others move).
    double w[3];
    kinDofBodyRatesToAxes(model, bodyRates, w);

    // Angular velocity in rad/s.
    const double u = model->canonicalUnits[1][1];
    const double o0 = u * w[0];
    const double o1 = u * w[1];
    const double o2 = u * w[2];

    // M = O O^T - |O|^2 I, so that M r = O x (O x r).
    const double m00 = -(o1 * o1 + o2 * o2);
    const double m11 = -(o0 * o0 + o2 * o2);
    const double m22 = -(o0 * o0 + o1 * o1);
    const double m01 = o0 * o1;
    const double m02 = o0 * o2;
    const double m12 = o1 * o2;

    const double toUser = model->canonicalUnitsInv[2][0];
    for (int i = 0; i < model->numAccelerometers; ++i) {
        const double rx = model->accelLocations[0][i];
        const double ry = model->accelLocations[1][i];
        const double rz = model->accelLocations[2][i];
        const double mx = m00 * rx + m01 * ry + m02 * rz;
        const double my = m01 * rx + m11 * ry + m12 * rz;
        const double mz = m02 * rx + m12 * ry + m22 * rz;
        const double along = model->accelOrientations[0][i] * mx + model->accelOrientations[1][i] * my +
                             model->accelOrientations[2][i] * mz;
        model->accelReference[i] = along * toUser;
    }

    // With two rotational DOFs the angular acceleration about the missing
    // axis has a part quadratic in the rates besides the one that follows the
    // compact acceleration; it belongs to the rates, so it is added here.
    if (model->numRotDofs == 2) {
        const double noAccel[3] = {0.0, 0.0, 0.0};
        double spin[3];
        kinDofBodyAccelToAxes(model, noAccel, bodyRates, spin);
        const double s = model->canonicalUnitsInv[2][0] * model->canonicalUnits[2][1];
        for (int i = 0; i < model->numAccelerometers; ++i) {
            double m[3];
            momentArm(model, i, m);
            model->accelReference[i] += s * (m[0] * spin[0] + m[1] * spin[1] + m[2] * spin[2]);
        }
    }
}

void kinDofToAccels(KinModel* model, const double* dofAccels, double* readings)
{
    const int d = model->numDofs;
    if (!separableMap(model)) {
        double offsets[MAX_ACTUATORS];
        buildMapAtPose(model, offsets);
        for (int l = 0; l < model->numAccelerometers; ++l) {
            double sum = model->accelReference[l] + offsets[l];
            for (int k = 0; k < d; ++k) {
                sum += dofAccels[k] * model->accelMatrixAtPose[l][k];
            }
            readings[l] = sum;
        }
        return;
    }
    double v[MAX_DOFS];
    for (int k = 0; k < d; ++k) {
        v[k] = dofAccels[k];
    }
    rotateTranslationalPart(model, v, true);

    for (int l = 0; l < model->numAccelerometers; ++l) {
        double sum = model->accelReference[l];
        for (int k = 0; k < d; ++k) {
            sum += v[k] * model->accelMatrix[l][k];
        }
        readings[l] = sum;
    }
}

void kinAccelsToDof(KinModel* model, const double* readings, double* dofAccels)
{
    const int a = model->numAccelerometers;
    const int d = model->numDofs;

    if (!separableMap(model)) {
        double offsets[MAX_ACTUATORS];
        buildMapAtPose(model, offsets);
        double motion[MAX_ACTUATORS];
        for (int j = 0; j < a; ++j) {
            motion[j] =
                (readings[j] - model->accelReference[j] - offsets[j]) * static_cast<double>(model->sensorActive[2][j]);
        }
        // The map of this pose serves this one vector: solved, its
        // pseudo-inverse not formed.
        kinPseudoInverseSolve(&model->accelMatrixAtPose[0][0], static_cast<unsigned>(a), static_cast<unsigned>(d),
                              motion, dofAccels, &model->work1[0][0]);
        return;
    }

    // Remove the centripetal part and the readings of switched-off sensors.
    double motion[MAX_ACTUATORS];
    for (int j = 0; j < a; ++j) {
        motion[j] = (readings[j] - model->accelReference[j]) * static_cast<double>(model->sensorActive[2][j]);
    }

    double acc[MAX_DOFS];
    for (int k = 0; k < d; ++k) {
        double sum = 0.0;
        for (int j = 0; j < a; ++j) {
            sum += motion[j] * model->accelPinv[k][j];
        }
        acc[k] = sum;
    }
    rotateTranslationalPart(model, acc, false);

    for (int k = 0; k < d; ++k) {
        dofAccels[k] = acc[k];
    }
}
