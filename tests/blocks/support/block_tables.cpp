/*
 * Builds the test parameter sets as platform::Array values and turns them into a block's dialog
 * list. The named-field struct lets a test change one parameter at a time, and list() then puts
 * the fields in either block's dialog order. hexapodTable() is a full table, minimalTable() the
 * smallest accepted one, and strutRing() and accelColumns() scale a set up for the capacity cases.
 */
#include "block_tables.h"

#include <cmath>

namespace blocktest {

using platform::Array;

std::vector<Array> TableParams::list(BlockKind kind) const
{
    // The ten parameters both blocks share, in dialog order. Jackpos then adds maxActuatorDispl
    // after coordinateSystem and forwardIterations at the end, giving 17 arrays against Posjack's
    // 15.
    std::vector<Array> p = {actuatorTypes,      numVelocitySensors, numForceSensors,    degreesOfFreedom,
                            headPivotLocations, basePivotLocations, linkPivotLocations, accelLocations,
                            accelOrientations,  coordinateSystem};
    if (kind == BlockKind::Jackpos) p.push_back(maxActuatorDispl);
    p.push_back(maxActuatorForce);
    p.push_back(canonicalUnits);
    p.push_back(verticalAccelOffset);
    p.push_back(jacobianUpdateMode);
    p.push_back(rateType);
    if (kind == BlockKind::Jackpos) p.push_back(forwardIterations);
    return p;
}

TableParams hexapodTable()
{
    // deg is pi/180, the factor that turns the example's degrees into radians.
    constexpr double deg = 0.017453292519943295;
    TableParams t;
    t.actuatorTypes = Array::rowVector({1, 1, 1, 1, 1, 1});
    t.numVelocitySensors = Array::scalar(6);
    t.numForceSensors = Array::scalar(6);
    t.degreesOfFreedom = Array::rowVector({1, 2, 3, 4, 5, 6});
    // fromRows takes one inner list per row (x, y, z), so each column is one pivot. The head
    // pivots sit at z = 500, the base pivots at z = 0.
    t.headPivotLocations = Array::fromRows({{160.697, 160.697, 85.505, -246.202, -246.202, 85.505},
                                            {-191.511, 191.511, 234.923, 43.412, -43.412, -234.923},
                                            {500.0, 500.0, 500.0, 500.0, 500.0, 500.0}});
    t.basePivotLocations = Array::fromRows({{393.923, 393.923, -136.808, -257.115, -257.115, -136.808},
                                            {-69.459, 69.459, 375.877, 306.418, -306.418, -375.877},
                                            {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}});
    t.linkPivotLocations = Array();
    t.accelLocations = Array::fromRows({{0.0, 0.0, -173.205, -173.205, 173.205, 173.205},
                                        {200.0, 200.0, -100.0, -100.0, -100.0, -100.0},
                                        {500.0, 500.0, 500.0, 500.0, 500.0, 500.0}});
    t.accelOrientations = Array::fromRows({{-1.0, 0.0, 0.5, 0.0, 0.5, 0.0},
                                           {0.0, 0.0, -0.8660254037844386, 0.0, 0.8660254037844386, 0.0},
                                           {0.0, 1.0, 0.0, 1.0, 0.0, 1.0}});
    // The third entry lifts the kinematic origin 500 up to the head pivot plane, so after loading
    // the head pivots lie at z = 0 and the base pivots at z = -500.
    t.coordinateSystem = Array::rowVector({0, 0, 500, 0, 0, 0});
    t.maxActuatorDispl = Array::rowVector({150, 150, 150, 150, 150, 150});
    // Column-major 6 x 2: column 0 holds each actuator's maximum force (20000) and column 1 its
    // minimum (-15000).
    t.maxActuatorForce = Array::matrix(6, 2,
                                       {20000, 20000, 20000, 20000, 20000, 20000,  //
                                        -15000, -15000, -15000, -15000, -15000, -15000});
    t.canonicalUnits = Array::rowVector({1, 1, 1, 1, deg, deg, deg, 1});
    t.verticalAccelOffset = Array::scalar(0);
    t.jacobianUpdateMode = Array::scalar(1);
    t.rateType = Array::scalar(1);
    t.forwardIterations = Array::scalar(4);
    return t;
}

TableParams minimalTable()
{
    TableParams t;
    t.actuatorTypes = Array::rowVector({1, 1});
    t.numVelocitySensors = Array::scalar(0);
    t.numForceSensors = Array::scalar(0);
    // A single DOF code, 3 (z), which becomes the zero-based 2 when loaded.
    t.degreesOfFreedom = Array::scalar(3);
    // Two vertical struts of length 1 at x = +1 and x = -1.
    t.headPivotLocations = Array::fromRows({{1, -1}, {0, 0}, {1, 1}});
    t.basePivotLocations = Array::fromRows({{1, -1}, {0, 0}, {0, 0}});
    t.linkPivotLocations = Array();
    t.accelLocations = Array();
    t.accelOrientations = Array();
    t.coordinateSystem = Array::rowVector({0, 0, 0, 0, 0, 0});
    t.maxActuatorDispl = Array::rowVector({0.5, 0.5});
    t.maxActuatorForce = Array::rowVector({100, 100});
    t.canonicalUnits = Array::rowVector({1, 1, 1, 1, 1, 1, 1, 1});
    // These empty scalars load their defaults: offset 0, jacobianUpdateMode 1, rateType 1 and one
    // iteration.
    t.verticalAccelOffset = Array();
    t.jacobianUpdateMode = Array();
    t.rateType = Array();
    t.forwardIterations = Array();
    return t;
}

TableParams strutRing(int n)
{
    TableParams t = minimalTable();
    std::vector<double> types(static_cast<size_t>(n), 1.0);
    std::vector<double> head;
    std::vector<double> base;
    for (int i = 0; i < n; ++i) {
        // Pivot i sits at angle 2*pi*i/n; for n = 4 that gives (1,0), (0,1), (-1,0), (0,-1).
        double angle = 2.0 * 3.14159265358979323846 * i / n;
        double x = std::cos(angle);
        double y = std::sin(angle);
        // Each x, y, z triple is appended in turn, which is column-major order for a 3 x n matrix,
        // so column i is pivot i.
        head.insert(head.end(), {x, y, 1.0});
        base.insert(base.end(), {x, y, 0.0});
    }
    t.actuatorTypes = Array::rowVector(types);
    t.headPivotLocations = Array::matrix(3, static_cast<mwSize>(n), head);
    t.basePivotLocations = Array::matrix(3, static_cast<mwSize>(n), base);
    // The limits are rebuilt with n entries so that their length matches the new actuator count.
    t.maxActuatorDispl = Array::rowVector(std::vector<double>(static_cast<size_t>(n), 0.5));
    t.maxActuatorForce = Array::rowVector(std::vector<double>(static_cast<size_t>(n), 100.0));
    return t;
}

Array accelColumns(int count, double value)
{
    // Every one of the 3 * count entries is `value`; for example, count 3 gives a 3 x 3 array.
    return Array::matrix(3, static_cast<mwSize>(count), std::vector<double>(3 * static_cast<size_t>(count), value));
}

}  // namespace blocktest
