// Every kind of bad file, through the program: one line on standard error
// naming the file and the place, exit status 2, nothing on standard output.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "sfhost_runner.h"

namespace {

using nlohmann::json;
using namespace sfhost_test;  // runSfhost, ScratchDir, the files, the plug-in paths

// Builds the CSV header for Posjack's four 6-wide input ports: an optional t, then u0_0 through
// u3_5 joined by commas. That gives 25 columns with time and 24 without, and the empty check keeps
// a leading comma off when t is absent.
std::string header(bool withTime)
{
    std::string h = withTime ? "t" : "";
    for (int k = 0; k < 4; ++k)
        for (int e = 0; e < 6; ++e) h += (h.empty() ? "" : ",") + ("u" + std::to_string(k) + "_" + std::to_string(e));
    return h;
}

// One data row with the given number of zero cells, such as "0,0,0" for 3; a count below 1 still
// yields a single cell.
std::string zeroRow(int cells)
{
    std::string r = "0";
    for (int i = 1; i < cells; ++i) r += ",0";
    return r;
}

// One bad file run through sfhost run over Posjack, where either the parameter file or the CSV
// carries the fault.
struct BadFileCase {
    const char* name;
    const char* params;    // nullptr: the example file
    std::string csv;       // empty: no --input, --steps 1
    const char* expected;  // stderr after "<file>: "
    bool paramsAtFault;    // which file the message names
};

// Lets googletest show a failing case by its name rather than by the raw bytes of the struct.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadFile, OneLineWithFileAndPlaceAndStatus2)
{
    const BadFileCase& c = GetParam();
    ScratchDir dir(c.name);
    // Cases without their own parameter text use the hexapod example's posjack.json, so only the
    // CSV can be at fault.
    const std::string params = c.params ? (dir / "p.json").string() : kPosjackParams;
    if (c.params) writeFile(params, c.params);
    std::vector<std::string> args{"run", kPosjack, params};
    // The input path is built even when no CSV is written, because the expected message names it
    // whenever the CSV is at fault.
    const std::string input = (dir / "in.csv").string();
    // Without a CSV the block still runs one step on zeros, so the parameter file is loaded and
    // checked all the same.
    if (c.csv.empty()) {
        args.insert(args.end(), {"--steps", "1"});
    } else {
        writeFile(input, c.csv);
        args.insert(args.end(), {"--input", input});
    }
    // Outputs go to a file, so any text on standard output would break the last expectation.
    const std::string out = (dir / "out.csv").string();
    args.insert(args.end(), {"--output", out});
    const auto r = runSfhost(args, dir);
    EXPECT_EQ(r.status, 2);
    // The whole of standard error must match: path, colon and space, message, and exactly one
    // newline.
    EXPECT_EQ(r.err, (c.paramsAtFault ? params : input) + ": " + c.expected + "\n");
    EXPECT_EQ(r.out, "");
}

const std::string kGoodHeader = header(true);

// Worked examples of three cases. wrong_column_count cuts the timed header at its last comma,
// leaving 23 input columns. In wrong_column_name each "u0_k," is 5 characters, so substr(29) of
// the untimed header starts at the comma before u1_0, and the sixth input column becomes u0_6,
// column 7 counting t. In non_numeric_cell, zeroRow(22) without its first character adds 21 ",0"
// cells to the 4 before it, 25 in all, with abc in column 4.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, BadFile,
    ::testing::Values(
        BadFileCase{"malformed_json", "{\n  \"actuatorTypes\": [1, 1,\n}", "",
                    "line 3, column 1: not valid JSON: syntax error while parsing value - unexpected '}'; "
                    "expected '[', '{', or a literal",
                    true},
        BadFileCase{"wrong_type", R"({"actuatorTypes": "six"})", "",
                    "$.actuatorTypes: expected a number, a list or a sized value, found a string", true},
        BadFileCase{"wrong_type_inside", R"([[1, true]])", "", "$[0][1]: expected a number, found a boolean", true},
        BadFileCase{"top_level_number", "17", "",
                    "$: expected an object of named parameters or a list of values, found a number", true},
        BadFileCase{"missing_parameter", R"({"actuatorTypes": 1})", "",
                    "$: missing parameter \"numVelocitySensors\" for Posjack", true},
        BadFileCase{"unknown_parameter", R"({"actuatorType": 1})", "",
                    "$.actuatorType: unknown parameter \"actuatorType\" for Posjack", true},
        BadFileCase{"ragged_rows", nullptr, kGoodHeader + "\n" + zeroRow(25) + "\n" + zeroRow(24) + "\n",
                    "line 3: has 24 cells, the header has 25", false},
        BadFileCase{"wrong_column_count", nullptr, header(true).substr(0, header(true).rfind(',')) + "\n",
                    "line 1: has 23 input columns after t, expected 24 (u0_0 .. u3_5)", false},
        BadFileCase{"wrong_column_name", nullptr, "t,u0_0,u0_1,u0_2,u0_3,u0_4,u0_6" + header(false).substr(29) + "\n",
                    "line 1, column 7: column \"u0_6\", expected \"u0_5\"", false},
        BadFileCase{"non_numeric_cell", nullptr,
                    kGoodHeader + "\n" + zeroRow(25) + "\n0.001,0,0,abc" + zeroRow(22).substr(1) + "\n",
                    "line 3, column 4: not a number: \"abc\"", false},
        BadFileCase{"empty_input", nullptr, "\n", "line 1: no header row (the file is empty)", false}));

// A missing path is named with the system's error text in parentheses, whether it is the parameter
// file, the CSV or the file given to ranges.
TEST(BadFileMissing, MissingFilesAreNamed)
{
    ScratchDir dir("missing");
    const std::string nowhere = (dir / "nowhere.json").string();
    auto r = runSfhost({"run", kPosjack, nowhere, "--steps", "1"}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, nowhere + ": cannot read the file (No such file or directory)\n");

    const std::string noCsv = (dir / "nowhere.csv").string();
    r = runSfhost({"run", kPosjack, kPosjackParams, "--input", noCsv}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, noCsv + ": cannot read the file (No such file or directory)\n");

    r = runSfhost({"ranges", nowhere}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, nowhere + ": cannot read the file (No such file or directory)\n");

    // A plug-in that is not there, or is not a plug-in: the loader's message names it.
    const std::string noPlugin = (dir / "Nothing.mexa64").string();
    r = runSfhost({"info", noPlugin, kPosjackParams}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(noPlugin, 0) == 0 || r.err.find(noPlugin) != std::string::npos, true) << r.err;
    // Exactly one line: the first newline is also the last character.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;

    // A parameter file given where the plug-in belongs does not load, and its path must appear in
    // the message.
    r = runSfhost({"info", kPosjackParams, kPosjackParams}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(kPosjackParams), std::string::npos) << r.err;

    const std::string unwritable = (dir / "no-such-dir" / "out.csv").string();
    r = runSfhost({"run", kPosjack, kPosjackParams, "--steps", "1", "--output", unwritable}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, unwritable + ": cannot write the file (No such file or directory)\n");
}

}  // namespace
