// The position Jacobian: derivative of every actuator length by every DOF in
// use, at the pose of the last geometry evaluation.
//
// Analytic mode differentiates each type's length formula using the vectors
// the geometry left in the model; difference mode differentiates the geometry
// itself by central differences. Rotational columns are per user angle unit:
// the rotation derivatives are per radian and get the angle unit factor.
#include "kinematics/kinmodel.h"
#include "kinematics/vector_ops.h"

using kinvec::allDofsInCodeOrder;
using kinvec::column;
using kinvec::component;
using kinvec::dot;
using kinvec::mul;
using kinvec::mulT;
using kinvec::row;
using kinvec::Vec3;

namespace {

// Derivative of the rotation by the DOF with code 3, 4 or 5.
const double (&rotationDerivative(const KinModel* m, int code))[3][3]
{
    if (code == 3) {
        return m->rotationDRoll;
    }
    return code == 4 ? m->rotationDPitch : m->rotationDYaw;
}

// The axes the table turns about per radian of roll, pitch and yaw, in the
// base frame: with Q = Rᵀ (table to base frame) = Rz(yaw)·Ry(pitch)·Rx(roll),
// dQ/dθ·Qᵀ = skew(ω_θ) with ω_roll = Q·x̂ (R's first row), ω_pitch = Rz(yaw)·ŷ
// and ω_yaw = ẑ. Hence Rᵀ·(dR/dθ)·v = −ω_θ × v for any v.
struct TurnAxes {
    Vec3 roll;
    Vec3 pitch;
};

TurnAxes turnAxesOf(const KinModel* m)
{
    const double* cs = m->angleCosSin;
    return {row(m->rotation, 0), {-cs[5], cs[4], 0.0}};
}

// g is indexed by DOF code; each function fills all six entries.

// L = |H − R·b| with b the base pivot relative to the table origin and the
// transmission t = (H − R·b)/L, so dL/dθ = −t·(dR/dθ·b) = −(Rᵀt)·(Rᵀ·dR/dθ·b)
// = (Rᵀt)·(ω_θ × b) = ω_θ·(b × Rᵀt): one cross product serves the three
// rotations.
// The rotational entries come out multiplied by rotationalUnit; out has six
// entries in code order.
void strutRow(const KinModel* m, int i, const TurnAxes& axes, double rotationalUnit, double* out)
{
    const Vec3 byT = mulT(m->rotation, column(m->transmission, i));
    const Vec3 moment = kinvec::cross(column(m->baseRelative, i), byT);
    out[0] = byT.x;
    out[1] = byT.y;
    out[2] = byT.z;
    out[3] = rotationalUnit * dot(axes.roll, moment);
    out[4] = rotationalUnit * (axes.pitch.x * moment.x + axes.pitch.y * moment.y);
    out[5] = rotationalUnit * moment.z;
}

// strutRow() for every actuator of a table of struts with all six DOFs in
// code order. The point sets are stored by coordinate, so the rows are
// computed across actuators, two or more to an operation, into DOF-major
// scratch, then laid out actuator by actuator.
void strutRows(KinModel* m, const TurnAxes& axes, double rotationalUnit)
{
    const int n = m->numActuators;
    const double(&r)[3][3] = m->rotation;
    const double r00 = r[0][0], r01 = r[0][1], r02 = r[0][2];
    const double r10 = r[1][0], r11 = r[1][1], r12 = r[1][2];
    const double r20 = r[2][0], r21 = r[2][1], r22 = r[2][2];
    const double rollX = rotationalUnit * axes.roll.x;
    const double rollY = rotationalUnit * axes.roll.y;
    const double rollZ = rotationalUnit * axes.roll.z;
    const double pitchX = rotationalUnit * axes.pitch.x;
    const double pitchY = rotationalUnit * axes.pitch.y;
    const double* __restrict tx = m->transmission[0];
    const double* __restrict ty = m->transmission[1];
    const double* __restrict tz = m->transmission[2];
    const double* __restrict px = m->baseRelative[0];
    const double* __restrict py = m->baseRelative[1];
    const double* __restrict pz = m->baseRelative[2];
    double rows[MAX_DOFS][MAX_ACTUATORS];
    for (int i = 0; i < n; ++i) {
        const double bx = r00 * tx[i] + r10 * ty[i] + r20 * tz[i];
        const double by = r01 * tx[i] + r11 * ty[i] + r21 * tz[i];
        const double bz = r02 * tx[i] + r12 * ty[i] + r22 * tz[i];
        const double mx = py[i] * bz - pz[i] * by;
        const double my = pz[i] * bx - px[i] * bz;
        const double mz = px[i] * by - py[i] * bx;
        rows[0][i] = bx;
        rows[1][i] = by;
        rows[2][i] = bz;
        rows[3][i] = rollX * mx + rollY * my + rollZ * mz;
        rows[4][i] = pitchX * mx + pitchY * my;
        rows[5][i] = rotationalUnit * mz;
    }
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < MAX_DOFS; ++k) {
            m->jacobian[i][k] = rows[k][i];
        }
    }
}

void strutGradient(const KinModel* m, int i, const TurnAxes& axes, double (&g)[MAX_DOFS])
{
    strutRow(m, i, axes, 1.0, g);
}

void sliderGradient(const KinModel* m, int i, double (&g)[MAX_DOFS])
{
    const Vec3 axis = column(m->slideAxis, i);
    const Vec3 w = column(m->headRelative, i);
    const double len = m->actuatorLength[i];
    const Vec3 v = len * axis - w;
    const double den = len - dot(w, axis);
    g[0] = v.x / den;
    g[1] = v.y / den;
    g[2] = v.z / den;
    const Vec3 h = column(m->headPivots, i);
    for (int j = 3; j < MAX_DOFS; ++j) {
        g[j] = dot(v, mulT(rotationDerivative(m, j), h)) / den;
    }
}

void tablePlaneGradient(const KinModel* m, int i, double (&g)[MAX_DOFS])
{
    const Vec3 n = column(m->planeNormalBase, i);
    const Vec3 axis = column(m->baseAxis, i);
    const double den = dot(n, axis);
    g[0] = n.x / den;
    g[1] = n.y / den;
    g[2] = n.z / den;
    const Vec3 lever = n - column(m->basePivots, i) - m->actuatorLength[i] * axis + column(m->planePoint, i);
    const Vec3 a = column(m->planeNormalTable, i);
    for (int j = 3; j < MAX_DOFS; ++j) {
        g[j] = dot(lever, mulT(rotationDerivative(m, j), a)) / den;
    }
}

void basePlaneGradient(const KinModel* m, int i, double (&g)[MAX_DOFS])
{
    const Vec3 n = column(m->planeNormalBase, i);
    const double den = dot(column(m->tableAxisBase, i), n);
    g[0] = -n.x / den;
    g[1] = -n.y / den;
    g[2] = -n.z / den;
    const Vec3 contact = column(m->headPivots, i) + m->actuatorLength[i] * column(m->tableAxis, i);
    for (int j = 3; j < MAX_DOFS; ++j) {
        g[j] = -dot(n, mulT(rotationDerivative(m, j), contact)) / den;
    }
}

// The crank angle follows from the half tangent τ = (root + B) / (A + C) of
// the rod condition; each DOF changes A, B and C, and the actuator length
// follows the crank angle.
void crankGradient(const KinModel* m, int i, double (&g)[MAX_DOFS])
{
    const double(&frame)[3][3] = m->crankFrame[i];
    const Vec3 e1 = row(frame, 0);
    const Vec3 e2 = row(frame, 1);
    const Vec3 e3 = row(frame, 2);
    const double r = m->crankArm[i];
    const double ca = m->crankCoefA[i];
    const double cb = m->crankCoefB[i];
    const double cc = m->crankCoefC[i];
    const double root = m->crankRoot[i];
    const double tau = m->crankHalfTan[i];
    const Vec3 q = column(m->crankOffset, i);
    const Vec3 ql = column(m->crankLocal, i);
    const Vec3 arm = column(m->armDirection, i);
    const Vec3 local = column(m->actuatorLocal, i);
    const double dLdTheta = m->actuatorArm[i] * (local.z * arm.x - local.x * arm.z) / m->actuatorLength[i];
    const Vec3 h = column(m->headPivots, i);

    for (int j = 0; j < MAX_DOFS; ++j) {
        double dA;
        double dB;
        double dC;
        if (j < 3) {
            dA = -2.0 * r * component(e3, j);
            dB = 2.0 * r * component(e1, j);
            dC = -2.0 * component(q, j);
        } else {
            const Vec3 w = mulT(rotationDerivative(m, j), h);
            const double w1 = dot(e1, w);
            const double w2 = dot(e2, w);
            const double w3 = dot(e3, w);
            dA = -2.0 * r * w3;
            dB = 2.0 * r * w1;
            dC = -2.0 * (ql.x * w1 + ql.y * w2 + ql.z * w3);
        }
        const double dTau = ((cb * dB + ca * dA - cc * dC) / root + dB - tau * (dA + dC)) / (ca + cc);
        const double dTheta = 2.0 * dTau / (1.0 + tau * tau);
        g[j] = dLdTheta * dTheta;
    }
}

void analyticJacobian(KinModel* m)
{
    const double angleUnit = m->canonicalUnits[0][1];
    const TurnAxes axes = turnAxesOf(m);
    const bool codeOrder = allDofsInCodeOrder(m);
    if (codeOrder && kinvec::allStruts(m)) {
        strutRows(m, axes, angleUnit);
        return;
    }
    kinSetRotationDerivatives(m);
    for (int i = 0; i < m->numActuators; ++i) {
        // A strut's row straight into the Jacobian: its entries go from
        // registers to their places, not through an array of the gradient.
        if (codeOrder && m->actuatorTypes[i] == KIN_ACTUATOR_STRUT) {
            strutRow(m, i, axes, angleUnit, m->jacobian[i]);
            continue;
        }
        double g[MAX_DOFS] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        switch (m->actuatorTypes[i]) {
            case 0:
                strutGradient(m, i, axes, g);
                break;
            case 1:
                sliderGradient(m, i, g);
                break;
            case 2:
                tablePlaneGradient(m, i, g);
                break;
            case 3:
                basePlaneGradient(m, i, g);
                break;
            case 4:
                crankGradient(m, i, g);
                break;
            default:
                break;  // unknown type: a zero row
        }
        for (int j = 3; j < MAX_DOFS; ++j) {
            g[j] *= angleUnit;
        }
        for (int k = 0; k < m->numDofs; ++k) {
            m->jacobian[i][k] = g[m->dofCodes[k]];
        }
    }
}

// Central differences of the geometry, step h per DOF. The model is left
// describing the starting pose again.
void differenceJacobian(KinModel* m)
{
    double x[MAX_DOFS];
    // The geometry skips actuators of unknown type; starting both length sets
    // at zero gives those a zero row, as in analytic mode.
    double plus[MAX_ACTUATORS] = {};
    double minus[MAX_ACTUATORS] = {};
    const int d = m->numDofs;
    for (int k = 0; k < d; ++k) {
        x[k] = m->pose[k];
    }
    for (int k = 0; k < d; ++k) {
        const double h = m->dofCodes[k] <= 2 ? m->positionStep : m->angleStep;
        x[k] = x[k] + h / 2.0;
        kinActuatorGeometry(m, x, plus);
        x[k] = x[k] - h;
        kinActuatorGeometry(m, x, minus);
        x[k] = x[k] + h / 2.0;
        for (int i = 0; i < m->numActuators; ++i) {
            m->jacobian[i][k] = (plus[i] - minus[i]) / h;
        }
    }
    kinActuatorGeometry(m, x, plus);
}

}  // namespace

void kinJacobian(KinModel* model)
{
    if (model->modeFlags[0] == 0) {
        analyticJacobian(model);
    } else {
        differenceJacobian(model);
    }
}
