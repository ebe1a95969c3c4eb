// Every way into a Table from outside ends in a tablekin exception with a
// message that names the problem, never in a crash or a wrong answer: the
// blocks' own parameter messages, files that cannot be read, arguments of
// the wrong size, maps the table has no sensors for.
#include "tablekin/table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "blocks/common/setup_checks.h"

namespace {

// The build supplies HEXAPOD_DIR; the tests below load posjack.json and jackpos.json from it.
const std::string kHexapod = HEXAPOD_DIR;

// Builds in code a Posjack parameter set that fromParameters accepts, so each refused case changes
// one entry of a known-good set. It has numForceSensors 0 and no accelerometer entry, which
// MissingSensors relies on.
tablekin::NamedParameters hexapodParameters()
{
    // The hexapod's geometry, Posjack's parameters, in code.
    tablekin::NamedParameters p;
    p["actuatorTypes"] = tablekin::ParameterArray::row({1, 1, 1, 1, 1, 1});
    p["numVelocitySensors"] = tablekin::ParameterArray::scalar(6);
    p["numForceSensors"] = tablekin::ParameterArray::scalar(0);
    p["degreesOfFreedom"] = tablekin::ParameterArray::row({1, 2, 3, 4, 5, 6});
    // Both pivot matrices are 3 x 6, one column per actuator, to match the six actuatorTypes;
    // every third head value is 500 and every third base value is 0.
    p["headPivotLocations"] =
        tablekin::ParameterArray::matrix(3, 6,
                                         {160.697, -191.511, 500, 160.697, 191.511, 500, 85.505, 234.923, 500, -246.202,
                                          43.412, 500, -246.202, -43.412, 500, 85.505, -234.923, 500});
    p["basePivotLocations"] =
        tablekin::ParameterArray::matrix(3, 6,
                                         {393.923, -69.459, 0, 393.923, 69.459, 0, -136.808, 375.877, 0, -257.115,
                                          306.418, 0, -257.115, -306.418, 0, -136.808, -375.877, 0});
    p["coordinateSystem"] = tablekin::ParameterArray::row({0, 0, 500, 0, 0, 0});
    p["maxActuatorForce"] = tablekin::ParameterArray::row({1000, 1000, 1000, 1000, 1000, 1000});
    p["canonicalUnits"] = tablekin::ParameterArray::row({1, 1, 1, 1, 0.0174532925, 0.0174532925, 0.0174532925, 1});
    return p;
}

// One refused case: name becomes the gtest suffix, change edits the good set in place, and message
// is the exact text the ParameterError must carry.
struct ParameterCase {
    const char* name;
    std::function<void(tablekin::NamedParameters&)> change;
    const char* message;
};

class RefusedParameters : public ::testing::TestWithParam<ParameterCase> {};

// Because the set starts good, a ParameterError can only come from the single change. A missing
// throw fails here, and any other exception type escapes the catch, which gtest reports as an
// error.
TEST_P(RefusedParameters, RaiseTheBlocksOwnMessage)
{
    tablekin::NamedParameters p = hexapodParameters();
    GetParam().change(p);
    try {
        (void)tablekin::Table::fromParameters(tablekin::Block::Posjack, p);
        FAIL() << "no error";
    } catch (const tablekin::ParameterError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// The last lambda names each instance after its case, e.g.
// Cases/RefusedParameters.RaiseTheBlocksOwnMessage/dof_code_7.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedParameters,
    ::testing::Values(ParameterCase{"empty_types", [](auto& p) { p.erase("actuatorTypes"); },
                                    "(mdlCheckParameters) Actuator types array is empty."},
                      ParameterCase{"dof_code_7",
                                    [](auto& p) {
                                        p["degreesOfFreedom"] = tablekin::ParameterArray::row({1, 7});
                                    },
                                    "(mdlCheckParameters) Degree-of-freedom code out of range."},
                      ParameterCase{"dof_code_nan",
                                    [](auto& p) {
                                        // A NaN code must fail the same range check as 7, with the
                                        // same message, rather than slip past it.
                                        p["degreesOfFreedom"] = tablekin::ParameterArray::row({1, std::nan("")});
                                    },
                                    "(mdlCheckParameters) Degree-of-freedom code out of range."},
                      ParameterCase{"head_pivots_2x6",
                                    [](auto& p) {
                                        // Two rows instead of three: the value count matches the
                                        // shape, so only the size check can refuse it.
                                        p["headPivotLocations"] =
                                            tablekin::ParameterArray::matrix(2, 6, std::vector<double>(12, 1.0));
                                    },
                                    "(mdlCheckParameters) Head pivot locations array has wrong size."},
                      ParameterCase{"velocity_sensors_3",
                                    [](auto& p) { p["numVelocitySensors"] = tablekin::ParameterArray::scalar(3); },
                                    "(mdlCheckParameters) Improper number of velocity sensors."},
                      ParameterCase{"all_pivots_equal",
                                    [](auto& p) {
                                        // The chained assignment gives both pivot sets the same
                                        // all-zero 3 x 6 matrix. Every size check passes, so the
                                        // refusal must come from the geometry, with
                                        // SINGULAR_JACOBIAN_MESSAGE from setup_checks.h.
                                        p["headPivotLocations"] = p["basePivotLocations"] =
                                            tablekin::ParameterArray::matrix(3, 6, std::vector<double>(18, 0.0));
                                    },
                                    SINGULAR_JACOBIAN_MESSAGE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedParameters, NamesTheUnknownParameterAndTheBadArray)
{
    tablekin::NamedParameters p = hexapodParameters();
    // A name the block does not know is refused as a ParameterError.
    p["headPivots"] = tablekin::ParameterArray::scalar(1);
    EXPECT_THROW((void)tablekin::Table::fromParameters(tablekin::Block::Posjack, p), tablekin::ParameterError);
    p = hexapodParameters();
    // A 2 x 3 shape holding only three values, where a row of six is expected; the ShapeError must
    // name coordinateSystem.
    p["coordinateSystem"] = tablekin::ParameterArray{{2, 3}, {1, 2, 3}};
    try {
        (void)tablekin::Table::fromParameters(tablekin::Block::Posjack, p);
        FAIL() << "no error";
    } catch (const tablekin::ShapeError& error) {
        EXPECT_NE(std::string(error.what()).find("coordinateSystem"), std::string::npos) << error.what();
    }
    // The positional overload with 18 default arrays must be refused as the wrong count for
    // Jackpos.
    std::vector<tablekin::ParameterArray> tooMany(18);
    EXPECT_THROW((void)tablekin::Table::fromParameters(tablekin::Block::Jackpos, tooMany), tablekin::ParameterError);
}

TEST(UnreadableFiles, RaiseFileErrorNamingTheFile)
{
    // Four paths fail for different reasons: a missing folder, JSON cut off mid-array, text posing
    // as MAT, and a missing MAT. Each must give a FileError whose message contains the path.
    const std::string broken = ::testing::TempDir() + "tablekin_broken.json";
    std::ofstream(broken) << "{\"actuatorTypes\": [1, 1,";
    const std::string notMat = ::testing::TempDir() + "tablekin_not.mat";
    std::ofstream(notMat) << "not a MAT file";
    for (const std::string& path :
         {std::string("/nonexistent/table.json"), broken, notMat, std::string("/nonexistent/table.mat")}) {
        try {
            (void)tablekin::Table::load(path);
            // ADD_FAILURE rather than FAIL, so the loop goes on to the other paths and the files
            // are still removed.
            ADD_FAILURE() << path << ": no error";
        } catch (const tablekin::FileError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
    std::remove(broken.c_str());
    std::remove(notMat.c_str());
}

// Every map with arguments one value short, one value long, and with an
// output of the wrong size.
TEST(WrongSizes, RaiseShapeErrorForEveryArgument)
{
    const tablekin::Table t = tablekin::Table::load(kHexapod + "/jackpos.json");
    // six is one pose or one row of lengths, and twelve is two rows; the fives and sevens are each
    // one value short or long.
    const std::vector<double> six(6, 0.0), five(5, 0.0), seven(7, 0.0), twelve(12, 0.0);
    // out36 holds a 6 x 6 matrix, so the Jacobian case passes out6 and dofForces passes out36,
    // each the wrong size for its map.
    std::vector<double> out6(6), out5(5), out36(36);
    using Call = std::function<void()>;
    const std::vector<std::pair<const char*, Call>> calls = {
        {"displacements pose", [&] { t.displacements(five, out6); }},
        {"displacements out", [&] { t.displacements(six, out5); }},
        {"displacements two rows, one out", [&] { t.displacements(twelve, out6); }},
        {"pose lengths", [&] { t.pose(seven, out6); }},
        {"pose start", [&] { t.pose(six, out6, five); }},
        {"jacobian out", [&] { t.jacobian(six, out6); }},
        {"actuatorVelocities velocity", [&] { t.actuatorVelocities(six, twelve, out6); }},
        {"dofVelocities sensors", [&] { t.dofVelocities(six, five, out6); }},
        {"accelerometerSignals accel", [&] { t.accelerometerSignals(six, six, five, out6); }},
        {"dofAccelerations signals", [&] { t.dofAccelerations(six, six, seven, out6); }},
        {"actuatorForces previous", [&] { t.actuatorForces(six, six, out6, five); }},
        {"dofForces out", [&] { t.dofForces(six, six, out36); }},
        {"single displacements", [&] { (void)t.displacementsAt(seven); }},
    };
    // Each call is a by-reference lambda run inside EXPECT_THROW, so one case that does not throw
    // does not stop the rest.
    for (const auto& [what, call] : calls) EXPECT_THROW(call(), tablekin::ShapeError) << what;
}

TEST(WrongSizes, EmptyBatchesGiveEmptyResults)
{
    const tablekin::Table t = tablekin::Table::load(kHexapod + "/posjack.json");
    // Zero-length input and output form a batch of zero rows and must not throw.
    std::vector<double> none;
    EXPECT_NO_THROW(t.displacements(none, none));
    EXPECT_NO_THROW(t.pose(none, none));
}

TEST(MissingSensors, MapsWithoutTheirSensorsAreRefused)
{
    // numForceSensors 0 and no accelerometers: those maps have no matrices.
    const tablekin::Table t = tablekin::Table::fromParameters(tablekin::Block::Posjack, hexapodParameters());
    const std::vector<double> six(6, 0.0);
    std::vector<double> out(6);
    // These three need force-sensor or accelerometer matrices that this parameter set does not
    // give, so they throw ParameterError rather than ShapeError.
    EXPECT_THROW(t.actuatorForces(six, six, out), tablekin::ParameterError);
    EXPECT_THROW(t.dofForces(six, six, out), tablekin::ParameterError);
    EXPECT_THROW(t.accelerometerSignals(six, six, six, out), tablekin::ParameterError);
    // Six velocity sensors are set, so the velocity map works on the same table.
    EXPECT_NO_THROW(t.actuatorVelocities(six, six, out));
}

TEST(IterationCount, AboveTheBlocksCapIsRefused)
{
    const tablekin::Table t = tablekin::Table::load(kHexapod + "/jackpos.json");
    const std::vector<double> six(6, 0.0);
    std::vector<double> out(6);
    // MAX_FORWARD_ITERATIONS comes from setup_checks.h. One above it is refused, while 0
    // iterations with the default start is accepted.
    EXPECT_THROW(t.pose(six, out, {}, MAX_FORWARD_ITERATIONS + 1), tablekin::ParameterError);
    EXPECT_NO_THROW(t.pose(six, out, {}, 0));
}

TEST(BadSamples, NonFiniteDisplacementsKeepTheLastGoodPose)
{
    const tablekin::Table t = tablekin::Table::load(kHexapod + "/jackpos.json");
    const std::vector<double> target = {3, -2, 5, 1, 0.5, -1};
    const std::vector<double> lengths = t.displacementsAt(target);
    // Two rows: the exact lengths for target, then six NaNs; out holds one pose per row.
    std::vector<double> rows = lengths;
    rows.insert(rows.end(), 6, std::nan(""));
    std::vector<double> out(12);
    t.pose(rows, out, {}, 20);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(out[k], target[k], 1e-9);
        // The NaN row must repeat the previous pose exactly, not merely come near it.
        EXPECT_EQ(out[6 + k], out[k]);
    }
}

}  // namespace
