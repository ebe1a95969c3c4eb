/*
 * Builds the SVG figures for the documentation: one frames figure for a hexapod loaded from a
 * parameter file, and one side-view figure per actuator type, each from its own one-actuator
 * model. Each type figure prepares its model at the zero pose and snapshots the drawn shape. It
 * then moves the model to a fixed pose with kinActuatorGeometry and snapshots again, so the dashed
 * and solid drawings come from the same model. Snapshots read the model's current geometric state,
 * so each must follow the pose it shows. Allocation and parameter-validation failures are thrown
 * as std::runtime_error, and each figure comes back as a file name with its SVG text.
 */
#include "figures.h"

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "blocks/common/block_params.h"
#include "platform/array.h"
#include "platform/simulation_structure.h"
#include "kinematics/kinmodel.h"
#include "io/parameters.h"
#include "svg_canvas.h"
#include "table_drawing.h"

namespace docs {

namespace {

using drawing::add;
using drawing::brief;
using drawing::Canvas;
using drawing::mid;
using drawing::num;
using drawing::pointOf;
using drawing::scale;
using drawing::sub;
using drawing::tablePosition;
using drawing::tableToBasePoint;
using drawing::tableToBaseVector;
using drawing::Vec;
using drawing::vecText;

constexpr double kPi = 3.14159265358979323846;
// Multiplies a dialog angle into radians; the 6-degree pitch of kPose becomes about 0.1047 rad.
constexpr double kDeg = kPi / 180.0;

// One figure on its page: the drawing, then its caption lines.
std::string figureSvg(const std::string& title, Canvas canvas, std::vector<std::string> captions)
{
    // A sheet holding a single panel; every figure in this file uses the same panel height of 400.
    drawing::Sheet sheet;
    sheet.title = title;
    sheet.panels.push_back(std::move(canvas));
    sheet.captions = std::move(captions);
    sheet.panelHeight = 400;
    return drawing::svg(sheet);
}

// ---- The five actuator types -----------------------------------------------

struct Deleter {
    // Lets ModelPtr release the model with kinDestroy on every exit, including the exceptions
    // thrown while a figure is built.
    void operator()(KinModel* m) const { kinDestroy(m); }
};
using ModelPtr = std::unique_ptr<KinModel, Deleter>;

// One example actuator, in dialog coordinates (millimetres). The dialog origin
// sits on the base, 400 mm under the table; the coordinate-system parameter
// moves the kinematic origin up to the table's centre.
struct TypeExample {
    const char* fileName;
    const char* title;
    // The dialog's 1-based numbering; makeTypeModel subtracts one before configuring.
    int dialogType;  // 1..5, as in actuatorTypes
    // Pivot and link points in dialog millimetres; the link points a type does not use stay at the
    // zero vector.
    Vec head, base, link0, link1, link2;
};

// Both the coordinate-system offset given to each type model and the depth of the drawn ground
// line (z = -400).
constexpr double kTableHeight = 400.0;
// The displaced pose every type figure shows: x, z (mm) and pitch (degrees).
constexpr std::array<double, 3> kPose{25.0, 40.0, 6.0};

ModelPtr makeTypeModel(const TypeExample& ex)
{
    ModelPtr m(kinCreate());
    if (!m) throw std::runtime_error("out of memory");
    // The model's types are 0-based: dialog type 3 becomes 2, the value that snapshot and the
    // switch in drawPose test.
    const int32_t types[1] = {ex.dialogType - 1};
    const int32_t dofs[3] = {0, 2, 4};  // x, z, pitch
    // One actuator with three DOFs; the codes 0, 2 and 4 select x, z and pitch, which is the order
    // of kPose.
    kinConfigure(m.get(), 1, types, 0, 0, 1, 3, dofs);
    // Millimetres and degrees: translations are never converted, the angle
    // factor turns degrees into radians.
    const double units[4][2] = {{1, kDeg}, {1, kDeg}, {1, kDeg}, {1, 1}};
    // Sets every canonical unit pair of the four entries, so a pitch of 6 reaches the model as 6 *
    // kDeg.
    for (int u = 0; u < 4; ++u)
        for (int t = 0; t < 2; ++t) kinSetCanonicalUnit(m.get(), u, t, units[u][t]);
    const Vec* sets[5] = {&ex.head, &ex.base, &ex.link0, &ex.link1, &ex.link2};
    // Point set 0 is the head, 1 the base, 2 to 4 the links, each written component by component
    // for actuator 0.
    for (int set = 0; set < 5; ++set)
        for (int c = 0; c < 3; ++c) kinSetPoint(m.get(), set, c, 0, (*sets[set])[static_cast<std::size_t>(c)]);
    // Shifts the kinematic origin 400 mm up from the dialog origin on the base, so a head at
    // dialog z = 400 lies at kinematic z = 0.
    kinSetCoordinateSystem(m.get(), 2, kTableHeight);
    kinSetMaximum(m.get(), 0, 0, 0, 100.0);
    kinSetMinimum(m.get(), 0, 0, 0, -100.0);
    kinSetMaximum(m.get(), 0, 3, 0, 1000.0);
    kinSetMinimum(m.get(), 0, 3, 0, -1000.0);
    const double zero[3] = {0, 0, 0};
    // The zero-pose state that the first snapshot in typeFigure reads before the model is moved.
    kinPrepare(m.get(), zero);
    return m;
}

// What one evaluated pose of a one-actuator model looks like: the shared
// actuator shape, with the plane's trace and the table plate of the side view.
struct Snapshot : drawing::ActuatorShape {
    std::vector<std::pair<Vec, Vec>> planes;
    std::pair<Vec, Vec> tablePlate;
};

// Returns one end of a segment of the plane's trace in the x-z drawing plane and writes the other
// end to other. The direction (n_z, 0, -n_x) is perpendicular to the normal's x-z part and is
// scaled to length half. For example, normal (0, 0, 1) with half 140 gives the ends through -
// (140, 0, 0) and through + (140, 0, 0).
Vec planeTrace(const Vec& normal, const Vec& through, double half, Vec* other)
{
    // The plane's line in the x-z drawing plane, through a point of the plane.
    Vec dir{normal[2], 0, -normal[0]};
    const double len = std::hypot(dir[0], dir[2]);
    dir = scale(dir, half / len);
    *other = add(through, dir);
    return sub(through, dir);
}

Snapshot snapshot(const KinModel& m)
{
    // The shape of actuator 0 at the model's current pose; the plane and plate fields are filled
    // below.
    Snapshot s{drawing::actuatorShape(m, 0), {}, {}};
    // The plate spans table-frame x from -230 to 230, mapped into the base frame, so it tilts and
    // shifts with the table.
    s.tablePlate = {tableToBasePoint(m, {-230, 0, 0}), tableToBasePoint(m, {230, 0, 0})};
    if (s.hasPlane) {
        Vec b;
        // Type index 2, the table-plane actuator, gets a 220 mm trace; the other plane types get
        // 280 mm.
        const Vec a = planeTrace(s.planeNormal, s.planeContact, s.type == 2 ? 110 : 140, &b);
        s.planes.push_back({a, b});
    }
    return s;
}

void drawZero(Canvas& c, const Snapshot& s)
{
    // Everything at the zero pose uses the zero styles and carries no labels, so the labels belong
    // to the moved pose only.
    c.line(s.tablePlate.first, s.tablePlate.second, "zero");
    for (const auto& r : s.rods) c.line(r.first, r.second, "zero");
    for (const auto& r : s.cranks) c.line(r.first, r.second, "zero");
    for (const auto& r : s.planes) c.line(r.first, r.second, "zero");
    c.line(s.measuredFrom, s.measuredTo, "zero");
    c.dot(s.head, "zeropivot");
}

void drawPose(Canvas& c, const Snapshot& s, int type)
{
    c.line(s.tablePlate.first, s.tablePlate.second, "table");
    c.label(s.tablePlate.second, "table", 8, 4);
    for (const auto& r : s.rails) c.line(r.first, r.second, "rail");
    for (const auto& r : s.planes) c.line(r.first, r.second, "plane");
    for (const auto& r : s.cranks) c.line(r.first, r.second, "crank");
    for (const auto& r : s.rods) c.line(r.first, r.second, "rod");
    c.line(s.measuredFrom, s.measuredTo, "actuator");
    // The force line is drawn as a 90 mm arrow from its point of action; the label sits at the
    // arrow tip.
    c.arrow(s.forcePoint, add(s.forcePoint, scale(s.forceDir, 90)), "force");
    c.label(add(s.forcePoint, scale(s.forceDir, 90)), "force line", 6, -4, "small");
    // The length label beside its segment: above a flat one, right of a steep one.
    const Vec m = mid(s.measuredFrom, s.measuredTo);
    const Vec dir = sub(s.measuredTo, s.measuredFrom);
    // For example, a segment running (110, 0, -400) is steeper than it is wide, so its label goes
    // 10 to the right.
    if (std::fabs(dir[0]) > std::fabs(dir[2]))
        c.label(m, "L = " + num(s.length), -30, -12);
    else
        c.label(m, "L = " + num(s.length), 10, 4);
    c.dot(s.head, "pivot");
    c.label(s.head, "H", -16, -8);
    // The cases are the 0-based actuator types; each adds the pivots, links and vectors that its
    // type has on top of the common drawing.
    switch (type) {
        case 0:
            c.dot(s.base, "pivot");
            c.label(s.base, "B", 8, 16);
            break;
        case 1:
            c.dot(s.base, "pivot");
            c.label(s.base, "B", 8, 16);
            c.dot(s.measuredTo, "pivot");
            c.label(s.measuredTo, "slider", 10, 4, "small");
            // Labels the first rod at its midpoint; the slider case reads rods[0] without checking
            // that it exists.
            c.label(mid(s.rods[0].first, s.rods[0].second), "rod", -28, 0, "small");
            break;
        case 2:
            c.dot(s.base, "pivot");
            c.label(s.base, "B", 8, 16);
            c.dot(s.measuredTo, "pivot");
            c.label(s.planes[0].first, "table plane", -10, 18, "small");
            c.arrow(s.planeVectorFrom, s.planeVectorTo, "vector");
            c.label(mid(s.planeVectorFrom, s.planeVectorTo), "A (plane vector, table frame)", -190, 4, "small");
            break;
        case 3:
            c.dot(s.measuredTo, "pivot");
            // The base point is drawn in the zero-pivot style, unlike the moving pivots of the
            // other cases.
            c.dot(s.base, "zeropivot");
            c.label(s.base, "B", 8, 18);
            c.label(s.planes[0].first, "fixed plane", -72, 4, "small");  // left of the plane, off the page edge
            c.arrow(s.planeVectorFrom, s.planeVectorTo, "vector");
            c.label(mid(s.planeVectorFrom, s.planeVectorTo), "A (plane vector, base frame)", -90, 18, "small");
            break;
        case 4:
            c.dot(s.base, "pivot");
            c.label(s.base, "B", 8, 16);
            // The crank's circle, in the ground style, centred on its fixed pivot.
            c.circle(s.crankCentre, s.crankRadius, "ground");
            c.dot(s.crankCentre, "pivot");
            c.label(s.crankCentre, "A (crank centre)", 8, 18, "small");
            c.dot(s.cranks[0].second, "pivot");
            c.label(s.cranks[0].second, "actuator arm", 6, -8, "small");
            c.dot(s.cranks[1].second, "pivot");
            c.label(s.cranks[1].second, "rod arm", 8, 0, "small");
            break;
        default:
            break;
    }
}

Figure typeFigure(const TypeExample& ex, const std::vector<std::string>& notes)
{
    ModelPtr model = makeTypeModel(ex);
    KinModel& m = *model;
    // Must be taken before kinActuatorGeometry below, which leaves the model at the displaced
    // pose.
    const Snapshot zero = snapshot(m);
    double lengths[1] = {0};
    const double pose[3] = {kPose[0], kPose[1], kPose[2]};
    // Moves the model to kPose and writes the actuator length; the second snapshot reads this new
    // state.
    kinActuatorGeometry(&m, pose, lengths);
    const Snapshot moved = snapshot(m);

    Canvas c({}, drawing::sideViewXZ);
    // The ground under the base pivots (type 4 has none: its base is a plane).
    if (m.actuatorTypes[0] != 3) c.line({-260, 0, -kTableHeight}, {560, 0, -kTableHeight}, "ground");
    drawZero(c, zero);
    drawPose(c, moved, m.actuatorTypes[0]);
    std::vector<std::string> captions{
        "Side view (x to the right, z up) in the kinematic frame, millimetres and degrees.",
        "Dashed: zero pose, L = " + num(zero.length) + ". Solid: pose x = " + brief(kPose[0]) +
            ", z = " + brief(kPose[1]) + ", pitch = " + brief(kPose[2]) + ", L = " + num(moved.length) + ".",
        "Dialog values: actuatorTypes " + std::to_string(ex.dialogType) + ", head pivot " + vecText(ex.head) +
            ", base pivot " + vecText(ex.base) + ", coordinateSystem (0, 0, " + brief(kTableHeight) + ", 0, 0, 0)."};
    // The per-type notes follow the three captions that every type figure has.
    captions.insert(captions.end(), notes.begin(), notes.end());
    return {ex.fileName, figureSvg(ex.title, std::move(c), std::move(captions))};
}

// ---- The frames ------------------------------------------------------------

ModelPtr loadHexapod(const std::string& path)
{
    // Reads the file as Posjack parameters and checks them before any model exists, so a bad file
    // throws with its path prefixed to the message.
    const std::vector<platform::Array> arrays = io::readParameterFile(path, BlockKind::Posjack);
    const std::vector<BlockParamArray> views = blockParamViews(arrays);
    if (const char* message = blockParameterError(BlockKind::Posjack, views))
        throw std::runtime_error(path + ": " + message);
    ModelPtr m(kinCreate());
    if (!m) throw std::runtime_error("out of memory");
    // Fills the model from the checked parameter views; the figure below reads its pivots and
    // coordinate system.
    loadBlockParameters(BlockKind::Posjack, views, m.get());
    return m;
}

Figure framesFigure(const std::string& hexapodParams)
{
    ModelPtr model = loadHexapod(hexapodParams);
    KinModel& m = *model;
    const int n = m.numActuators;
    Canvas c({}, drawing::obliqueView);

    const Vec offset{m.coordinateSystem[0], m.coordinateSystem[1], m.coordinateSystem[2]};
    // With no rotation, the dialog origin is just the negated offset; an offset of (0, 0, h) puts
    // it at (0, 0, -h).
    const Vec dialogOrigin = scale(offset, -1.0);  // no rotation in the example
    const double axis = 220;

    std::vector<Vec> basePoly, zeroHead;
    // At the zero pose the table frame coincides with the base frame, so the head pivots, given in
    // the table frame, are drawn as base coordinates unchanged.
    for (int i = 0; i < n; ++i) {
        basePoly.push_back(pointOf(m.basePivots, i));
        zeroHead.push_back(pointOf(m.headPivots, i));
    }
    c.polygon(basePoly, "zerofill");
    c.polygon(zeroHead, "zerofill");

    // The dialog frame, where the parameter file's points are given.
    c.arrow(dialogOrigin, add(dialogOrigin, {axis, 0, 0}), "dialogaxis");
    c.arrow(dialogOrigin, add(dialogOrigin, {0, axis, 0}), "dialogaxis");
    c.arrow(dialogOrigin, add(dialogOrigin, {0, 0, axis}), "dialogaxis");
    c.label(dialogOrigin, "dialog origin", 8, 16, "small");
    c.arrow(dialogOrigin, {0, 0, 0}, "vector");
    c.label(mid(dialogOrigin, {0, 0, 0}), "offset: coordinateSystem(1:3)", 8, 0, "small");

    // In millimetres and degrees, in the order x, y, z, roll, pitch, yaw that the caption prints.
    const double pose[6] = {120, 0, 110, 0, 12, 25};
    double lengths[MAX_ACTUATORS] = {};
    // Moves the model to the pose; tablePosition and tableToBasePoint after it read the moved
    // state.
    kinActuatorGeometry(&m, pose, lengths);
    const Vec t = tablePosition(m);
    std::vector<Vec> head;
    for (int i = 0; i < n; ++i) head.push_back(tableToBasePoint(m, pointOf(m.headPivots, i)));
    c.polygon(head, "tablefill");
    for (int i = 0; i < n; ++i) {
        c.line(basePoly[static_cast<std::size_t>(i)], head[static_cast<std::size_t>(i)], "actuator");
        c.dot(head[static_cast<std::size_t>(i)], "pivot");
        c.dot(basePoly[static_cast<std::size_t>(i)], "pivot");
    }
    // The base frame: fixed, at the kinematic origin.
    c.arrow({0, 0, 0}, {axis, 0, 0}, "axisx");
    c.arrow({0, 0, 0}, {0, axis, 0}, "axisy");
    c.arrow({0, 0, 0}, {0, 0, axis}, "axisz");
    c.label({axis, 0, 0}, "x base", 4, 14, "small");
    c.label({0, axis, 0}, "y base", 4, 14, "small");
    c.label({0, 0, axis}, "z base", -20, -8, "small");

    // The table frame: its axes are the rows of rotation (the columns of its
    // transpose), seen from the base.
    c.arrow(t, add(t, tableToBaseVector(m, {axis, 0, 0})), "axisx");
    c.arrow(t, add(t, tableToBaseVector(m, {0, axis, 0})), "axisy");
    c.arrow(t, add(t, tableToBaseVector(m, {0, 0, axis})), "axisz");
    c.label(add(t, tableToBaseVector(m, {axis, 0, 0})), "x table", 4, 14, "small");
    c.label(add(t, tableToBaseVector(m, {0, axis, 0})), "y table", 4, -6, "small");
    c.label(add(t, tableToBaseVector(m, {0, 0, axis})), "z table", 6, -4, "small");
    c.label(head[0], "head pivots (table frame)", 10, 16, "small");
    c.label(basePoly[0], "base pivots (base frame)", 10, 16, "small");

    std::vector<std::string> captions;
    captions.push_back("Example hexapod (examples/hexapod/posjack.json), millimetres and degrees, oblique view.");
    captions.push_back("Dashed: the head at the zero pose, where the base frame and the table frame coincide, " +
                       brief(offset[2]) + " mm above the dialog origin.");
    captions.push_back("Solid: pose x = " + brief(pose[0]) + ", y = " + brief(pose[1]) + ", z = " + brief(pose[2]) +
                       ", roll = " + brief(pose[3]) + ", pitch = " + brief(pose[4]) + ", yaw = " + brief(pose[5]) +
                       "; actuator 1 length " + num(lengths[0]) + ".");
    captions.push_back(
        "A head pivot h (table frame) sits at t + rotation^T h in the base frame; rotation maps base into table.");
    return {"frames.svg", figureSvg("Base frame, table frame and the coordinate-system offset (example hexapod)",
                                    std::move(c), std::move(captions))};
}

}  // namespace

std::vector<Figure> makeFigures(const std::string& hexapodParams)
{
    std::vector<Figure> figures;
    // The frames figure comes first, followed by the five type figures in dialog-type order.
    figures.push_back(framesFigure(hexapodParams));

    // The strut's zero-pose length is the pivot distance, sqrt(110² + 400²) ≈ 414.8 mm, the value
    // its dashed caption reports.
    figures.push_back(typeFigure({"type1-strut.svg",
                                  "Type 1: strut between base pivot and head pivot",
                                  1,
                                  {150, 0, 400},
                                  {260, 0, 0},
                                  {},
                                  {},
                                  {}},
                                 {"L is the distance from the base pivot B to the head pivot H."}));
    // Here link0 is the slider at the zero pose; the rail runs from the base pivot through it.
    figures.push_back(
        typeFigure({"type2-slider.svg",
                    "Type 2: slider on a fixed axis with a rod to the head pivot",
                    2,
                    {150, 0, 400},
                    {330, 0, 0},
                    {330, 0, 150},
                    {},
                    {}},
                   {"linkPivotLocations (330, 0, 150): the slider at the zero pose; the rail runs from B through it.",
                    "L is the slider's distance from B along the rail; the rod keeps its zero-pose length |H - A|."}));
    // For both plane types the head and base points fix the actuator axis, and link0 holds the
    // plane vector rather than a pivot.
    figures.push_back(typeFigure(
        {"type3-table-plane.svg",
         "Type 3: actuator on a fixed axis pushing on a plane of the table",
         3,
         {120, 0, 340},
         {180, 0, 0},
         {0, 0, -60},
         {},
         {}},
        {"linkPivotLocations (0, 0, -60): the plane vector in the table frame (rotated, never shifted by the offset).",
         "The axis runs from B through H, the contact at the zero pose; L runs from B to the contact point."}));
    figures.push_back(typeFigure(
        {"type4-fixed-plane.svg",
         "Type 4: actuator on a table axis pushing on a fixed plane",
         4,
         {200, 0, 390},
         {400, 0, 340},
         {400, 0, 0},
         {},
         {}},
        {"linkPivotLocations (400, 0, 0): the plane vector in the base frame (rotated, never shifted by the offset).",
         "The axis runs from H through B, the contact at the zero pose, and turns with the table."}));
    // The only type that uses all three link points: crank centre, actuator arm end and rod arm
    // end.
    figures.push_back(typeFigure(
        {"type5-bell-crank.svg",
         "Type 5: linear actuator driving a bell crank with a rod",
         5,
         {150, 0, 400},
         {390, 0, 20},
         {300, 0, 200},
         {390, 0, 200},
         {300, 0, 290}},
        {"linkPivotLocations(:,:,1) crank centre (300, 0, 200), (:,:,2) actuator arm end (390, 0, 200),",
         "(:,:,3) rod arm end (300, 0, 290). L runs from B to the actuator arm end; the rod keeps its zero-pose length."}));
    return figures;
}

}  // namespace docs
