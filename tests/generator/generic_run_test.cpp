// Runs the built `generic` program in scratch directories and compares the
// six files it writes with hand-written expected outputs.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "scratch_dir.h"

namespace {

using namespace generator_test;

// Where the expected content of each output comes from: a scenario's own
// file where its lists change it, else the missing-list output.
std::map<std::string, fs::path> expectedOutputs(const std::string& scenario, const std::vector<std::string>& ownFiles)
{
    std::map<std::string, fs::path> expected;
    for (const char* file : kOutputs) {
        expected[file] = fixture("missing/expected") / file;
    }
    for (const std::string& file : ownFiles) {
        expected[file] = fixture(scenario + "/expected") / file;
    }
    return expected;
}

void copyInputs(const std::string& inputDir, const ScratchDir& dir)
{
    if (inputDir.empty()) {
        return;
    }
    for (const auto& entry : fs::directory_iterator(fixture(inputDir))) {
        fs::copy_file(entry.path(), dir / entry.path().filename().string());
    }
}

void expectOutputs(const ScratchDir& dir, const std::map<std::string, fs::path>& expected)
{
    for (const auto& [file, source] : expected) {
        ASSERT_TRUE(fs::exists(source)) << source;
        EXPECT_EQ(readFile(dir / file), readFile(source)) << file;
    }
}

struct GoldenCase {
    const char* name;
    const char* inputDir;  // empty: no lists at all
    const char* expectedScenario;
    std::vector<std::string> ownFiles;  // outputs the scenario's lists change
    std::string errors = "";            // what generic prints on standard error
};

// The warning for an output with cut lines: how many, and the first one's
// line number in that output.
std::string cutWarning(const std::string& file, int lines, int first)
{
    return "generic: warning: " + file + ": " + std::to_string(lines) + " line" + (lines > 1 ? "s" : "") +
           " cut at 127 characters to fit the line buffer, the first at line " + std::to_string(first) +
           "; a name in it is cut short and the file may not compile\n";
}

// The generic_list and class_list fixtures: their expected outputs hold
// exactly these lines of 127 characters (129 in the makefile, whose cut
// object line is continued with " \\").
const std::string kGenericListWarnings = cutWarning("generic.h", 2, 17) + cutWarning("generic.c", 6, 16);
const std::map<std::string, std::string> kClassListWarningOf{{"configsim.c", cutWarning("configsim.c", 3, 21)},
                                                             {"configsup.c", cutWarning("configsup.c", 3, 21)},
                                                             {"configdsp.c", cutWarning("configdsp.c", 4, 15)},
                                                             {"makefile", cutWarning("makefile", 1, 50)}};
const std::string kClassListWarnings = kClassListWarningOf.at("configsim.c") + kClassListWarningOf.at("configsup.c") +
                                       kClassListWarningOf.at("configdsp.c") + kClassListWarningOf.at("makefile");

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class GoldenOutputs : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutputs, MatchExpectedFiles)
{
    const GoldenCase& c = GetParam();
    ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    copyInputs(c.inputDir, dir);

    const RunResult run = runGeneric(dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, c.errors);
    expectOutputs(dir, expectedOutputs(c.expectedScenario, c.ownFiles));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, GoldenOutputs,
    ::testing::Values(
        // Only the fixed lines (and the heap line's empty pieces).
        GoldenCase{"NoLists", "", "missing", {}},
        // Lines that are all comments or empty give the same files.
        GoldenCase{"OnlyComments", "comments_only/input", "missing", {}},
        // Line ends LF, CR LF, CR CR LF and none; 127- and 130-character
        // names; blanks at either end; selectors past 9.
        GoldenCase{
            "GenericList", "generic_list/input", "generic_list", {"generic.h", "generic.c"}, kGenericListWarnings},
        // Every marker, first heap sizes only, "#" and "%" interleaved, a
        // 126-character name cut in every line that holds it, a long comment
        // whose second piece is a record.
        GoldenCase{"ClassList",
                   "class_list/input",
                   "class_list",
                   {"configsim.c", "configsup.c", "configdsp.c", "makefile"},
                   kClassListWarnings}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// Sets or clears the immutable attribute; false where the file system or
// the privileges do not allow it.
bool setImmutable(const fs::path& path, bool on)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

// Clears the attribute again before the scratch directory is removed.
struct ImmutableGuard {
    std::vector<fs::path> files;
    ~ImmutableGuard()
    {
        for (const fs::path& file : files) {
            setImmutable(file, false);
        }
    }
};

// A list checked out read-only must read like any other. Root may open even
// a 0444 file for update, so the lists are also made immutable where the
// file system allows it: then only a read-only open succeeds.
void runOnReadOnlyLists(bool immutable)
{
    ScratchDir dir;
    ImmutableGuard guard;
    const std::pair<std::string, std::string> lists[] = {{"generic.dat", "generic_list/input"},
                                                         {"classes.dat", "class_list/input"}};
    for (const auto& [list, inputDir] : lists) {
        fs::copy_file(fixture(inputDir) / list, dir / list);
        ASSERT_EQ(chmod((dir / list).c_str(), 0444), 0);
        if (immutable) {
            if (!setImmutable(dir / list, true)) {
                GTEST_SKIP() << "the immutable attribute cannot be set here";
            }
            guard.files.push_back(dir / list);
            const int fd = open((dir / list).c_str(), O_RDWR);
            EXPECT_LT(fd, 0) << "an immutable list opened for update";
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    const RunResult run = runGeneric(dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, kGenericListWarnings + kClassListWarnings);
    auto expected = expectedOutputs("class_list", {"configsim.c", "configsup.c", "configdsp.c", "makefile"});
    expected["generic.h"] = fixture("generic_list/expected/generic.h");
    expected["generic.c"] = fixture("generic_list/expected/generic.c");
    expectOutputs(dir, expected);
    for (const auto& [list, inputDir] : lists) {
        EXPECT_EQ(readFile(dir / list), readFile(fixture(inputDir) / list)) << list;
    }
}

TEST(ReadOnlyLists, Mode0444ReadsNormally) { runOnReadOnlyLists(false); }

TEST(ReadOnlyLists, ImmutableListReadsNormally) { runOnReadOnlyLists(true); }

// Lists that exist but fail on every read (directories) end each scan as the
// end of the file would, and read as empty.
TEST(UnreadableLists, ReadErrorReadsAsEmpty)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "generic.dat").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "classes.dat").c_str(), 0755), 0);
    const RunResult run = runGeneric(dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    expectOutputs(dir, expectedOutputs("missing", {}));
}

// A UTF-8 byte-order mark, as some editors put at the start of a file, is
// not part of the first line: with it the lists give the same files as
// without. The first line is a name in generic.dat and a record in
// classes.dat, so a mark read as text would change both.
TEST(ByteOrderMark, SkippedAtTheStartOfEitherList)
{
    const std::string generic = "print\ndraw\n";
    const std::string classes = "@Plotter\n#Filter\n^0x40000\n";
    const std::string mark = "\xEF\xBB\xBF";
    ScratchDir plain, marked;
    writeFile(plain / "generic.dat", generic);
    writeFile(plain / "classes.dat", classes);
    writeFile(marked / "generic.dat", mark + generic);
    writeFile(marked / "classes.dat", mark + classes);
    const RunResult plainRun = runGeneric(plain.path());
    const RunResult markedRun = runGeneric(marked.path());
    ASSERT_EQ(plainRun.status, 0);
    ASSERT_EQ(markedRun.status, 0);
    EXPECT_EQ(markedRun.errors, "");
    for (const char* file : kOutputs) {
        EXPECT_EQ(readFile(marked / file), readFile(plain / file)) << file;
    }
    EXPECT_NE(readFile(marked / "generic.h").find("\nexternGeneric( print ) ;\n"), std::string::npos);
    EXPECT_NE(readFile(marked / "configsup.c").find("add(uplink, \"Plotter\", Plotter) ;"), std::string::npos);
}

// Only a whole mark is skipped: a first line that merely starts with the
// mark's first byte keeps it.
TEST(ByteOrderMark, PartOfAMarkStaysText)
{
    ScratchDir dir;
    writeFile(dir / "generic.dat", "\xEF\xBBname\n");
    ASSERT_EQ(runGeneric(dir.path()).status, 0);
    EXPECT_NE(readFile(dir / "generic.h").find("externGeneric( \xEF\xBBname ) ;"), std::string::npos);
}

// A name that just fits the list's line buffer no longer fits the generated
// line around it: the line is cut, and generic warns once per file, naming
// the first cut line, with the exit status unchanged.
TEST(CutLines, WarnedPerFileWithTheFirstLine)
{
    ScratchDir dir;
    writeFile(dir / "generic.dat", "short\n" + std::string(120, 'n') + "\n");
    const RunResult run = runGeneric(dir.path());
    EXPECT_EQ(run.status, 0);
    // generic.h: the fixed head takes 9 lines, "short" line 10, the long name
    // line 11. generic.c: the name table's entry (4 characters around the
    // name) still fits; the selector line and the stub's head do not, after
    // 15 lines of head and table and 7 of the stub of "short".
    EXPECT_EQ(run.errors, cutWarning("generic.h", 1, 11) + cutWarning("generic.c", 2, 23));
    const std::string header = readFile(dir / "generic.h");
    EXPECT_NE(header.find("externGeneric( " + std::string(112, 'n') + "\n"), std::string::npos);
}

struct BlockedCase {
    const char* name;
    std::vector<std::string> directories;  // outputs replaced by a directory (cannot be created)
    std::vector<std::string> full;         // outputs linked to /dev/full (writes fail)
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class UnwritableOutputs : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(UnwritableOutputs, ReportedAndOthersWritten)
{
    const BlockedCase& c = GetParam();
    ScratchDir dir;
    copyInputs("class_list/input", dir);
    for (const std::string& file : c.directories) {
        ASSERT_EQ(mkdir((dir / file).c_str(), 0755), 0);
    }
    for (const std::string& file : c.full) {
        ASSERT_EQ(symlink("/dev/full", (dir / file).c_str()), 0);
    }

    const RunResult run = runGeneric(dir.path());
    EXPECT_EQ(run.status, 1);

    // The cut-line warnings of the files that were written, then one line
    // per failed file, each in the order the passes run.
    std::string messages;
    for (const char* file : kOutputs) {
        const bool blocked = std::count(c.directories.begin(), c.directories.end(), file) +
                                 std::count(c.full.begin(), c.full.end(), file) >
                             0;
        if (!blocked && kClassListWarningOf.count(file)) {
            messages += kClassListWarningOf.at(file);
        }
    }
    for (const char* file : kOutputs) {
        for (const std::string& blocked : c.directories) {
            if (blocked == file) {
                messages += "generic: cannot write " + blocked + ": " + std::strerror(EISDIR) + "\n";
            }
        }
        for (const std::string& blocked : c.full) {
            if (blocked == file) {
                messages += "generic: cannot write " + blocked + ": " + std::strerror(ENOSPC) + "\n";
            }
        }
    }
    EXPECT_EQ(run.errors, messages);

    auto expected = expectedOutputs("class_list", {"configsim.c", "configsup.c", "configdsp.c", "makefile"});
    for (const std::string& file : c.directories) {
        EXPECT_TRUE(fs::is_directory(dir / file)) << file;
        expected.erase(file);
    }
    for (const std::string& file : c.full) {
        EXPECT_TRUE(fs::is_symlink(dir / file)) << file;
        expected.erase(file);
    }
    expectOutputs(dir, expected);
}

INSTANTIATE_TEST_SUITE_P(Outputs, UnwritableOutputs,
                         ::testing::Values(BlockedCase{"MakefileIsDirectory", {"makefile"}, {}},
                                           BlockedCase{"SupervisorConfigOnFullDevice", {}, {"configsup.c"}},
                                           BlockedCase{"HeaderAndDspConfigBlocked", {"generic.h"}, {"configdsp.c"}}),
                         [](const ::testing::TestParamInfo<BlockedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
