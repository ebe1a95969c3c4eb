// The signal-file door and the CSV reader: separators and quoting as
// spreadsheet programs write them, messages that point at the right line,
// MAT inputs handed out in the order of the signals, and sinks that write
// every row and leave no file behind when a run fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/csv.h"
#include "io/errors.h"
#include "io/mat_files.h"
#include "io/signals.h"
#include "scratch_dir.h"
#include "test_mat_support.h"

namespace {

namespace fs = std::filesystem;

// One spelling of the same table: a label shown for the case, the CSV text, the column names
// expected and the values expected.
struct ReadCase {
    const char* name;
    std::string text;
    std::vector<std::string> columns;
    std::vector<double> values;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CsvDialect : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvDialect, ReadsTheSameTable)
{
    const ReadCase& c = GetParam();
    const io::SignalTable t = io::parseSignals(c.text, "s.csv");
    EXPECT_EQ(t.columns, c.columns);
    // values is flat and row by row: in the kTwo cases, {0, 1.5, 0.25, -2000} is the row (0, 1.5)
    // followed by (0.25, -2000).
    EXPECT_EQ(t.values, c.values);
}

const std::vector<std::string> kTwo{"t", "u0_0"};

// With semicolons as separators, "1,5" is read as 1.5, and points are still accepted. CRLF line
// ends are read like LF. A quoted header may have a space after the separator. A doubled quote
// inside quotes stands for one quote, and blank or whitespace-only lines at the end are skipped.
INSTANTIATE_TEST_SUITE_P(
    Dialects, CsvDialect,
    ::testing::Values(
        ReadCase{"commas", "t,u0_0\n0,1.5\n0.25,-2e3\n", kTwo, {0, 1.5, 0.25, -2000}},
        ReadCase{"semicolons with decimal commas", "t;u0_0\n0;1,5\n0,25;-2e3\n", kTwo, {0, 1.5, 0.25, -2000}},
        ReadCase{"semicolons with decimal points", "t;u0_0\r\n0;1.5\r\n0.25;-2e3\r\n", kTwo, {0, 1.5, 0.25, -2000}},
        ReadCase{"quoted header and cells",
                 "\xEF\xBB\xBF\"t\", \"u0_0\"\n\"0\",1.5\n0.25,\"-2e3\"\n",
                 kTwo,
                 {0, 1.5, 0.25, -2000}},
        ReadCase{"quoted decimal commas", "\"t\";\"u0_0\"\n\"0\";\"1,5\"\n", kTwo, {0, 1.5}},
        ReadCase{"a doubled quote in a name", "\"a\"\"b\",c\n1,2\n", {"a\"b", "c"}, {1, 2}},
        ReadCase{"trailing blank lines", "t,u0_0\n0,1\n\n  \n", kTwo, {0, 1}}));

struct BadCase {
    const char* name;
    std::string text;
    const char* place;
    const char* problem;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class CsvFault : public ::testing::TestWithParam<BadCase> {};

// Both the place and the problem must match exactly.
TEST_P(CsvFault, NamesTheLineAndTheProblem)
{
    const BadCase& c = GetParam();
    try {
        io::parseSignals(c.text, "s.csv");
        FAIL() << "accepted";
    } catch (const io::InputError& e) {
        EXPECT_EQ(e.place(), c.place);
        EXPECT_EQ(e.problem(), c.problem);
    }
}

// A row with the wrong number of cells is placed by line alone, while a fault inside a field also
// names its column. In a comma file "0,1,5" splits into three cells. A blank line followed by data
// counts as a row of one cell, because only trailing blank lines are skipped.
INSTANTIATE_TEST_SUITE_P(
    Faults, CsvFault,
    ::testing::Values(
        BadCase{"a tab-separated header", "t\tu0_0\n0\t1\n", "line 1, column 1",
                "column name \"t\\tu0_0\" holds a semicolon or a tab: columns are separated by commas, or by "
                "semicolons throughout"},
        BadCase{"an open quote", "\"t,u0_0\n", "line 1, column 1", "a quoted field has no closing quote"},
        BadCase{"text after a quote", "\"t\"x,u0_0\n", "line 1, column 1", "text after the closing quote of a field"},
        BadCase{"a decimal comma in a comma file", "t,u0_0\n0,1,5\n", "line 2", "has 3 cells, the header has 2"},
        BadCase{"a blank line before data", "t,u0_0\n0,1\n\n1,2\n", "line 3", "has 1 cell, the header has 2"},
        BadCase{"a control character in a cell", "t,u0_0\n0,1\x01\n", "line 2, column 2", "not a number: \"1\\x01\""}));

// parseNumber reports success and writes the result to v. A decimal comma is accepted only when
// the third argument is true, and a text that mixes a comma and a point is refused even then.
TEST(CsvNumbers, DecimalCommaOnlyWhenAsked)
{
    double v = 0;
    EXPECT_FALSE(io::parseNumber("1,5", v));
    EXPECT_TRUE(io::parseNumber("1,5", v, true));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(io::parseNumber("1,5.0", v, true));
}

// A chain's MAT input: the file holds Blk_u1 before u0 (and t last); the
// source hands out t, u0, Blk.u1 in the order of the signals.
TEST(SignalDoor, MatSourceFollowsTheOrderOfTheSignals)
{
    Scratch dir("io-signals");
    const std::string path = dir / "in.mat";
    mat_test::writeRaw(path, [](mat_t* mat) {
        mat_test::putDouble(mat, "Blk_u1", {2, 1}, {7, 8});
        mat_test::putDouble(mat, "u0", {2, 2}, {1, 2, 3, 4});
        mat_test::putDouble(mat, "t", {2, 1}, {0, 0.5});
    });
    // A signal name with a dot is read from the variable with an underscore in its place (Blk.u1
    // from Blk_u1). Each row is t followed by the signals in the order given, so the width is 1 +
    // 2 + 1 = 4, whatever the order of variables in the file.
    auto source = io::openRowSource(path, {{"u0", 2}, {"Blk.u1", 1}}, "First", 1);
    ASSERT_TRUE(source->hasTime());
    ASSERT_EQ(source->width(), 4u);
    std::vector<double> row(4);
    ASSERT_TRUE(source->next(row.data()));
    // Row 0 is t[0] = 0, then row 0 of the column-major 2x2 u0 (1 and 3), then Blk_u1[0] = 7. next
    // returns false once both rows are used.
    EXPECT_EQ(row, (std::vector<double>{0, 1, 3, 7}));
    ASSERT_TRUE(source->next(row.data()));
    EXPECT_EQ(row, (std::vector<double>{0.5, 2, 4, 8}));
    EXPECT_FALSE(source->next(row.data()));

    try {
        io::openRowSource(path, {{"u0", 2}, {"Blk.u1", 1}, {"Blk.u2", 3}}, "First", 1);
        ADD_FAILURE() << "no Blk_u2 in the file";
    } catch (const io::InputError& e) {
        EXPECT_EQ(e.place(), "variable Blk_u2");
        // The problem text names the signal, the variable it is read from and its width of 3.
        EXPECT_EQ(e.problem(), "missing (First cannot feed Blk.u2, which is read from Blk_u2, steps x 3)");
    }
}

// More rows than one batch of the writer thread, in both formats, read back
// exactly; a sink dropped unfinished removes its file.
TEST(SignalDoor, SinksWriteEveryRowAndRemoveUnfinishedFiles)
{
    Scratch dir("io-signals");
    const std::size_t rows = 5000;
    // Each cell gets its own value: for example, r = 10, c = 2 gives 1.0 - 6.0 = -5.0.
    auto value = [](std::size_t r, std::size_t c) {
        return 0.1 * static_cast<double>(r) - 3.0 * static_cast<double>(c);
    };
    for (const char* name : {"out.csv", "out.mat"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        {
            // Signals t (width 1) and y0 (width 2) make a row of three doubles.
            auto sink = io::openRowSink(path, {{"t", 1}, {"y0", 2}});
            for (std::size_t r = 0; r < rows; ++r) {
                const double row[3] = {value(r, 0), value(r, 1), value(r, 2)};
                sink->write(row);
            }
            // finish is called before the sink goes out of scope, so the file is kept.
            sink->finish();
        }
        if (io::isMatFile(path)) {
            const auto y0 = mat_test::readRaw(path, "y0");
            // MAT stores y0 as rows x 2 in column-major order, so column 1 starts at data[rows].
            ASSERT_EQ(y0.dims, (std::vector<std::size_t>{rows, 2}));
            for (std::size_t r = 0; r < rows; ++r) {
                EXPECT_EQ(y0.data[r], value(r, 1));
                EXPECT_EQ(y0.data[rows + r], value(r, 2));
            }
        } else {
            const io::SignalTable t = io::readSignalFile(path);
            // In CSV each element of y0 gets its own column, named with the element index. The
            // values must read back exactly equal.
            ASSERT_EQ(t.columns, (std::vector<std::string>{"t", "y0_0", "y0_1"}));
            ASSERT_EQ(t.rows(), rows);
            for (std::size_t r = 0; r < rows; ++r)
                for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(t.at(r, c), value(r, c));
        }
        const std::string dropped = dir / (std::string("dropped-") + name);
        {
            auto sink = io::openRowSink(dropped, {{"y0", 1}});
            const double row[1] = {1};
            sink->write(row);
            // The file exists as soon as the sink is open. Dropping the sink without finish must
            // remove it.
            EXPECT_TRUE(fs::exists(dropped));
        }
        EXPECT_FALSE(fs::exists(dropped));
    }
}

}  // namespace
