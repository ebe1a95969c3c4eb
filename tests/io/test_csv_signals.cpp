// Signal files: exact round trip of doubles, and the place of every fault.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "io/csv.h"
#include "io/errors.h"

namespace {

using io::InputError;

// The expected strings are the shortest text that reads back to the same double. 0.1 + 0.2 needs
// seventeen digits because the sum is not the double nearest 0.3, -0.0 keeps its sign, and 1e-5 is
// written with a two-digit exponent.
TEST(NumberFormat, ShortestFormsOfKnownValues)
{
    EXPECT_EQ(io::formatNumber(0.1), "0.1");
    EXPECT_EQ(io::formatNumber(1.0), "1");
    EXPECT_EQ(io::formatNumber(-0.0), "-0");
    EXPECT_EQ(io::formatNumber(1e-5), "1e-05");
    EXPECT_EQ(io::formatNumber(0.1 + 0.2), "0.30000000000000004");
}

TEST(NumberFormat, EveryDoubleReadsBackBitForBit)
{
    const double lim = std::numeric_limits<double>::max();
    // The fixed values are the edges of the format: zero of both signs, the smallest subnormal,
    // the smallest normal, the largest finite value of both signs, both infinities and the double
    // just above 1.
    std::vector<double> values{0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               lim,
                               -lim,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::nextafter(1.0, 2.0)};
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        // Random 64-bit patterns read as doubles reach every exponent range. NaN patterns are left
        // out here because NaN is checked only for being NaN below, not for its bits.
        double d = std::bit_cast<double>(rng());
        if (!std::isnan(d)) values.push_back(d);
    }
    for (double v : values) {
        double back = 0.0;
        const std::string s = io::formatNumber(v);
        ASSERT_TRUE(io::parseNumber(s, back)) << s;
        // Comparing bit patterns rather than values tells -0 from 0, which == would take as equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << s;
    }
    double nan = 0.0;
    ASSERT_TRUE(io::parseNumber(io::formatNumber(std::nan("")), nan));
    EXPECT_TRUE(std::isnan(nan));
}

TEST(SignalFile, TableRoundTripsThroughText)
{
    io::SignalTable t;
    t.columns = {"t", "u0_0", "u0_1"};
    // Two rows of three columns: 1/3 needs every digit, -2e-300 is a tiny normal and 5e-324 is the
    // smallest subnormal.
    t.values = {0.0, 1.0 / 3.0, -2e-300, 0.001, 1e300, 5e-324};
    std::ostringstream out;
    io::writeSignals(out, t);
    // Fourteen characters are the header line, its newline and the first value 0.0 written as "0"
    // with its comma.
    EXPECT_EQ(out.str().substr(0, 14), "t,u0_0,u0_1\n0,");
    const auto back = io::parseSignals(out.str(), "x.csv");
    EXPECT_EQ(back.columns, t.columns);
    ASSERT_EQ(back.values.size(), t.values.size());
    for (std::size_t i = 0; i < t.values.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back.values[i]), std::bit_cast<std::uint64_t>(t.values[i]));
}

TEST(SignalFile, AcceptsCrLfBomSpacesPlusSignAndTrailingBlankLines)
{
    // The text starts with a byte order mark and has CRLF line ends, spaces around cells, a
    // leading plus and blank lines at the end; none of these may reach a column name or a number.
    const auto t = io::parseSignals("\xEF\xBB\xBFt, u0_0\r\n0, +1.5\r\n0.001 ,-2\r\n\r\n\n", "x.csv");
    ASSERT_EQ(t.columns, (std::vector<std::string>{"t", "u0_0"}));
    ASSERT_EQ(t.rows(), 2u);
    // at takes (row, column), so (0, 1) is the "+1.5" cell.
    EXPECT_EQ(t.at(0, 1), 1.5);
    EXPECT_EQ(t.at(1, 0), 0.001);
    EXPECT_EQ(t.at(1, 1), -2.0);
}

// A header with no data lines is a table of zero rows; fully empty text is refused instead (first
// BadCsv case).
TEST(SignalFile, HeaderOnlyIsZeroRows) { EXPECT_EQ(io::parseSignals("u0_0,u0_1\n", "x.csv").rows(), 0u); }

struct BadCsvCase {
    const char* text;
    const char* place;
    const char* problem;
};

// Lets gtest name a failing parameter by its place and problem rather than by its raw bytes.
void PrintTo(const BadCsvCase& c, std::ostream* os) { *os << c.place << ": " << c.problem; }

class BadCsv : public ::testing::TestWithParam<BadCsvCase> {};

TEST_P(BadCsv, NamesLineAndColumn)
{
    const BadCsvCase& c = GetParam();
    try {
        io::parseSignals(c.text, "in.csv");
        FAIL() << "accepted " << c.text;
    } catch (const InputError& e) {
        EXPECT_EQ(e.file(), "in.csv");
        EXPECT_EQ(e.place(), c.place) << e.what();
        // The expected problem is matched as a substring, so a case can pin only the start of the
        // message.
        EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(AllFaults, BadCsv,
                         ::testing::Values(BadCsvCase{"", "line 1", "empty"},
                                           BadCsvCase{"a,,b\n", "line 1, column 2", "empty column name"},
                                           BadCsvCase{"a,b\n1,2\n3\n", "line 3", "has 1 cell, the header has 2"},
                                           BadCsvCase{"a,b\n1,2,3\n", "line 2", "has 3 cells, the header has 2"},
                                           BadCsvCase{"a,b\n1,2\n3,x4\n", "line 3, column 2", "not a number: \"x4\""},
                                           BadCsvCase{"a,b\n1,\n", "line 2, column 2", "empty cell"},
                                           BadCsvCase{"a,b\n1,2\n\n3,4\n", "line 3", "has 1 cell,"},
                                           BadCsvCase{"a\n1e400\n", "line 2, column 1", "not a number"},
                                           BadCsvCase{"a\n0x10\n", "line 2, column 1", "not a number"},
                                           BadCsvCase{"a\n1.5.2\n", "line 2, column 1", "not a number"}));

TEST(SignalColumns, OptionalTimeThenExactNamesInOrder)
{
    const std::vector<std::string> expected{"u0_0", "u1_0"};
    // With the same expected names, a leading t column gives true and its absence gives false.
    EXPECT_TRUE(io::checkSignalColumns(io::parseSignals("t,u0_0,u1_0\n", "x"), expected, "x"));
    EXPECT_FALSE(io::checkSignalColumns(io::parseSignals("u0_0,u1_0\n", "x"), expected, "x"));
    try {
        // Swapped names are refused at the first cell that differs: column 2, the one after t.
        io::checkSignalColumns(io::parseSignals("t,u1_0,u0_0\n", "x.csv"), expected, "x.csv");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.place(), "line 1, column 2");
    }
    try {
        // Too few input columns is a fault of the header as a whole, so only the line is named.
        io::checkSignalColumns(io::parseSignals("u0_0\n", "x.csv"), expected, "x.csv");
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.place(), "line 1");
        EXPECT_NE(e.problem().find("has 1 input column, expected 2"), std::string::npos) << e.what();
    }
}

}  // namespace
