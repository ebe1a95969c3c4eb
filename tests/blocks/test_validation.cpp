// The parameter validation of both blocks, run in-process on a SimStruct the
// host layer fills: every message, the first-failure order, the integer
// conversions and the two limit-array forms. Each case starts from
// minimalTable() (two struts, DOF z, no sensors) and changes one thing.
#include "block_tables.h"
#include "blocks/common/block_params.h"
#include "blocks/common/sfunction_params.h"
#include "platform/simulation_structure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using blocktest::TableParams;
using platform::Array;

// Builds the parameter list that the given block kind reads and runs the block's own shape and
// code checks on it, returning the first failure message or null when every check passes. The list
// is held in a named local so it lives for the whole check, while the views built from it are
// used.
const char* validate(const TableParams& table, BlockKind kind)
{
    // The kind decides which parameters are in the list. Posjack has no displacement-limit or
    // forward-iteration parameter (see ParameterPositions), so some cases below differ between the
    // two blocks.
    const std::vector<Array> list = table.list(kind);
    return blockParameterError(kind, blockParamViews(list));
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Short names for the expected messages.
#define MSG(text) "(mdlCheckParameters) " text
// The expected result for an accepted table, since the check returns null when nothing fails.
const char* const PASS = nullptr;

// One table change and the outcome expected from each block. There are two expectation fields
// because a few parameters exist only in Jackpos, so the same change can fail in one block and
// pass in the other.
struct Case {
    const char* name;
    // Applied to a fresh copy of minimalTable(), which has two actuators, so n = 2 in every size
    // below. It may also replace the whole table, as the strutRing cases do.
    std::function<void(TableParams&)> change;
    // Either the full expected message, built with MSG so it carries the callback prefix, or PASS.
    const char* jackpos;  // expected result of each block
    const char* posjack;
};

// A case whose outcome is the same in both blocks.
Case both(const char* name, std::function<void(TableParams&)> change, const char* expected)
{
    // The same expectation is copied into both blocks' fields.
    return {name, std::move(change), expected, expected};
}

// The groups follow the numbered checks in order. Each case only needs its one change to be the
// first thing that fails, because every case starts again from the minimal table.
std::vector<Case> cases()
{
    // The order of this list does not affect any outcome. It only keeps the checks readable in
    // sequence.
    return {
        both(
            "minimal set passes", [](TableParams&) {}, PASS),

        // 1-2 actuators
        both(
            "actuator types empty", [](TableParams& t) { t.actuatorTypes = Array(); },
            MSG("Actuator types array is empty.")),
        both(
            "24 actuators pass", [](TableParams& t) { t = blocktest::strutRing(24); }, PASS),
        both(
            "25 actuators fail", [](TableParams& t) { t = blocktest::strutRing(25); },
            MSG("Max number of actuators exceeded.")),
        both(
            "25 actuators as a 5 x 5 array fail",
            [](TableParams& t) {
                // strutRing(25) gives 25 actuators with matching pivots, one more than the limit
                // of 24.
                t = blocktest::strutRing(25);
                // A 5 x 5 type array still counts 25 actuators, so the count comes from the number
                // of elements, not the number of columns. Its type codes of 0 would fail later,
                // but the count check comes first and is the one reported.
                t.actuatorTypes = Array::zeros({5, 5});
            },
            MSG("Max number of actuators exceeded.")),

        // 3-4 sensor counts (n = 2)
        both(
            "velocity sensors n - 1", [](TableParams& t) { t.numVelocitySensors = Array::scalar(1); },
            MSG("Improper number of velocity sensors.")),
        both(
            "velocity sensors 0.5 truncates to 0", [](TableParams& t) { t.numVelocitySensors = Array::scalar(0.5); },
            PASS),
        both(
            "velocity sensors -0.9 truncates to 0", [](TableParams& t) { t.numVelocitySensors = Array::scalar(-0.9); },
            PASS),
        both(
            "velocity sensors 2.9 truncates to n", [](TableParams& t) { t.numVelocitySensors = Array::scalar(2.9); },
            PASS),
        both(
            "velocity sensors empty reads 0", [](TableParams& t) { t.numVelocitySensors = Array(); }, PASS),
        both(
            "velocity sensors NaN", [](TableParams& t) { t.numVelocitySensors = Array::scalar(NaN); },
            MSG("Improper number of velocity sensors.")),
        both(
            "velocity sensors 2^32 + 2 have no int32 count",
            [](TableParams& t) { t.numVelocitySensors = Array::scalar(4294967298.0); },  // 2^32 + 2
            MSG("Improper number of velocity sensors.")),
        both(
            "force sensors 3", [](TableParams& t) { t.numForceSensors = Array::scalar(3); },
            MSG("Improper number of force sensors.")),
        both(
            "force sensors -infinity", [](TableParams& t) { t.numForceSensors = Array::scalar(-Inf); },
            MSG("Improper number of force sensors.")),
        both(
            "force sensors n with the limits pass", [](TableParams& t) { t.numForceSensors = Array::scalar(2); }, PASS),

        // 5-6 DOFs
        both(
            "DOFs empty", [](TableParams& t) { t.degreesOfFreedom = Array(); },
            MSG("Degrees-of-freedom array is empty.")),
        both(
            "6 DOFs pass",
            [](TableParams& t) {
                // Six distinct codes, with translations 1 to 3 listed before rotations 4 to 6.
                t.degreesOfFreedom = Array::rowVector({1, 2, 3, 4, 5, 6});
            },
            PASS),
        both(
            "7 DOFs fail",
            [](TableParams& t) {
                // Seven entries fail on the count. The repeated 6 would fail the later duplicate
                // check, but the count check comes first.
                t.degreesOfFreedom = Array::rowVector({1, 2, 3, 4, 5, 6, 6});
            },
            MSG("Max number of degrees-of-freedom exceeded.")),

        // 7-10 pivots
        both(
            "head pivots empty", [](TableParams& t) { t.headPivotLocations = Array(); },
            MSG("Head pivot locations array is empty.")),
        both(
            "head pivots 2 rows",
            [](TableParams& t) {
                // Pivots need 3 rows, one per axis; 2 rows fail even with the right column count.
                t.headPivotLocations = Array::zeros({2, 2});
            },
            MSG("Head pivot locations array has wrong size.")),
        both(
            "head pivots n + 1 columns",
            [](TableParams& t) {
                // Three columns for n = 2 is one column too many.
                t.headPivotLocations = Array::zeros({3, 3});
            },
            MSG("Head pivot locations array has wrong size.")),
        both(
            "base pivots empty", [](TableParams& t) { t.basePivotLocations = Array(); },
            MSG("Base pivot locations array is empty.")),
        both(
            "base pivots 3 x 1",
            [](TableParams& t) {
                // One column for n = 2 is one column short.
                t.basePivotLocations = Array::zeros({3, 1});
            },
            MSG("Base pivot locations array has wrong size.")),

        // 11 link pivots
        both(
            "link pivots 3 x n pass",
            [](TableParams& t) {
                // One 3 x n page is the form used by actuators that need only one page of link
                // pivots.
                t.linkPivotLocations = Array::zeros({3, 2});
            },
            PASS),
        both(
            "link pivots 3 x n x 3 pass",
            [](TableParams& t) {
                // Three 3 x n pages, the form bell cranks need.
                t.linkPivotLocations = Array::zeros({3, 2, 3});
            },
            PASS),
        both(
            "link pivots 3 x 3n pass",
            [](TableParams& t) {
                // A 3 x 3n array is taken as the same three pages laid side by side.
                t.linkPivotLocations = Array::zeros({3, 6});
            },
            PASS),
        both(
            "link pivots 3 x 2n",
            [](TableParams& t) {
                // 3 x 2n matches neither one page nor three pages, so it fails.
                t.linkPivotLocations = Array::zeros({3, 4});
            },
            MSG("Link pivot locations array has wrong size.")),
        both(
            "link pivots 2 rows",
            [](TableParams& t) {
                // Link pivots need 3 rows, like the other pivot arrays.
                t.linkPivotLocations = Array::zeros({2, 2});
            },
            MSG("Link pivot locations array has wrong size.")),
        both(
            "link pivots n + 1 columns",
            [](TableParams& t) {
                // Three columns is neither n = 2 nor 3n = 6, so it fails.
                t.linkPivotLocations = Array::zeros({3, 3});
            },
            MSG("Link pivot locations array has wrong size.")),
        both(
            "link pivots 3 x n x 2",
            [](TableParams& t) {
                // Two pages fail; only one or three pages are accepted.
                t.linkPivotLocations = Array::zeros({3, 2, 2});
            },
            MSG("Link pivot locations array has wrong size.")),
        both(
            "link pivots 3 x n x 3 x 2",
            [](TableParams& t) {
                // A fourth dimension fails even though its first three dimensions match the
                // three-page form.
                t.linkPivotLocations = Array::zeros({3, 2, 3, 2});
            },
            MSG("Link pivot locations array has wrong size.")),

        // 12-14 accelerometers
        both(
            "accel locations 2 x 0 pass", [](TableParams& t) { t.accelLocations = Array::empty(2, 0); }, PASS),
        both(
            "accel locations 2 x 1",
            [](TableParams& t) {
                // With zero columns the row count is not checked (2 x 0 passes), but one column
                // makes an accelerometer, and then its location needs 3 rows.
                t.accelLocations = Array::zeros({2, 1});
            },
            MSG("Accel locations array has wrong size.")),
        both(
            "24 accelerometers pass",
            [](TableParams& t) {
                // Twenty-four accelerometers is the limit. Locations and orientations have the
                // same column count, as the orientation check requires.
                t.accelLocations = blocktest::accelColumns(24, 0.5);
                t.accelOrientations = blocktest::accelColumns(24, 1.0);
            },
            PASS),
        both(
            "25 accelerometers fail",
            [](TableParams& t) {
                // Twenty-five columns exceed the accelerometer limit.
                t.accelLocations = blocktest::accelColumns(25, 0.5);
                t.accelOrientations = blocktest::accelColumns(25, 1.0);
            },
            MSG("Max number of accelerometers exceeded.")),
        both(
            "accel orientations missing", [](TableParams& t) { t.accelLocations = blocktest::accelColumns(2, 0.5); },
            MSG("Accel orientation array has wrong size.")),
        both(
            "accel orientations one column short",
            [](TableParams& t) {
                // Orientations must have one column per location column: here there are 2
                // locations but only 1 orientation.
                t.accelLocations = blocktest::accelColumns(2, 0.5);
                t.accelOrientations = blocktest::accelColumns(1, 1.0);
            },
            MSG("Accel orientation array has wrong size.")),
        both(
            "accel orientations not looked at without accelerometers",
            [](TableParams& t) {
                // The minimal table has no accelerometers, so an orientation array of any shape is
                // not checked.
                t.accelOrientations = Array::zeros({5, 7});
            },
            PASS),

        // 15-16 coordinate system
        both(
            "coordinate system empty", [](TableParams& t) { t.coordinateSystem = Array(); },
            MSG("Coordinate system offset/rotation array is empty.")),
        both(
            "coordinate system 5 values",
            [](TableParams& t) {
                // The coordinate system takes six values, as in the single-strut table elsewhere;
                // five fail.
                t.coordinateSystem = Array::zeros({1, 5});
            },
            MSG("Coordinate system offset/rotation array has wrong size.")),

        // 17-18 displacement limits: Jackpos only, Posjack has no such parameter
        {"displacement limits empty", [](TableParams& t) { t.maxActuatorDispl = Array(); },
         MSG("Max actuator displ array is empty."), PASS},
        {"displacement limits vector of n + 1",
         [](TableParams& t) {
             // Jackpos reads a plain limit vector with n elements, so 3 elements fail for n = 2.
             // Posjack has no such parameter and passes.
             t.maxActuatorDispl = Array::zeros({1, 3});
         },
         MSG("Max actuator displ array has wrong size."), PASS},
        {"displacement limits (n + 1) x 2",
         [](TableParams& t) {
             // Two columns are read as the max/min pair form, which needs n rows; 3 rows fail with
             // the max/min message.
             t.maxActuatorDispl = Array::zeros({3, 2});
         },
         MSG("Max/min actuator displ array has wrong size."), PASS},
        both(
            "displacement limits n x 2 pass",
            [](TableParams& t) {
                // n x 2 is the valid max/min pair form.
                t.maxActuatorDispl = Array::zeros({2, 2});
            },
            PASS),
        both(
            "displacement limits n x 1 pass",
            [](TableParams& t) {
                // An n x 1 column is accepted as the plain vector form.
                t.maxActuatorDispl = Array::zeros({2, 1});
            },
            PASS),

        // 19-20 force limits
        both(
            "force limits empty with force sensors",
            [](TableParams& t) {
                // Two force sensors (n = 2) make the force limits required, so an empty array gets
                // the "is empty" message.
                t.numForceSensors = Array::scalar(2);
                // When force sensors are present, an empty array gives the "empty" message. This
                // case has none, so an empty array instead fails the size check with the max/min
                // message.
                t.maxActuatorForce = Array();
            },
            MSG("Max actuator force array is empty.")),
        both(
            "force limits empty without force sensors", [](TableParams& t) { t.maxActuatorForce = Array(); },
            MSG("Max/min actuator force array has wrong size.")),
        both(
            "force limits vector of n - 1", [](TableParams& t) { t.maxActuatorForce = Array::scalar(100); },
            MSG("Max actuator force array has wrong size.")),
        both(
            "force limits n x 3",
            [](TableParams& t) {
                // Three columns fit neither the plain vector form nor the max/min pair form.
                t.maxActuatorForce = Array::zeros({2, 3});
            },
            MSG("Max/min actuator force array has wrong size.")),
        both(
            "force limits n x 2 pass",
            [](TableParams& t) {
                // n x 2 is the valid max/min pair form for force limits.
                t.maxActuatorForce = Array::zeros({2, 2});
            },
            PASS),

        // 21-22 units
        both(
            "units empty", [](TableParams& t) { t.canonicalUnits = Array(); }, MSG("Canonical units array is empty.")),
        both(
            "units 7 values",
            [](TableParams& t) {
                // The units take eight values, as in the single-strut table; seven fail.
                t.canonicalUnits = Array::zeros({1, 7});
            },
            MSG("Canonical units array has wrong size.")),
        both(
            "units as 4 x 2 pass",
            [](TableParams& t) {
                // A 4 x 2 array holds eight elements and passes, so only the element count matters
                // here, not the shape.
                t.canonicalUnits = Array::zeros({4, 2});
            },
            PASS),

        // The code checks after check 22
        both(
            "type code 0",
            [](TableParams& t) {
                // Type codes run from 1 to 5, so 0 is out of range.
                t.actuatorTypes = Array::rowVector({1, 0});
            },
            MSG("Actuator type code out of range.")),
        both(
            "type code 0.5 truncates to 0",
            [](TableParams& t) {
                // 0.5 truncates to 0, which is out of range.
                t.actuatorTypes = Array::rowVector({0.5, 1});
            },
            MSG("Actuator type code out of range.")),
        both(
            "type code 6",
            [](TableParams& t) {
                // 6 is above the largest type code.
                t.actuatorTypes = Array::rowVector({1, 6});
            },
            MSG("Actuator type code out of range.")),
        both(
            "type code 5.9 truncates to 5",
            [](TableParams& t) {
                // 5.9 truncates to 5, a bell crank.
                t.actuatorTypes = Array::rowVector({5.9, 1});
                // A bell crank needs three pages of link pivots, so they are given here to let the
                // table pass the later link-pivot check.
                t.linkPivotLocations = Array::zeros({3, 2, 3});
            },
            PASS),

        // Actuators that take their points from the link pivots
        both(
            "slider without link pivots",
            [](TableParams& t) {
                // Type 2 takes its points from the link pivots, which the minimal table does not
                // have.
                t.actuatorTypes = Array::rowVector({2, 1});
            },
            MSG("Actuator types 2 to 5 need link pivot locations.")),
        both(
            "table-plane actuator without link pivots",
            [](TableParams& t) {
                // Type 3 also takes its points from the link pivots, so it fails without them.
                t.actuatorTypes = Array::rowVector({1, 3});
            },
            MSG("Actuator types 2 to 5 need link pivot locations.")),
        both(
            "fixed-plane actuator 4.5 without link pivots",
            [](TableParams& t) {
                // 4.5 truncates to 4, which falls within the types that need link pivots.
                t.actuatorTypes = Array::rowVector({4.5, 1});
            },
            MSG("Actuator types 2 to 5 need link pivot locations.")),
        both(
            "bell crank without link pivots",
            [](TableParams& t) {
                // Type 5, a bell crank, with no link pivots fails the general link-pivot check
                // before the page-count check.
                t.actuatorTypes = Array::rowVector({1, 5});
            },
            MSG("Actuator types 2 to 5 need link pivot locations.")),
        both(
            "bell crank with one page",
            [](TableParams& t) {
                // A bell crank with link pivots present but only one page fails on the page count.
                t.actuatorTypes = Array::rowVector({1, 5});
                t.linkPivotLocations = Array::zeros({3, 2});
            },
            MSG("Bell crank actuators (type 5) need three pages of link pivot locations.")),
        both(
            "slider with one page passes",
            [](TableParams& t) {
                // Types 2 and 4 are satisfied by a single page of link pivots.
                t.actuatorTypes = Array::rowVector({2, 4});
                // One 3 x n page of link pivots.
                t.linkPivotLocations = Array::zeros({3, 2});
            },
            PASS),
        both(
            "struts need no link pivots",
            [](TableParams& t) {
                // 1.9 truncates to 1, a strut, and struts need no link pivots.
                t.actuatorTypes = Array::rowVector({1.9, 1});
            },
            PASS),
        both(
            "type code NaN",
            [](TableParams& t) {
                // NaN does not convert to any type code.
                t.actuatorTypes = Array::rowVector({NaN, 1});
            },
            MSG("Actuator type code out of range.")),
        both(
            "type code infinite",
            [](TableParams& t) {
                // Infinity does not convert to any type code.
                t.actuatorTypes = Array::rowVector({1, Inf});
            },
            MSG("Actuator type code out of range.")),
        both(
            "DOF code 7", [](TableParams& t) { t.degreesOfFreedom = Array::scalar(7); },
            MSG("Degree-of-freedom code out of range.")),
        both(
            "DOF code 0.9 truncates to 0", [](TableParams& t) { t.degreesOfFreedom = Array::scalar(0.9); },
            MSG("Degree-of-freedom code out of range.")),
        both(
            "DOF code 6.9 truncates to 6", [](TableParams& t) { t.degreesOfFreedom = Array::scalar(6.9); }, PASS),
        both(
            "DOF code NaN", [](TableParams& t) { t.degreesOfFreedom = Array::scalar(NaN); },
            MSG("Degree-of-freedom code out of range.")),
        both(
            "DOF listed twice",
            [](TableParams& t) {
                // Code 3 appears twice.
                t.degreesOfFreedom = Array::rowVector({3, 1, 3});
            },
            MSG("Degrees-of-freedom array lists a DOF twice.")),
        both(
            "DOF listed twice after truncation",
            [](TableParams& t) {
                // 3.5 truncates to 3, so the duplicate is found after conversion.
                t.degreesOfFreedom = Array::rowVector({3, 3.5});
            },
            MSG("Degrees-of-freedom array lists a DOF twice.")),
        both(
            "rotation before a translation",
            [](TableParams& t) {
                // The rotation 6 comes before the translation 3.
                t.degreesOfFreedom = Array::rowVector({1, 6, 3});
            },
            MSG("Degrees-of-freedom array must list translations before rotations.")),
        both(
            "translations in any order, then rotations",
            [](TableParams& t) {
                // Translations may come in any order among themselves, and so may rotations, as
                // long as all translations come first.
                t.degreesOfFreedom = Array::rowVector({3, 1, 6, 4});
            },
            PASS),
        {"forward iterations -1", [](TableParams& t) { t.forwardIterations = Array::scalar(-1); },
         MSG("Forward iterations must not be negative."), PASS},
        {"forward iterations NaN", [](TableParams& t) { t.forwardIterations = Array::scalar(NaN); },
         MSG("Forward iterations must not be negative."), PASS},
        {"forward iterations -0.5 truncates to 0", [](TableParams& t) { t.forwardIterations = Array::scalar(-0.5); },
         PASS, PASS},
        {"forward iterations 1000 pass", [](TableParams& t) { t.forwardIterations = Array::scalar(1000); }, PASS, PASS},
        {"forward iterations 1000.9 truncate to 1000",
         [](TableParams& t) { t.forwardIterations = Array::scalar(1000.9); }, PASS, PASS},
        {"forward iterations 1001", [](TableParams& t) { t.forwardIterations = Array::scalar(1001); },
         MSG("Forward iterations exceed the maximum of 1000."), PASS},
        {"forward iterations 2e9", [](TableParams& t) { t.forwardIterations = Array::scalar(2e9); },
         MSG("Forward iterations exceed the maximum of 1000."), PASS},
        {"forward iterations 1e300", [](TableParams& t) { t.forwardIterations = Array::scalar(1e300); },
         MSG("Forward iterations exceed the maximum of 1000."), PASS},
        {"forward iterations infinite", [](TableParams& t) { t.forwardIterations = Array::scalar(Inf); },
         MSG("Forward iterations exceed the maximum of 1000."), PASS},
        both(
            "mode values far out of range need no check",
            [](TableParams& t) {
                // The update mode and rate type are not checked at all here, so even extreme
                // values pass.
                t.jacobianUpdateMode = Array::scalar(1e300);
                // A NaN rate type passes for the same reason.
                t.rateType = Array::scalar(NaN);
            },
            PASS),

        // Only the first failure is reported
        both(
            "empty DOFs and empty units report the DOFs",
            [](TableParams& t) {
                // The DOF check comes before the units check, so only the DOF message is reported.
                t.degreesOfFreedom = Array();
                t.canonicalUnits = Array();
            },
            MSG("Degrees-of-freedom array is empty.")),
        both(
            "bad type code and bad units report the units",
            [](TableParams& t) {
                // The type-code check runs after check 22, so the units message is reported even
                // though the bad type code belongs to an earlier parameter.
                t.actuatorTypes = Array::rowVector({0, 1});
                // Seven units fail check 22, which comes before the type-code check.
                t.canonicalUnits = Array::zeros({1, 7});
            },
            MSG("Canonical units array has wrong size.")),
        {"bad displacement limits before bad force limits",
         [](TableParams& t) {
             // Jackpos reports the empty displacement limits, which come before the force limits.
             t.maxActuatorDispl = Array();
             // Posjack has no displacement limits, so it reports this one-value force vector,
             // which is wrong for n = 2.
             t.maxActuatorForce = Array::scalar(1);
         },
         MSG("Max actuator displ array is empty."), MSG("Max actuator force array has wrong size.")},
        both(
            "improper velocity sensors before empty head pivots",
            [](TableParams& t) {
                // Three velocity sensors is wrong for n = 2, and this sensor-count check comes
                // before the head-pivot check.
                t.numVelocitySensors = Array::scalar(3);
                // The empty head pivots are never reached.
                t.headPivotLocations = Array();
            },
            MSG("Improper number of velocity sensors.")),
    };
}

// Maps null to text, so EXPECT_EQ compares string contents rather than pointer values and a
// failure prints a readable message.
std::string describe(const char* message) { return message == nullptr ? "(passes)" : message; }

// Each case is checked in both blocks, against each block's own expectation.
TEST(BlockValidation, EveryCheckInBothBlocks)
{
    for (const Case& c : cases()) {
        // A fresh table for each case, so no change carries over into the next case.
        TableParams table = blocktest::minimalTable();
        c.change(table);
        EXPECT_EQ(describe(validate(table, BlockKind::Jackpos)), describe(c.jackpos)) << "Jackpos: " << c.name;
        EXPECT_EQ(describe(validate(table, BlockKind::Posjack)), describe(c.posjack)) << "Posjack: " << c.name;
    }
}

TEST(BlockValidation, HexapodTablePasses)
{
    // The full hexapod table must pass in both blocks.
    EXPECT_EQ(validate(blocktest::hexapodTable(), BlockKind::Jackpos), nullptr);
    EXPECT_EQ(validate(blocktest::hexapodTable(), BlockKind::Posjack), nullptr);
}

// The blocks' check reports through the error status and leaves it alone
// when everything passes.
TEST(BlockValidation, CheckSetsTheErrorStatusOnlyOnFailure)
{
    // Builds the Posjack list from the minimal table, which passes.
    TableParams table = blocktest::minimalTable();
    std::vector<Array> list = table.list(BlockKind::Posjack);
    platform::SimulationStructure sim;
    sim.bindParameters(list);
    // A status set beforehand shows whether a passing check clears or overwrites it.
    ssSetErrorStatus(sim.get(), "earlier");
    reportBlockParameterError(sim.get(), BlockKind::Posjack);
    // The check passed, so the earlier status must still be there.
    EXPECT_STREQ(ssGetErrorStatus(sim.get()), "earlier");

    // An empty coordinate system fails check 15.
    table.coordinateSystem = Array();
    // The list is rebuilt and bound again, so the structure sees the changed table.
    list = table.list(BlockKind::Posjack);
    sim.bindParameters(list);
    // The status is cleared first, so the message found afterwards can only have come from the
    // check.
    ssSetErrorStatus(sim.get(), nullptr);
    reportBlockParameterError(sim.get(), BlockKind::Posjack);
    // The reported text is the same full message that blockParameterError returns.
    EXPECT_STREQ(ssGetErrorStatus(sim.get()), MSG("Coordinate system offset/rotation array is empty."));
}

TEST(BlockValidation, ParameterPositions)
{
    // Jackpos has two parameters more than Posjack: the displacement limits and the forward
    // iterations.
    EXPECT_EQ(blockParamCount(BlockKind::Jackpos), 17);
    EXPECT_EQ(blockParamCount(BlockKind::Posjack), 15);
    // The force limits sit one position later in Jackpos, because the displacement limits come
    // before them only in that block.
    EXPECT_EQ(blockParamIndex(BlockKind::Jackpos, BlockParam::maxActuatorForce), 11);
    EXPECT_EQ(blockParamIndex(BlockKind::Posjack, BlockParam::maxActuatorForce), 10);
    // The rate type is the last of Posjack's 15 parameters.
    EXPECT_EQ(blockParamIndex(BlockKind::Posjack, BlockParam::rateType), 14);
    // The forward iterations are the last of Jackpos's 17 parameters.
    EXPECT_EQ(blockParamIndex(BlockKind::Jackpos, BlockParam::forwardIterations), 16);
    // -1 marks a parameter the block does not have.
    EXPECT_EQ(blockParamIndex(BlockKind::Posjack, BlockParam::maxActuatorDispl), -1);
    EXPECT_EQ(blockParamIndex(BlockKind::Posjack, BlockParam::forwardIterations), -1);
}

}  // namespace
