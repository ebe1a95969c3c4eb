// Parameter files: every value encoding and every kind of bad input, checked
// against shapes and column-major layouts worked out by hand.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "io/errors.h"
#include "io/json_params.h"

namespace {

// The dimensions and data of an array as vectors, to compare with expected ones.
inline std::vector<std::size_t> dimsOf(const platform::Array& a) { return {a.dims().begin(), a.dims().end()}; }
inline std::vector<double> dataOf(const platform::Array& a) { return {a.data().begin(), a.data().end()}; }

using io::InputError;
using ParamValue = platform::Array;

// Every message these tests expect names "p.json" and a path under "$.v", because decode passes
// those as the file and the starting place. The text must be valid JSON, since
// nlohmann::json::parse throws its own parse_error on malformed input before io::decodeValue runs.
ParamValue decode(const std::string& text) { return io::decodeValue(nlohmann::json::parse(text), "p.json", "$.v"); }

// One accepted encoding: the JSON text of a value, the dimensions it must decode to, and its
// elements in column-major order.
struct EncodingCase {
    const char* json;
    std::vector<std::size_t> dims;
    std::vector<double> data;  // column-major
};

// Google Test finds this overload by argument-dependent lookup and uses it to show a case, so a
// failing case is listed by its JSON text.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.json; }

class ValueEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Dimensions and data are compared separately, so a failure shows whether the shape or the element
// order is wrong.
TEST_P(ValueEncoding, DecodesToDimsAndColumnMajorData)
{
    const EncodingCase& c = GetParam();
    const ParamValue v = decode(c.json);
    EXPECT_EQ(dimsOf(v), c.dims) << c.json;
    EXPECT_EQ(dataOf(v), c.data) << c.json;
}

// A bare number is 1x1, a flat list is one row (1xN) and "[]" is 0x0. A list of empty lists keeps
// its row count: "[[]]" is 1x0 and three of them are 3x0. In the "size"/"data" form the data is
// taken as already column-major, and a trailing size of 1 is dropped, so [3, 2, 1] gives 3x2 while
// [1, 2, 2] stays three-dimensional. In the 2x2x2 case, 5 is v[1][0][0] and goes to index 1; 2 is
// v[0][0][1] and goes to index 4.
INSTANTIATE_TEST_SUITE_P(
    AllForms, ValueEncoding,
    ::testing::Values(EncodingCase{"2.5", {1, 1}, {2.5}}, EncodingCase{"-0", {1, 1}, {-0.0}},
                      EncodingCase{"[]", {0, 0}, {}}, EncodingCase{"[1, 2, 3]", {1, 3}, {1, 2, 3}},
                      // Rows [1 2 3; 4 5 6]: column-major walks down each column first.
                      EncodingCase{"[[1, 2, 3], [4, 5, 6]]", {2, 3}, {1, 4, 2, 5, 3, 6}},
                      EncodingCase{"[[7], [8]]", {2, 1}, {7, 8}}, EncodingCase{"[[]]", {1, 0}, {}},
                      EncodingCase{"[[], [], []]", {3, 0}, {}},
                      // v[i][j][k] is element (i,j,k) of a 2x2x2 array; index i + 2j + 4k.
                      EncodingCase{"[[[1, 2], [3, 4]], [[5, 6], [7, 8]]]", {2, 2, 2}, {1, 5, 3, 7, 2, 6, 4, 8}},
                      // A single trailing page is dropped, as MATLAB does: 2x1x1 is 2x1.
                      EncodingCase{"[[[1]], [[2]]]", {2, 1}, {1, 2}},
                      EncodingCase{"{\"size\": [2, 0], \"data\": []}", {2, 0}, {}},
                      EncodingCase{"{\"size\": [2, 3], \"data\": [1, 2, 3, 4, 5, 6]}", {2, 3}, {1, 2, 3, 4, 5, 6}},
                      EncodingCase{"{\"size\": [3, 2, 1], \"data\": [1, 2, 3, 4, 5, 6]}", {3, 2}, {1, 2, 3, 4, 5, 6}},
                      EncodingCase{"{\"size\": [1, 2, 2], \"data\": [1, 2, 3, 4]}", {1, 2, 2}, {1, 2, 3, 4}}));

// One rejected value: its JSON text, the exact path the error must report and a fragment that its
// problem text must contain.
struct BadValueCase {
    const char* json;
    const char* place;    // the JSON path the message must name
    const char* problem;  // a fragment of the message
};

void PrintTo(const BadValueCase& c, std::ostream* os) { *os << c.json; }

class BadValue : public ::testing::TestWithParam<BadValueCase> {};

// decode must throw InputError. If it returns, FAIL() ends the test. Any other exception escapes
// the catch and is reported as an unexpected exception. The place must match exactly, but the
// problem only has to contain the fragment, so the wording around it may change.
TEST_P(BadValue, NamesThePlaceAndTheProblem)
{
    const BadValueCase& c = GetParam();
    try {
        decode(c.json);
        FAIL() << "accepted " << c.json;
    } catch (const InputError& e) {
        EXPECT_EQ(e.file(), "p.json");
        EXPECT_EQ(e.place(), c.place) << e.what();
        EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
    }
}

// The error points at the deepest element that breaks the rule. In "[[1, 2], [3]]" the first row
// fixes the width at 2, so row 1 is named as "$.v[1]". In "[[[1, 2]], [[3]]]" the fault is one
// level down, at "$.v[1][0]". With four levels of lists, the third-level entry that holds a list
// is named. In the "size"/"data" form the path goes into the key ("$.v.size[1]", "$.v.data"), and
// a missing key is reported at the object itself.
INSTANTIATE_TEST_SUITE_P(
    AllFaults, BadValue,
    ::testing::Values(BadValueCase{"\"3\"", "$.v", "found a string"}, BadValueCase{"true", "$.v", "found a boolean"},
                      BadValueCase{"null", "$.v", "found null"},
                      BadValueCase{"[1, \"x\", 3]", "$.v[1]", "expected a number"},
                      BadValueCase{"[1, [2]]", "$.v[1]", "found a list"},
                      BadValueCase{"[[1, 2], [3]]", "$.v[1]", "row has 1 element, expected 2"},
                      BadValueCase{"[[1, 2], 3]", "$.v[1]", "expected a list"},
                      BadValueCase{"[[1, null]]", "$.v[0][1]", "found null"},
                      BadValueCase{"[[[1, 2]], [[3]]]", "$.v[1][0]", "has 1 element, expected 2"},
                      BadValueCase{"[[[1]], [[2], [3]]]", "$.v[1]", "has 2 elements, expected 1"},
                      BadValueCase{"[[[[1]]]]", "$.v[0][0][0]", "at most three deep"},
                      BadValueCase{"{\"size\": [2, 2], \"data\": [1, 2, 3]}", "$.v.data", "size asks for 4"},
                      BadValueCase{"{\"size\": [2], \"data\": [1, 2]}", "$.v.size", "at least two"},
                      BadValueCase{"{\"size\": [2, -1], \"data\": []}", "$.v.size[1]", "whole number"},
                      BadValueCase{"{\"size\": [1.5, 2], \"data\": [1, 2, 3]}", "$.v.size[0]", "whole number"},
                      BadValueCase{"{\"data\": []}", "$.v", "missing \"size\""},
                      BadValueCase{"{\"size\": [1, 1], \"data\": [1], \"rows\": 1}", "$.v.rows", "unknown key"}));

// A small but complete Posjack set in the named form, used by the file tests.
const char* kPosjackNamed = R"({
  "actuatorTypes": [1, 1, 1],
  "numVelocitySensors": 0,
  "numForceSensors": 3,
  "degreesOfFreedom": [3, 4, 5],
  "headPivotLocations": [[1, 0, -1], [0, 1, 0], [0, 0, 0]],
  "basePivotLocations": [[1, 0, -1], [0, 1, 0], [-1, -1, -1]],
  "linkPivotLocations": [],
  "accelLocations": {"size": [3, 0], "data": []},
  "accelOrientations": [],
  "coordinateSystem": [0, 0, 0, 0, 0, 0],
  "maxActuatorForce": [100, 100, 100],
  "canonicalUnits": [1, 1, 1, 1, 1, 1, 1, 1],
  "verticalAccelOffset": [],
  "jacobianUpdateMode": 1,
  "rateType": 1
})";

// nlohmann::json stores object keys in sorted order, so the order of the result can only come from
// Posjack's dialog list, not from the order of keys in the text.
TEST(ParameterFile, NamedFormLoadsInDialogOrderWhateverTheKeyOrder)
{
    const auto doc = nlohmann::json::parse(kPosjackNamed);
    const auto params = io::parametersFromJson(doc, "p.json", "Posjack");
    // Posjack takes 15 parameters, the same count dialogParameterNames reports.
    ASSERT_EQ(params.size(), 15u);
    EXPECT_EQ(dataOf(params[0]), (std::vector<double>{1, 1, 1}));
    // degreesOfFreedom is dialog index 3, headPivotLocations index 4 (3x3,
    // column j holds actuator j: (1,0,0), (0,1,0), (-1,0,0)).
    EXPECT_EQ(dataOf(params[3]), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(dimsOf(params[4]), (std::vector<std::size_t>{3, 3}));
    EXPECT_EQ(dataOf(params[4]), (std::vector<double>{1, 0, 0, 0, 1, 0, -1, 0, 0}));
    // accelLocations, index 7, comes from the explicit form and keeps its 3x0 shape instead of
    // collapsing to 0x0.
    EXPECT_EQ(dimsOf(params[7]), (std::vector<std::size_t>{3, 0}));
    EXPECT_EQ(dataOf(params[10]), (std::vector<double>{100, 100, 100}));  // maxActuatorForce
    EXPECT_EQ(dataOf(params[14]), (std::vector<double>{1}));              // rateType last
}

// The list form is mapped by position with no check of the count: three values are accepted where
// Jackpos has 17. The [1, 1] entry gives a 1x2 row and [] gives 0x0.
TEST(ParameterFile, ArrayFormIsPassedAsGivenEvenWithAWrongCount)
{
    const auto doc = nlohmann::json::parse("[[1, 1], 0, []]");
    const auto params = io::parametersFromJson(doc, "p.json", "Jackpos");
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(dimsOf(params[0]), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(dimsOf(params[2]), (std::vector<std::size_t>{0, 0}));
}

// An unknown key is reported at its own path. A missing one has no path of its own, so it is
// reported at the root "$" and named in the problem text.
TEST(ParameterFile, NamedFormRefusesUnknownAndMissingKeys)
{
    auto doc = nlohmann::json::parse(kPosjackNamed);
    doc["forwardIterations"] = 3;  // a Jackpos parameter: unknown to Posjack
    try {
        io::parametersFromJson(doc, "p.json", "Posjack");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.place(), "$.forwardIterations");
        EXPECT_NE(e.problem().find("unknown parameter"), std::string::npos);
    }
    // For Jackpos the same file lacks maxActuatorDispl.
    try {
        io::parametersFromJson(doc, "p.json", "Jackpos");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.place(), "$");
        EXPECT_NE(e.problem().find("missing parameter \"maxActuatorDispl\""), std::string::npos) << e.what();
    }
}

// The named form needs the block's dialog list to map keys to positions, and "Gain" has none (an
// unknown name gives an empty list), so the call must throw.
TEST(ParameterFile, NamedFormNeedsAKnownBlock)
{
    const auto doc = nlohmann::json::parse(kPosjackNamed);
    EXPECT_THROW(io::parametersFromJson(doc, "p.json", "Gain"), InputError);
}

// The path goes through the parameter's key and then the list indices, row 1 and element 2, down
// to the string that replaced a number.
TEST(ParameterFile, WrongTypeInANamedParameterNamesItsPath)
{
    auto doc = nlohmann::json::parse(kPosjackNamed);
    doc["headPivotLocations"][1][2] = "zero";
    try {
        io::parametersFromJson(doc, "p.json", "Posjack");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.place(), "$.headPivotLocations[1][2]");
    }
}

TEST(ParameterFile, MalformedJsonGivesLineAndColumn)
{
    // The stray comma sits on line 3; the parser stops at the closing brace
    // after it, column 1 of line 4.
    const std::string text = "{\n  \"a\": 1,\n  \"b\": 2,\n}\n";
    try {
        io::parseJsonText(text, "bad.json");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.file(), "bad.json");
        EXPECT_EQ(e.place(), "line 4, column 1");
        // what() must start with "file: place: not valid JSON: ", and rfind with position 0 tests
        // for that prefix. The parser's own detail follows and is not checked.
        EXPECT_EQ(std::string(e.what()).rfind("bad.json: line 4, column 1: not valid JSON: ", 0), 0u) << e.what();
    }
}

// A file that cannot be read is named with the system's reason.
TEST(ParameterFile, UnreadableFileNamesTheSystemsReason)
{
    try {
        // A file that cannot be opened raises io::FileError rather than InputError. The reason in
        // parentheses is the system's message for a missing path.
        io::readJsonFile("/nonexistent/params.json");
        FAIL();
    } catch (const io::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "/nonexistent/params.json: cannot read the file (No such file or directory)");
    }
}

// The named form is told apart by its keys: adding maxActuatorDispl turns the Posjack set into
// Jackpos. The list form is told apart by its length: 17 means Jackpos, 15 means Posjack, and 16
// matches neither block, so it throws.
TEST(ParameterFile, DetectsTheBlockFromKeysOrLength)
{
    EXPECT_EQ(io::detectBlockName(nlohmann::json::parse(kPosjackNamed), "p"), "Posjack");
    auto jack = nlohmann::json::parse(kPosjackNamed);
    jack["maxActuatorDispl"] = 1;
    EXPECT_EQ(io::detectBlockName(jack, "p"), "Jackpos");
    EXPECT_EQ(io::detectBlockName(nlohmann::json(std::vector<int>(17, 0)), "p"), "Jackpos");
    EXPECT_EQ(io::detectBlockName(nlohmann::json(std::vector<int>(15, 0)), "p"), "Posjack");
    EXPECT_THROW(io::detectBlockName(nlohmann::json(std::vector<int>(16, 0)), "p"), InputError);
}

// These counts are the lengths that detectBlockName checks. The two lists differ at index 10, and
// a name that is not a block gives an empty list.
TEST(ParameterFile, DialogNamesHaveTheBlocksCounts)
{
    EXPECT_EQ(io::dialogParameterNames("Jackpos").size(), 17u);
    EXPECT_EQ(io::dialogParameterNames("Posjack").size(), 15u);
    EXPECT_EQ(io::dialogParameterNames("Jackpos")[10], "maxActuatorDispl");
    EXPECT_EQ(io::dialogParameterNames("Posjack")[10], "maxActuatorForce");
    EXPECT_TRUE(io::dialogParameterNames("Other").empty());
}

}  // namespace
