// The parameter-file door: JSON and MAT files open into the same arrays in
// dialog order, the block is recognised from the file, repeated keys are
// refused, and a wrong-sized parameter is described with what it needs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/errors.h"
#include "io/json_params.h"
#include "io/mat_files.h"
#include "io/parameters.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The HEXAPOD_DIR macro must name a directory that holds jackpos.json and posjack.json.
const std::string kHexapod = HEXAPOD_DIR;

// Binary mode writes the text byte for byte with no newline translation. The temporary stream is
// flushed and closed at the end of the statement, before the file is read.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each block's JSON file is read, written out as MAT and read back. The two parameter lists must
// compare equal, and the block must be recognised from either file.
TEST(ParameterDoor, JsonAndMatGiveTheSameArraysAndTheSameBlock)
{
    Scratch dir("io-params");
    for (BlockKind kind : {BlockKind::Jackpos, BlockKind::Posjack}) {
        const std::string name(blockName(kind));
        const std::string jsonPath = kHexapod + (kind == BlockKind::Jackpos ? "/jackpos.json" : "/posjack.json");
        const auto fromJson = io::readParameterFile(jsonPath, kind);
        ASSERT_EQ(fromJson.size(), static_cast<std::size_t>(blockParamCount(kind)));
        const std::string matPath = dir / (name + ".MAT");  // the extension in any case
        io::writeMatParameterFile(matPath, name, fromJson);
        EXPECT_EQ(io::readParameterFile(matPath, kind), fromJson) << name;
        EXPECT_EQ(io::parameterFileBlock(jsonPath), kind) << name;
        EXPECT_EQ(io::parameterFileBlock(matPath), kind) << name;
    }
}

// openParameterFile does not check the count and keys list-form entries by JSON path.
// readParameterFile checks the count against the block and reports both numbers.
TEST(ParameterDoor, ListFormKeysAreJsonPathsAndTheCountIsChecked)
{
    Scratch dir("io-params");
    writeText(dir / "list.json", "[[1, 1, 1], 0]");
    const io::ParameterFile file = io::openParameterFile(dir / "list.json", "Posjack");
    EXPECT_EQ(file.keys, (std::vector<std::string>{"$[0]", "$[1]"}));
    try {
        io::readParameterFile(dir / "list.json", BlockKind::Posjack);
        ADD_FAILURE() << "a list of two read as Posjack's 15";
    } catch (const io::InputError& e) {
        EXPECT_EQ(e.problem(), "2 parameters given, Posjack has 15");
    }
}

// Duplicate keys are refused while the text is parsed. The place is the path of the repeated key
// where the test expects one, and the second case expects an empty place.
TEST(ParameterDoor, RepeatedKeysAreRefusedNamingTheKey)
{
    struct Case {
        const char* text;
        const char* place;
        const char* problem;
    };
    for (const Case& c :
         {Case{R"({"rateType": 1, "numForceSensors": 0, "rateType": 2})", "$.rateType",
               "the key \"rateType\" is given twice"},
          Case{R"({"v": {"size": [1, 1], "data": [1], "size": [1, 1]}})", "", "the key \"size\" is given twice"}}) {
        try {
            io::parseJsonText(c.text, "p.json");
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const io::InputError& e) {
            EXPECT_EQ(e.place(), c.place) << c.text;
            EXPECT_EQ(e.problem(), c.problem) << c.text;
        }
    }
    // The same key in two objects is no repetition.
    EXPECT_NO_THROW(
        io::parseJsonText(R"({"a": {"size": [1, 1], "data": [1]}, "b": {"size": [1, 1], "data": [2]}})", "p.json"));
}

// One size check: a parameter, the JSON value put in its place, and the exact message expected, or
// nullptr when the value must pass.
struct SizeCase {
    const char* parameter;
    json value;
    const char* expected;  // nullptr: the sizes fit
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.parameter; }

class SizeProblem : public ::testing::TestWithParam<SizeCase> {};

// The hexapod's Jackpos file (6 actuators, 6 accelerometers) with one value
// replaced.
TEST_P(SizeProblem, NamesTheSizeGivenAndTheSizeExpected)
{
    const SizeCase& c = GetParam();
    // Each case starts from the hexapod's Jackpos file and changes one parameter. The dialog-order
    // names are then passed as keys, so the message names the parameter.
    json doc = json::parse(std::ifstream(kHexapod + "/jackpos.json"));
    doc[c.parameter] = c.value;
    const auto values = io::parametersFromJson(doc, "j.json", "Jackpos");
    std::vector<std::string> keys;
    for (std::string_view name : blockParamNames(BlockKind::Jackpos)) keys.emplace_back(name);
    const auto problem = io::parameterSizeProblem(BlockKind::Jackpos, values, keys);
    if (c.expected) {
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(*problem, c.expected);
    } else {
        // Google Test streams the message only when the expectation fails, which is only when a
        // problem is present.
        EXPECT_FALSE(problem.has_value()) << *problem;
    }
}

// The explicit "size"/"data" form states the shape directly. The data is all zeros because only
// the shape is checked.
json zeros(std::size_t rows, std::size_t cols)
{
    return json{{"size", {rows, cols}}, {"data", std::vector<double>(rows * cols)}};
}

// With 6 actuators, pivot sets must be 3x6, so the transposed 6x3 is refused. maxActuatorDispl
// takes 6 values or a 6x2 max/min table, so 6x2 passes. coordinateSystem accepts 6 values, so a
// 6x1 column passes. A 4x3 canonicalUnits holds 12 values where 8 are needed. An empty
// actuatorTypes passes the size check.
INSTANTIATE_TEST_SUITE_P(
    Parameters, SizeProblem,
    ::testing::Values(
        SizeCase{"basePivotLocations", zeros(6, 3),
                 "basePivotLocations is 6x3, expected 3x6 (3 rows, one column per actuator)"},
        SizeCase{"headPivotLocations", zeros(3, 5),
                 "headPivotLocations is 3x5, expected 3x6 (3 rows, one column per actuator)"},
        SizeCase{"linkPivotLocations", zeros(3, 7), "linkPivotLocations is 3x7, expected empty, 3x6 or 3x6x3"},
        SizeCase{"accelOrientations", zeros(3, 2),
                 "accelOrientations is 3x2, expected 3x6 (3 rows, one column per accelerometer, as accelLocations)"},
        SizeCase{"coordinateSystem", zeros(1, 5),
                 "coordinateSystem is 1x5, expected 6 values (x, y, z offset and three rotations)"},
        SizeCase{"maxActuatorDispl", zeros(6, 3),
                 "maxActuatorDispl is 6x3, expected 6 values, or 6x2 (one row per actuator: max, min)"},
        SizeCase{"canonicalUnits", zeros(4, 3), "canonicalUnits is 4x3, expected 8 values (4x2)"},
        SizeCase{"maxActuatorDispl", zeros(6, 2), nullptr}, SizeCase{"coordinateSystem", zeros(6, 1), nullptr},
        SizeCase{"actuatorTypes", json::array(), nullptr}));

TEST(ParameterDoor, OctavesTextFormatGetsAHint)
{
    Scratch dir("io-params");
    // Only Octave's text header lines are written. The reader must recognise them and give the
    // hint instead of a bare format error.
    writeText(dir / "p.mat", "# Created by Octave 8.4.0\n# name: actuatorTypes\n# type: matrix\n");
    try {
        io::readParameterFile(dir / "p.mat", BlockKind::Posjack);
        ADD_FAILURE() << "read a text file as MAT";
    } catch (const io::InputError& e) {
        EXPECT_EQ(e.problem(), "is Octave's text format, not a MAT file; save it with -v7 (save -v7 FILE.mat ...)");
    }
}

}  // namespace
