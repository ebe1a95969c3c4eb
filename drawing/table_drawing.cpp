/*
 * Turns a kinematic model into a four-view SVG sheet of the table at one pose. actuatorShape
 * converts one actuator's model data into base-frame segments (measured length, rails, rods, crank
 * arms, plane patches) and a reach flag, moving table-frame points through tablePosition and
 * tableToBaseVector. drawTable checks the pose and calls kinActuatorGeometry on it before building
 * the shapes, since actuatorShape reads the model's own pose and rotation fields rather than the
 * pose vector. It builds the shapes once and draws them through each projection at a size taken
 * from all placed points. It then adds captions for the pose, the actuator types and any
 * out-of-reach actuators.
 */
#include "table_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace drawing {

namespace {

// Indexed by DOF code: 0–2 are translations along x, y and z, and 3–5 are rotations about the same
// axes, so code % 3 gives the axis; codes must lie in 0–5.
constexpr std::array<const char*, 6> kDofNames{"x", "y", "z", "roll", "pitch", "yaw"};
// Indexed by actuator type code 0–4; captions number types from 1, so code 2 appears as type 3.
constexpr std::array<const char*, 5> kTypeNames{"strut", "slider with rod", "fixed axis on a table plane",
                                                "table axis on a fixed plane", "bell crank with rod"};

Vec cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector comes back unchanged instead of being divided by zero.
Vec unit(const Vec& a)
{
    const double n = length(a);
    return n > 0 ? scale(a, 1.0 / n) : a;
}

// A length of 1, 2 or 5 times a power of ten, no more than `limit`.
double roundLength(double limit)
{
    // For limit 370: decade 100, 500 is too long, 200 fits, so the result is 200; the caller
    // passes only positive finite limits.
    const double decade = std::pow(10.0, std::floor(std::log10(limit)));
    for (double f : {5.0, 2.0, 1.0})
        if (f * decade <= limit) return f * decade;
    return decade;
}

// A square patch of the plane through `at` with unit normal n, side 2·half.
std::vector<Vec> planePatch(const Vec& at, const Vec& n, double half)
{
    // The seed must not be near-parallel to n, or the cross product would vanish; z is swapped for
    // x when n is mostly vertical.
    const Vec seed = std::fabs(n[2]) < 0.9 ? Vec{0, 0, 1} : Vec{1, 0, 0};
    const Vec u = scale(unit(cross(n, seed)), half);
    // u and v are perpendicular to n and to each other, each half long; a zero n makes both zero,
    // so all four corners fall on at.
    const Vec v = scale(unit(cross(n, u)), half);
    // Corners go around the square in order, so the polygon does not cross itself.
    return {add(add(at, u), v), add(sub(at, u), v), sub(sub(at, u), v), sub(add(at, u), v)};
}

}  // namespace

// Each set stores one actuator per column: row 0 holds x, row 1 y, row 2 z; i is not
// range-checked.
Vec pointOf(const double set[3][MAX_ACTUATORS], int i) { return {set[0][i], set[1][i], set[2][i]}; }

Vec tablePosition(const KinModel& m)
{
    // Only translation codes 0–2 contribute; rotations are skipped. For dofCodes {2, 3} and pose
    // {10, 0.1}, the result is (0, 0, 10); a repeated code keeps its last value.
    Vec t{0, 0, 0};
    for (int k = 0; k < m.numDofs; ++k)
        if (m.dofCodes[k] < 3) t[static_cast<std::size_t>(m.dofCodes[k])] = m.pose[k];
    return t;
}

Vec tableToBaseVector(const KinModel& m, const Vec& v)
{
    Vec out{};
    // Multiplies by the transpose of m.rotation (out[j] sums rotation[i][j]·v[i]); an identity
    // rotation leaves v unchanged.
    for (int j = 0; j < 3; ++j)
        out[static_cast<std::size_t>(j)] = m.rotation[0][j] * v[0] + m.rotation[1][j] * v[1] + m.rotation[2][j] * v[2];
    return out;
}

Vec tableToBasePoint(const KinModel& m, const Vec& p) { return add(tablePosition(m), tableToBaseVector(m, p)); }

ActuatorShape actuatorShape(const KinModel& m, int i)
{
    ActuatorShape s;
    s.type = m.actuatorTypes[i];
    s.length = m.actuatorLength[i];
    s.head = tableToBasePoint(m, pointOf(m.headPivots, i));
    s.base = pointOf(m.basePivots, i);
    s.forcePoint = tableToBasePoint(m, pointOf(m.forcePoint, i));
    s.forceDir = tableToBaseVector(m, pointOf(m.forceDirection, i));
    const double L = s.length;
    switch (s.type) {
        // Type codes 0–4 follow kTypeNames; any other code leaves only the pivots and force data
        // set.
        case 0:  // strut: the length is the pivot distance
            s.measuredFrom = s.base;
            s.measuredTo = s.head;
            break;
        case 1: {  // slider: measured along the rail from the base pivot
            const Vec axis = pointOf(m.slideAxis, i);
            const Vec slider = add(s.base, scale(axis, L));
            s.measuredFrom = s.base;
            s.measuredTo = slider;
            // The rail runs from 0.1 reach behind the base pivot to 1.05 reach ahead of it: for L
            // 200 and rod 150, reach is 200 and the rail spans −20 to 210 along the axis.
            const double reach = std::max(std::fabs(L), m.rodLength[i]);
            s.rails.push_back({sub(s.base, scale(axis, 0.1 * reach)), add(s.base, scale(axis, 1.05 * reach))});
            s.rods.push_back({slider, s.head});
            // The rod reaches the rail only while the head pivot is within a rod
            // length of it; beyond, the kinematics takes the foot of the perpendicular.
            const Vec w = sub(s.head, s.base);
            const double along = dot(w, axis);
            // For a unit axis, |w|² − along² is the squared distance of the head from the rail
            // line. For w = (3, 4, 0) along x, that distance is 4: a rod of 5 gives 9 − 0 ≥ 0,
            // reachable, and a rod of 3 gives 9 − 16 < 0, out of reach.
            s.outOfReach = along * along - (dot(w, w) - m.rodLengthSq[i]) < 0;
            break;
        }
        case 2: {  // fixed axis up to the table plane
            const Vec axis = pointOf(m.baseAxis, i);
            s.measuredFrom = s.base;
            s.measuredTo = add(s.base, scale(axis, L));
            s.hasPlane = true;
            s.planeContact = s.measuredTo;
            s.planeNormal = unit(pointOf(m.planeNormalBase, i));
            s.planeVectorFrom = tablePosition(m);
            s.planeVectorTo = pointOf(m.planePoint, i);
            break;
        }
        case 3: {  // table axis out to the fixed plane
            const Vec axis = pointOf(m.tableAxisBase, i);
            s.measuredFrom = s.head;
            s.measuredTo = add(s.head, scale(axis, L));
            s.hasPlane = true;
            s.planeContact = s.measuredTo;
            s.planeNormal = unit(pointOf(m.planeNormalBase, i));
            s.planeVectorFrom = {0, 0, 0};
            s.planeVectorTo = pointOf(m.planeNormalBase, i);
            break;
        }
        case 4: {  // linear actuator on a bell crank, rod to the head
            const Vec C = pointOf(m.linkPivots[0], i);
            const Vec e1{m.crankFrame[i][0][0], m.crankFrame[i][0][1], m.crankFrame[i][0][2]};
            const Vec e3{m.crankFrame[i][2][0], m.crankFrame[i][2][1], m.crankFrame[i][2][2]};
            // Recovers the crank angle from its stored half-angle tangent.
            const double theta = 2.0 * std::atan(m.crankHalfTan[i]);
            const Vec arm = pointOf(m.armDirection, i);
            // Only arm[0] and arm[2] are used, placing D in the e1–e3 plane of the crank frame.
            const Vec D = add(C, scale(add(scale(e1, arm[0]), scale(e3, arm[2])), m.actuatorArm[i]));
            // At theta 0 the rod arm points along e3; as theta grows it swings toward −e1.
            const Vec P = add(C, scale(add(scale(e1, -std::sin(theta)), scale(e3, std::cos(theta))), m.crankArm[i]));
            s.measuredFrom = s.base;
            s.measuredTo = D;
            s.cranks.push_back({C, D});
            s.cranks.push_back({C, P});
            s.rods.push_back({P, s.head});
            s.crankCentre = C;
            s.crankRadius = m.crankArm[i];
            // The rod condition has no solution when the head pivot is farther
            // from (or nearer to) the crank than rod and rod arm can span; the
            // kinematics then stops the crank at its stretched position.
            const double a = m.crankCoefA[i], b = m.crankCoefB[i], c = m.crankCoefC[i];
            s.outOfReach = a * a + b * b - c * c < 0;
            break;
        }
        default:
            break;
    }
    return s;
}

std::string drawTable(KinModel& m, const TableDrawing& what)
{
    const int n = m.numActuators, d = m.numDofs;
    // An empty pose means the zero pose; any other length must match the DOF count, and every
    // value must be finite.
    if (!what.pose.empty() && static_cast<int>(what.pose.size()) != d)
        throw std::invalid_argument("the pose has " + std::to_string(what.pose.size()) + " values, the table has " +
                                    std::to_string(d) + " DOFs");
    std::vector<double> pose(static_cast<std::size_t>(d), 0.0);
    if (!what.pose.empty()) pose = what.pose;
    for (double v : pose)
        if (!std::isfinite(v)) throw std::invalid_argument("the pose has a value that is not a finite number");

    // The zero pose first: the head pivots where the table frame is the base frame.
    std::vector<Vec> headZero, basePivots;
    for (int i = 0; i < n; ++i) {
        headZero.push_back(pointOf(m.headPivots, i));
        // Type code 3 is left out of the ground outline; its base pivot is drawn hollow below.
        if (m.actuatorTypes[i] != 3) basePivots.push_back(pointOf(m.basePivots, i));
    }
    double lengths[MAX_ACTUATORS] = {};
    kinActuatorGeometry(&m, pose.data(), lengths);
    std::vector<ActuatorShape> shapes;
    std::vector<Vec> head;
    for (int i = 0; i < n; ++i) {
        shapes.push_back(actuatorShape(m, i));
        head.push_back(shapes.back().head);
    }

    // The drawing's size: every point the model places, from the origin.
    double size = 0;
    auto reach = [&](const Vec& p) { size = std::max(size, length(p)); };
    for (const ActuatorShape& s : shapes) {
        for (const Vec& p : {s.head, s.base, s.measuredFrom, s.measuredTo}) reach(p);
        for (const auto& r : s.cranks) reach(r.second);
    }
    for (const Vec& p : headZero) reach(p);
    // A model whose points all sit at the origin, or yield a non-finite size, falls back to 1 so
    // that the derived lengths stay usable.
    if (!(size > 0) || !std::isfinite(size)) size = 1;
    // For size 400: axes 180, accelerometer arrows 60 and plane patches of half-side 32.
    const double axisLength = 0.45 * size, accelLength = 0.15 * size, patch = 0.08 * size;

    // Only a nonzero pose draws the dashed zero outline and lists the pose values in the caption.
    const bool moved = std::any_of(pose.begin(), pose.end(), [](double v) { return v != 0; });

    auto drawView = [&](const std::string& heading, Projection view) {
        Canvas c(heading, view);
        // Items are written in paint order: ground, zero head and head fill first, so actuator
        // lines, dots and labels are drawn over them.
        if (basePivots.size() >= 3) c.outline(basePivots, "ground");
        if (moved) c.outline(headZero, "zero");
        c.outline(head, "tablefill");
        for (const ActuatorShape& s : shapes) {
            for (const auto& r : s.rails) c.line(r.first, r.second, "rail");
            if (s.hasPlane) {
                c.polygon(planePatch(s.planeContact, s.planeNormal, patch), "zerofill");
                c.arrow(s.planeContact, add(s.planeContact, scale(s.planeNormal, patch * 1.5)), "vector");
            }
            for (const auto& r : s.cranks) c.line(r.first, r.second, "crank");
            for (const auto& r : s.rods) c.line(r.first, r.second, "rod");
            c.line(s.measuredFrom, s.measuredTo, "actuator");
        }
        for (const ActuatorShape& s : shapes) {
            c.dot(s.head, "pivot", "head-pivot");
            c.dot(s.base, s.type == 3 ? "zeropivot" : "pivot", "base-pivot");
            if (s.type == 4) c.dot(s.crankCentre, "pivot");
            // The slider's carriage and the plane contact of type code 2 get their own pivot dot
            // at the measured end.
            if (s.type == 1 || s.type == 2) c.dot(s.measuredTo, "pivot");
        }
        for (int k = 0; k < m.numAccelerometers; ++k) {
            // Accelerometer positions and directions are in the table frame and move with the
            // pose; labels number them from 1.
            const Vec at = tableToBasePoint(m, pointOf(m.accelLocations, k));
            const Vec dir = unit(tableToBaseVector(m, pointOf(m.accelOrientations, k)));
            c.arrow(at, add(at, scale(dir, accelLength)), "accel");
            c.label(add(at, scale(dir, accelLength)), "a" + std::to_string(k + 1), 4, -4, "small",
                    "accelerometer-label");
        }
        // The DOF axes through the kinematic origin: the axis a translation
        // moves along and the axis a rotation turns about.
        constexpr std::array<const char*, 3> axisStyles{"axisx", "axisy", "axisz"};
        for (int axis = 0; axis < 3; ++axis) {
            std::string names;
            // Translation and rotation on the same axis share one arrow: codes {0, 3, 5} label x
            // "x, roll" and z "yaw"; y has no DOF and gets no arrow.
            for (int k = 0; k < d; ++k)
                if (m.dofCodes[k] % 3 == axis)
                    names +=
                        (names.empty() ? "" : ", ") + std::string(kDofNames[static_cast<std::size_t>(m.dofCodes[k])]);
            if (names.empty()) continue;
            Vec tip{0, 0, 0};
            tip[static_cast<std::size_t>(axis)] = axisLength;
            c.arrow({0, 0, 0}, tip, axisStyles[static_cast<std::size_t>(axis)]);
            c.label(tip, names, 4, 14, "small");
        }
        for (int i = 0; i < n; ++i) {
            const ActuatorShape& s = shapes[static_cast<std::size_t>(i)];
            // Each actuator's number sits at the middle of its measured segment, counted from 1 as
            // in the dialog.
            c.label(mid(s.measuredFrom, s.measuredTo), std::to_string(i + 1), 5, -5, "index", "actuator-label");
        }
        return c;
    };

    Sheet sheet;
    sheet.title = what.title;
    // Four panels in two columns give a two-by-two grid; svg() fits all four at one common scale.
    sheet.columns = 2;
    sheet.width = 1000;
    sheet.panelHeight = 430;
    sheet.panels.push_back(drawView("Top view (x right, y up)", topView));
    sheet.panels.push_back(drawView("Front view (x right, z up)", frontView));
    sheet.panels.push_back(drawView("Side view (y right, z up)", sideView));
    sheet.panels.push_back(drawView("Isometric view (x down right, y down left, z up)", isometricView));
    // One bar on the first panel serves every view, since they share the scale: for size 400 it is
    // 200 units long.
    const double bar = roundLength(0.5 * size);
    sheet.panels.front().scaleBar(bar, brief(bar) + " " + what.unit);

    std::string poseText;
    for (int k = 0; k < d; ++k)
        poseText += std::string(k ? ", " : "") + kDofNames[static_cast<std::size_t>(m.dofCodes[k])] + " = " +
                    brief(pose[static_cast<std::size_t>(k)]);
    sheet.captions.push_back("Kinematic frame (the dialog frame moved by the coordinate-system offset), lengths in " +
                             what.unit + ", one scale for all four views.");
    sheet.captions.push_back(moved ? "Pose: " + poseText +
                                         " (rotations in the block's units); dashed: the head at the zero pose."
                                   : std::string("Pose: zero."));
    std::string types;
    // Groups actuators by type code: codes {0, 0, 4} give "type 1 strut: 1 2; type 5 bell crank
    // with rod: 3". Codes outside 0–4 appear in no group.
    for (int type = 0; type < 5; ++type) {
        std::string members;
        for (int i = 0; i < n; ++i)
            if (m.actuatorTypes[i] == type) members += (members.empty() ? "" : " ") + std::to_string(i + 1);
        if (!members.empty())
            types += (types.empty() ? "" : "; ") + std::string("type ") + std::to_string(type + 1) + " " +
                     kTypeNames[static_cast<std::size_t>(type)] + ": " + members;
    }
    sheet.captions.push_back("Actuators by dialog column: " + types + ".");
    sheet.captions.push_back(
        "Orange: the measured actuator length (from the base pivot, or the head pivot of type 4); green: rods; purple: "
        "crank arms; grey squares: the planes types 3 and 4 push on, with their normals; blue: the head; "
        "magenta: accelerometers (a1, a2, ...) along their measuring directions; coloured axes: the DOFs.");
    std::string unreachable;
    // Lists actuators, numbered from 1, whose rod could not reach the head pivot; the caption
    // appears only when there is one.
    for (int i = 0; i < n; ++i)
        if (shapes[static_cast<std::size_t>(i)].outOfReach)
            unreachable += (unreachable.empty() ? "" : " ") + std::to_string(i + 1);
    if (!unreachable.empty())
        sheet.captions.push_back("Out of reach at this pose: actuator " + unreachable +
                                 " (its rod cannot reach the head pivot; drawn where the kinematics stops it).");
    return svg(sheet);
}

}  // namespace drawing
