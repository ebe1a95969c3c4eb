// Small fixed-size vector helpers shared by the kinematics sources.
//
// Every sum runs in component order (x, then y, then z) so that results do not
// depend on which helper a source happens to use. Point sets are stored
// component-major (set[c][i]); column() and setColumn() move one item of a set
// in and out of a Vec3.
#pragma once

#include "kinematics/kinmodel.h"

#include <cmath>

namespace kinvec {

struct Vec3 {
    double x;
    double y;
    double z;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(double s, const Vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
inline Vec3 operator/(const Vec3& a, double s) { return {a.x / s, a.y / s, a.z / s}; }

inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }

inline double component(const Vec3& a, int c) { return c == 0 ? a.x : (c == 1 ? a.y : a.z); }

// M·v for a row-by-row 3x3 matrix.
inline Vec3 mul(const double (&m)[3][3], const Vec3& v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Mᵀ·v.
inline Vec3 mulT(const double (&m)[3][3], const Vec3& v)
{
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

inline Vec3 column(const double (&set)[3][MAX_ACTUATORS], int i) { return {set[0][i], set[1][i], set[2][i]}; }

inline void setColumn(double (&set)[3][MAX_ACTUATORS], int i, const Vec3& v)
{
    set[0][i] = v.x;
    set[1][i] = v.y;
    set[2][i] = v.z;
}

inline Vec3 row(const double (&m)[3][3], int r) { return {m[r][0], m[r][1], m[r][2]}; }

inline void setRow(double (&m)[3][3], int r, const Vec3& v)
{
    m[r][0] = v.x;
    m[r][1] = v.y;
    m[r][2] = v.z;
}

// True when the DOFs are all six in code order (x, y, z, roll, pitch, yaw):
// a vector indexed by DOF code is then already in DOF order, and the other
// way round.
inline bool allDofsInCodeOrder(const KinModel* m)
{
    if (m->numDofs != MAX_DOFS) {
        return false;
    }
    for (int k = 0; k < MAX_DOFS; ++k) {
        if (m->dofCodes[k] != k) {
            return false;
        }
    }
    return true;
}

// The factor of the velocity matrix's rotational columns, from the
// Jacobian's per user angle to per user angular velocity unit:
// U[0][0]*U[1][1] / (U[0][1]*U[1][0]). The force map built from the velocity
// matrix carries it too.
inline double velocityMatrixScale(const KinModel* m)
{
    const double(*U)[2] = m->canonicalUnits;
    const double(*R)[2] = m->canonicalUnitsInv;
    return R[1][0] * U[1][1] * (R[0][1] * U[0][0]);
}

// True when every actuator is a strut (type 0), the common table: the
// geometry and the Jacobian then run across all actuators in one loop.
inline bool allStruts(const KinModel* m)
{
    for (int i = 0; i < m->numActuators; ++i) {
        if (m->actuatorTypes[i] != KIN_ACTUATOR_STRUT) {
            return false;
        }
    }
    return true;
}

// out[i] = Σ_k m[i][k]·v[k] for i < rows, k < cols (row stride 24), each sum
// in increasing k from 0.0. Called with the column count as a constant
// (MAX_DOFS) the inner loop is unrolled completely: dofMatrixProduct picks
// that form for six DOFs.
template <int Cols>
inline void rowProducts(const double (&m)[MAX_ACTUATORS][MAX_ACTUATORS], int rows, int cols, const double* v,
                        double* out)
{
    const int count = Cols > 0 ? Cols : cols;
    for (int i = 0; i < rows; ++i) {
        double sum = 0.0;
        for (int k = 0; k < count; ++k) {
            sum += m[i][k] * v[k];
        }
        out[i] = sum;
    }
}

inline void dofMatrixProduct(const double (&m)[MAX_ACTUATORS][MAX_ACTUATORS], int rows, int d, const double* v,
                             double* out)
{
    if (d == MAX_DOFS) {
        rowProducts<MAX_DOFS>(m, rows, d, v, out);
    } else {
        rowProducts<0>(m, rows, d, v, out);
    }
}

// The same for a d x n matrix (one row per DOF) and a vector over the
// actuators or sensors: constant counts for six and for twenty-four.
inline void sensorMatrixProduct(const double (&m)[MAX_ACTUATORS][MAX_ACTUATORS], int d, int n, const double* v,
                                double* out)
{
    if (n == MAX_DOFS) {
        rowProducts<MAX_DOFS>(m, d, n, v, out);
    } else if (n == MAX_ACTUATORS) {
        rowProducts<MAX_ACTUATORS>(m, d, n, v, out);
    } else {
        rowProducts<0>(m, d, n, v, out);
    }
}

}  // namespace kinvec
