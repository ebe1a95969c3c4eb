// Table attitude: the rotation between base and table frame with its partial
// derivatives, and the conversions between Euler-angle rates and body rates.
//
// The rate conversions reuse the cosines and sines that the last
// kinSetRotation left in angleCosSin, i.e. the attitude of the last geometry
// evaluation.
#include "kinematics/kinmodel.h"

#include <cmath>

namespace {

// The trigonometric terms of one attitude, as stored in angleCosSin.
struct Attitude {
    double cr, sr, cp, sp;
};

Attitude attitudeOf(const KinModel* model)
{
    return {model->angleCosSin[0], model->angleCosSin[1], model->angleCosSin[2], model->angleCosSin[3]};
}

// The Euler-rate matrix E (body rates to roll/pitch/yaw rates), or its
// inverse, for the stored attitude. The yaw angle does not enter either.
void eulerRateMatrix(const KinModel* model, bool bodyToEuler, double (&m)[3][3])
{
    const Attitude a = attitudeOf(model);
    if (bodyToEuler) {
        // One reciprocal of cos pitch serves the four entries that divide by it.
        const double sec = 1.0 / a.cp;
        const double tp = a.sp * sec;
        m[0][0] = 1.0;
        m[0][1] = a.sr * tp;
        m[0][2] = a.cr * tp;
        m[1][0] = 0.0;
        m[1][1] = a.cr;
        m[1][2] = -a.sr;
        m[2][0] = 0.0;
        m[2][1] = a.sr * sec;
        m[2][2] = a.cr * sec;
    } else {
        m[0][0] = 1.0;
        m[0][1] = 0.0;
        m[0][2] = -a.sp;
        m[1][0] = 0.0;
        m[1][1] = a.cr;
        m[1][2] = a.sr * a.cp;
        m[2][0] = 0.0;
        m[2][1] = -a.sr;
        m[2][2] = a.cr * a.cp;
    }
}

// out = M·v; v is read completely before out is written, so they may alias.
// Written out rather than through eulerRateMatrix: M's zeros and ones cost
// nothing, and E's rows 0 and 2 share sin(roll)·v1 + cos(roll)·v2.
void applyEulerRateMatrix(const KinModel* model, bool bodyToEuler, const double v[3], double out[3])
{
    const Attitude a = attitudeOf(model);
    const double v0 = v[0], v1 = v[1], v2 = v[2];
    if (bodyToEuler) {
        const double sec = 1.0 / a.cp;
        const double turned = a.sr * v1 + a.cr * v2;
        out[0] = v0 + a.sp * sec * turned;
        out[1] = a.cr * v1 - a.sr * v2;
        out[2] = sec * turned;
    } else {
        out[0] = v0 - a.sp * v2;
        out[1] = a.cr * v1 + a.sr * a.cp * v2;
        out[2] = a.cr * a.cp * v2 - a.sr * v1;
    }
}

// Angular acceleration conversion: out = M·acc + correction(rates), where the
// correction is the term quadratic in the Euler rates, computed in rad/s² and
// returned in the user's rotational acceleration unit.
void convertAccel(const KinModel* model, bool bodyToEuler, const double acc[3], const double rates[3], double out[3])
{
    const Attitude a = attitudeOf(model);
    const double unit = model->canonicalUnits[1][1];
    const double q0 = rates[0] * unit;
    const double q1 = rates[1] * unit;
    const double q2 = rates[2] * unit;
    double c[3];
    if (bodyToEuler) {
        const double sec = 1.0 / a.cp;
        const double tp = a.sp * sec;
        c[0] = q1 * q2 * sec + tp * q0 * q1;
        c[1] = -a.cp * q0 * q2;
        c[2] = q0 * q1 * sec + tp * q1 * q2;
    } else {
        c[0] = -a.cp * q1 * q2;
        c[1] = a.cp * a.cr * q0 * q2 - a.sr * q0 * q1 - a.sp * a.sr * q1 * q2;
        c[2] = -a.cr * q0 * q1 - a.sr * a.cp * q0 * q2 - a.cr * a.sp * q1 * q2;
    }
    applyEulerRateMatrix(model, bodyToEuler, acc, out);
    for (int k = 0; k < 3; ++k) {
        out[k] += model->canonicalUnitsInv[2][1] * c[k];
    }
}

// A compact rotational vector holds one value per rotational DOF in use, in
// the order of rotDofCodes; the 3-vector is indexed by axis (roll, pitch, yaw)
// with unused axes at 0.
void expandRotational(const KinModel* model, const double* compact, double axes[3])
{
    axes[0] = axes[1] = axes[2] = 0.0;
    for (int k = 0; k < model->numRotDofs; ++k) {
        axes[model->rotDofCodes[k] - 3] = compact[k];
    }
}

void compactRotational(const KinModel* model, const double axes[3], double* compact)
{
    for (int k = 0; k < model->numRotDofs; ++k) {
        compact[k] = axes[model->rotDofCodes[k] - 3];
    }
}

// A table without some rotational DOF holds that angle at zero, so its Euler
// rate is zero too; the table's angular velocity is the full conversion
// w = E⁻¹·e of the Euler rates with the missing ones zero. Its components
// about the axes in use, the compact body rates, are b = K·e with K the rows
// and columns of E⁻¹ that belong to the DOFs; the component about a missing
// axis is not free but follows from b through e. Going from body rates to
// Euler rates therefore inverts K: with all three axes in use K⁻¹ is E, with
// fewer it is not E's block (roll and pitch: b_pitch = cos(roll)·pitch rate,
// where E's block would give cos(roll)·b_pitch again).
//
// The rows and columns of a full 3 x 3 rate matrix that belong to the
// model's rotational DOFs, nR x nR.
void selectBlock(const KinModel* model, const double (&full)[3][3], double block[3][3])
{
    const int nR = model->numRotDofs;
    for (int r = 0; r < nR; ++r) {
        for (int c = 0; c < nR; ++c) {
            block[r][c] = full[model->rotDofCodes[r] - 3][model->rotDofCodes[c] - 3];
        }
    }
}

// K for the model's rotational DOFs at the stored attitude, nR x nR.
void compactEulerToBody(const KinModel* model, double k[3][3])
{
    double full[3][3];
    eulerRateMatrix(model, false, full);
    selectBlock(model, full, k);
}

// x = K⁻¹·rhs for one or two rotational DOFs (nothing for none); rhs may
// alias x. K is singular where the DOFs' axes cannot carry the motion: at
// roll ±90° for roll and yaw, at pitch ±90° with yaw as with all three.
void solveCompact(const KinModel* model, const double* rhs, double* x)
{
    double k[3][3];
    compactEulerToBody(model, k);
    if (model->numRotDofs == 1) {
        x[0] = rhs[0] / k[0][0];
    } else if (model->numRotDofs == 2) {
        const double det = k[0][0] * k[1][1] - k[0][1] * k[1][0];
        const double r0 = rhs[0], r1 = rhs[1];
        x[0] = (k[1][1] * r0 - k[0][1] * r1) / det;
        x[1] = (k[0][0] * r1 - k[1][0] * r0) / det;
    }
}

bool allRotationsInUse(const KinModel* model) { return model->numRotDofs == 3; }

// The compact Euler accelerations of a body angular acceleration given by its
// components about the axes in use: the body acceleration is
// E⁻¹·(Euler accelerations) + c(Euler rates) about all three axes, so its
// compact part is K·(compact Euler accelerations) + c's compact part.
void partialBodyToEulerAccel(const KinModel* model, const double* acc, const double eulerRates[3], double* out)
{
    const double none[3] = {0.0, 0.0, 0.0};
    double quadratic[3];
    double compactQuadratic[3];
    convertAccel(model, false, none, eulerRates, quadratic);
    compactRotational(model, quadratic, compactQuadratic);
    double rhs[3];
    for (int k = 0; k < model->numRotDofs; ++k) {
        rhs[k] = acc[k] - compactQuadratic[k];
    }
    solveCompact(model, rhs, out);
}

void dofRates(const KinModel* model, bool bodyToEuler, const double* in, double* out)
{
    if (bodyToEuler && !allRotationsInUse(model)) {
        solveCompact(model, in, out);
        return;
    }
    double v[3];
    double result[3];
    expandRotational(model, in, v);
    applyEulerRateMatrix(model, bodyToEuler, v, result);
    compactRotational(model, result, out);
}

void dofAccel(const KinModel* model, bool bodyToEuler, const double* acc, const double* rates, double* out)
{
    double a[3];
    double e[3];
    double result[3];
    expandRotational(model, rates, e);
    if (bodyToEuler && !allRotationsInUse(model)) {
        partialBodyToEulerAccel(model, acc, e, out);
        return;
    }
    expandRotational(model, acc, a);
    convertAccel(model, bodyToEuler, a, e, result);
    compactRotational(model, result, out);
}

}  // namespace

void kinSetRotation(KinModel* model, const double angles[3])
{
    const double unit = model->canonicalUnits[0][1];
    const double r = angles[0] * unit;
    const double p = angles[1] * unit;
    const double y = angles[2] * unit;
    const double cr = std::cos(r), sr = std::sin(r);
    const double cp = std::cos(p), sp = std::sin(p);
    const double cy = std::cos(y), sy = std::sin(y);
    double* cs = model->angleCosSin;
    cs[0] = cr;
    cs[1] = sr;
    cs[2] = cp;
    cs[3] = sp;
    cs[4] = cy;
    cs[5] = sy;

    // (Rz(y)·Ry(p)·Rx(r))ᵀ: base-frame vectors into the table frame.
    double(&m)[3][3] = model->rotation;
    m[0][0] = cp * cy;
    m[0][1] = cp * sy;
    m[0][2] = -sp;
    m[1][0] = sr * sp * cy - cr * sy;
    m[1][1] = sr * sp * sy + cr * cy;
    m[1][2] = sr * cp;
    m[2][0] = cr * sp * cy + sr * sy;
    m[2][1] = cr * sp * sy - sr * cy;
    m[2][2] = cr * cp;
}

void kinSetRotationDerivatives(KinModel* model)
{
    const double* cs = model->angleCosSin;
    const double cr = cs[0], sr = cs[1], cp = cs[2], sp = cs[3], cy = cs[4], sy = cs[5];
    double(&dr)[3][3] = model->rotationDRoll;
    dr[0][0] = 0.0;
    dr[0][1] = 0.0;
    dr[0][2] = 0.0;
    dr[1][0] = cr * sp * cy + sr * sy;
    dr[1][1] = cr * sp * sy - sr * cy;
    dr[1][2] = cr * cp;
    dr[2][0] = cr * sy - sr * sp * cy;
    dr[2][1] = -sr * sp * sy - cr * cy;
    dr[2][2] = -sr * cp;

    double(&dp)[3][3] = model->rotationDPitch;
    dp[0][0] = -sp * cy;
    dp[0][1] = -sp * sy;
    dp[0][2] = -cp;
    dp[1][0] = sr * cp * cy;
    dp[1][1] = sr * cp * sy;
    dp[1][2] = -sr * sp;
    dp[2][0] = cr * cp * cy;
    dp[2][1] = cr * cp * sy;
    dp[2][2] = -cr * sp;

    double(&dy)[3][3] = model->rotationDYaw;
    dy[0][0] = -cp * sy;
    dy[0][1] = cp * cy;
    dy[0][2] = 0.0;
    dy[1][0] = -sr * sp * sy - cr * cy;
    dy[1][1] = sr * sp * cy - cr * sy;
    dy[1][2] = 0.0;
    dy[2][0] = sr * cy - cr * sp * sy;
    dy[2][1] = cr * sp * cy + sr * sy;
    dy[2][2] = 0.0;
}

void kinBodyToEulerRates(const KinModel* model, const double w[3], double out[3])
{
    applyEulerRateMatrix(model, true, w, out);
}

void kinEulerToBodyRates(const KinModel* model, const double e[3], double out[3])
{
    applyEulerRateMatrix(model, false, e, out);
}

void kinBodyToEulerAccel(const KinModel* model, const double wdot[3], const double e[3], double out[3])
{
    convertAccel(model, true, wdot, e, out);
}

void kinEulerToBodyAccel(const KinModel* model, const double edot[3], const double e[3], double out[3])
{
    convertAccel(model, false, edot, e, out);
}

void kinDofEulerToBodyRates(const KinModel* model, const double* in, double* out) { dofRates(model, false, in, out); }

void kinDofBodyToEulerRates(const KinModel* model, const double* in, double* out) { dofRates(model, true, in, out); }

void kinDofBodyToEulerAccel(const KinModel* model, const double* acc, const double* rates, double* out)
{
    dofAccel(model, true, acc, rates, out);
}

void kinDofEulerToBodyAccel(const KinModel* model, const double* acc, const double* rates, double* out)
{
    dofAccel(model, false, acc, rates, out);
}

void kinDofEulerToBodyRateMatrix(const KinModel* model, double out[3][3]) { compactEulerToBody(model, out); }

// With all three rotations in use the conversion is E itself; with fewer it
// inverts K, one unit vector per column.
void kinDofBodyToEulerRateMatrix(const KinModel* model, double out[3][3])
{
    if (allRotationsInUse(model)) {
        double full[3][3];
        eulerRateMatrix(model, true, full);
        selectBlock(model, full, out);
        return;
    }
    const int nR = model->numRotDofs;
    for (int j = 0; j < nR; ++j) {
        double unit[3] = {0.0, 0.0, 0.0};
        double converted[3] = {0.0, 0.0, 0.0};
        unit[j] = 1.0;
        solveCompact(model, unit, converted);
        for (int k = 0; k < nR; ++k) {
            out[k][j] = converted[k];
        }
    }
}

void kinDofBodyRatesToAxes(const KinModel* model, const double* rates, double axes[3])
{
    if (allRotationsInUse(model)) {
        expandRotational(model, rates, axes);
        return;
    }
    double euler[3] = {0.0, 0.0, 0.0};
    double eulerAxes[3];
    solveCompact(model, rates, euler);
    expandRotational(model, euler, eulerAxes);
    applyEulerRateMatrix(model, false, eulerAxes, axes);
}

void kinDofBodyAccelToAxes(const KinModel* model, const double* acc, const double* rates, double axes[3])
{
    if (allRotationsInUse(model)) {
        expandRotational(model, acc, axes);
        return;
    }
    double euler[3] = {0.0, 0.0, 0.0};
    double eulerAxes[3];
    solveCompact(model, rates, euler);
    expandRotational(model, euler, eulerAxes);
    double eulerAccel[3];
    double eulerAccelAxes[3];
    partialBodyToEulerAccel(model, acc, eulerAxes, eulerAccel);
    expandRotational(model, eulerAccel, eulerAccelAxes);
    convertAccel(model, false, eulerAccelAxes, eulerAxes, axes);
}
