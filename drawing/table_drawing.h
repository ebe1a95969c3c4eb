// Drawings of a table read back from a prepared KinModel: what is drawn
// (pivots, rails, planes, cranks, rods, accelerometers, DOF axes) comes from
// the model's fields after an evaluated pose, so a drawing shows what the
// kinematics computes, not what a drawing program was told.
//
// Everything is in the kinematic frame (the dialog frame moved by the
// coordinate-system offset), in the parameter file's length unit.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kinematics/kinmodel.h"
#include "svg_canvas.h"

namespace drawing {

// ---- Model access --------------------------------------------------------

Vec pointOf(const double set[3][MAX_ACTUATORS], int i);
// The table position of the last evaluated pose (base frame).
Vec tablePosition(const KinModel& m);
// rotation maps base-frame vectors into the table frame; its transpose
// brings table-frame vectors back into the base frame.
Vec tableToBaseVector(const KinModel& m, const Vec& v);
Vec tableToBasePoint(const KinModel& m, const Vec& p);

// One actuator at the last evaluated pose, every point in the base frame.
struct ActuatorShape {
    int type = 0;                      // actuator type code, 0 strut .. 4 bell crank
    double length = 0;                 // the actuator length the kinematics computed
    Vec head{}, base{};                // head pivot at the pose, base pivot
    Vec measuredFrom{}, measuredTo{};  // the segment whose length is the actuator length
    Vec forcePoint{}, forceDir{};      // meaningful when the model has force sensors
    std::vector<std::pair<Vec, Vec>> rods, cranks, rails;
    Vec crankCentre{};
    double crankRadius = 0;
    bool hasPlane = false;              // types 2 and 3: the plane the actuator pushes on
    Vec planeContact{}, planeNormal{};  // the contact point and the plane's unit normal
    Vec planeVectorFrom{}, planeVectorTo{};
    bool outOfReach = false;  // the rod cannot reach the head pivot at this pose
};

ActuatorShape actuatorShape(const KinModel& m, int i);

// ---- The whole table -----------------------------------------------------

struct TableDrawing {
    std::string title;        // the page title
    std::string unit = "mm";  // the length unit the parameter file uses
    // The pose, numDofs values in DOF order in the block's user units (as
    // Posjack's pose input); empty for the zero pose.
    std::vector<double> pose;
};

// The table in a top, a front, a side and an isometric view on one page.
// Each actuator is labelled with its dialog column (1-based) in every view.
// Readers find the parts by their class: actuator-label, accelerometer-label,
// head-pivot and base-pivot (in actuator order), scale-bar; each view is one
// <g> element, in the order top, front, side, isometric. The model must be prepared (as
// the blocks' loading leaves it); it is evaluated at the pose.
std::string drawTable(KinModel& m, const TableDrawing& what);

}  // namespace drawing
