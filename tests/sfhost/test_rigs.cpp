// sfhost on real rigs, end to end through the built program: tables without
// velocity sensors in a chain, spreadsheet CSV, messages that say what to
// fix, warnings on limits and non-finite values, two blocks of one name, and
// memory that does not grow with the number of rows.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "io/csv.h"
#include "sfhost_runner.h"
#include "test_mat_support.h"

namespace {

using nlohmann::json;
using namespace sfhost_test;

json loadJson(const std::string& path) { return json::parse(readFile(path)); }

// A smooth motion of the hexapod in all six DOFs: Posjack's pose, velocity,
// acceleration and force commands, with t.
struct Motion {
    std::vector<std::string> columns;
    std::vector<std::vector<double>> rows;
};

Motion hexapodMotion(std::size_t steps)
{
    Motion m;
    m.columns.push_back("t");
    for (int k = 0; k < 4; ++k)
        for (int e = 0; e < 6; ++e) m.columns.push_back("u" + std::to_string(k) + "_" + std::to_string(e));
    const double amplitude[6] = {20, 15, 10, 3, 2.5, 4};  // mm, and the file's rotational unit
    for (std::size_t s = 0; s < steps; ++s) {
        const double t = 0.001 * static_cast<double>(s);
        std::vector<double> row{t};
        for (int k = 0; k < 4; ++k)
            for (int e = 0; e < 6; ++e) {
                const double w = 2.0 + e;
                const double a = amplitude[e];
                const double v[4] = {a * std::sin(w * t), a * w * std::cos(w * t), -a * w * w * std::sin(w * t),
                                     100.0 * std::cos(w * t)};
                row.push_back(v[k]);
            }
        m.rows.push_back(row);
    }
    return m;
}

std::string toCsv(const std::vector<std::string>& columns, const std::vector<std::vector<double>>& rows)
{
    std::string text;
    for (std::size_t c = 0; c < columns.size(); ++c) text += (c ? "," : "") + columns[c];
    text += '\n';
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) text += (c ? "," : "") + io::formatNumber(row[c]);
        text += '\n';
    }
    return text;
}

std::size_t column(const io::SignalTable& table, const std::string& name)
{
    const auto it = std::find(table.columns.begin(), table.columns.end(), name);
    EXPECT_NE(it, table.columns.end()) << name;
    return static_cast<std::size_t>(it - table.columns.begin());
}

// The hexapod's files with numVelocitySensors 0.
void writeNoVelocitySensorTables(const ScratchDir& dir)
{
    for (const auto& [from, to] : {std::pair{kPosjackParams, "p.json"}, std::pair{kJackposParams, "j.json"}}) {
        json p = loadJson(from);
        p["numVelocitySensors"] = 0;
        writeFile(dir / to, p.dump());
    }
}

// Without velocity sensors Jackpos's input 1 is the table's three rotational
// rates, which Posjack's six actuator velocities cannot feed: the chain reads
// them from the input file's Jackpos.u1_<j> columns and recovers the pose.
TEST(SfhostRigs, ChainWithoutVelocitySensorsRecoversThePose)
{
    ScratchDir dir("novel");
    writeNoVelocitySensorTables(dir);
    Motion m = hexapodMotion(40);
    for (int j = 0; j < 3; ++j) m.columns.push_back("Jackpos.u1_" + std::to_string(j));
    for (auto& row : m.rows) row.insert(row.end(), {row[10], row[11], row[12]});  // the commanded rates
    writeFile(dir / "in.csv", toCsv(m.columns, m.rows));

    const auto r = runSfhost({"chain", "Posjack", (dir / "p.json").string(), "Jackpos", (dir / "j.json").string(),
                              "--input", (dir / "in.csv").string(), "--output", (dir / "out.csv").string()},
                             dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const io::SignalTable out = io::readSignalFile(dir / "out.csv");
    ASSERT_EQ(out.rows(), m.rows.size());
    for (int e = 0; e < 6; ++e) {
        const std::size_t c = column(out, "Jackpos.y0_" + std::to_string(e));
        double scale = 0.0;
        for (const auto& row : m.rows) scale = std::max(scale, std::abs(row[1 + e]));
        for (std::size_t s = 0; s < out.rows(); ++s)
            EXPECT_NEAR(out.at(s, c), m.rows[s][1 + e], 1e-6 * scale) << "DOF " << e << " step " << s;
    }

    // Without those columns, the message names them.
    Motion plain = hexapodMotion(3);
    writeFile(dir / "plain.csv", toCsv(plain.columns, plain.rows));
    const auto missing = runSfhost({"chain", "Posjack", (dir / "p.json").string(), "Jackpos", (dir / "j.json").string(),
                                    "--input", (dir / "plain.csv").string()},
                                   dir);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, (dir / "plain.csv").string() +
                               ": line 1: missing the columns Jackpos.u1_0 .. Jackpos.u1_2 (an input the first "
                               "block cannot feed)\n");
}

// The same rates as a MAT input: variable Jackpos_u1 beside u0 .. u3.
TEST(SfhostRigs, ChainWithoutVelocitySensorsReadsMatVariables)
{
    ScratchDir dir("novel-mat");
    writeNoVelocitySensorTables(dir);
    const Motion m = hexapodMotion(10);
    const std::size_t steps = m.rows.size();
    auto port = [&](std::size_t first, std::size_t width) {
        std::vector<double> data;
        for (std::size_t e = 0; e < width; ++e)
            for (const auto& row : m.rows) data.push_back(row[first + e]);
        return data;
    };
    mat_test::writeRaw((dir / "in.mat").string(), [&](mat_t* mat) {
        for (int k = 0; k < 4; ++k)
            mat_test::putDouble(mat, ("u" + std::to_string(k)).c_str(), {steps, 6}, port(1 + 6 * k, 6));
        mat_test::putDouble(mat, "Jackpos_u1", {steps, 3}, port(10, 3));
    });
    const auto r = runSfhost({"chain", "Posjack", (dir / "p.json").string(), "Jackpos", (dir / "j.json").string(),
                              "--input", (dir / "in.mat").string(), "--output", (dir / "out.mat").string()},
                             dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto pose = mat_test::readRaw((dir / "out.mat").string(), "Jackpos_y0");
    ASSERT_EQ(pose.dims, (std::vector<std::size_t>{steps, 6}));
    const std::vector<double> commanded = port(1, 6);
    for (std::size_t i = 0; i < commanded.size(); ++i) EXPECT_NEAR(pose.data[i], commanded[i], 1e-5) << i;
}

// A spreadsheet's semicolon file with decimal commas, and a file with quoted
// fields, give the very same output as the plain file.
TEST(SfhostRigs, SpreadsheetCsvGivesTheSameOutputs)
{
    ScratchDir dir("spreadsheet");
    const Motion m = hexapodMotion(5);
    const std::string plain = toCsv(m.columns, m.rows);
    std::string semicolon = plain;
    std::replace(semicolon.begin(), semicolon.end(), ',', ';');
    std::replace(semicolon.begin(), semicolon.end(), '.', ',');
    std::string quoted;
    for (std::size_t c = 0; c < m.columns.size(); ++c) quoted += (c ? ",\"" : "\"") + m.columns[c] + "\"";
    quoted += "\r\n" + plain.substr(plain.find('\n') + 1);
    std::string quotedSemicolon;  // quoted decimal-comma cells too, "1,5"
    for (std::size_t c = 0; c < m.columns.size(); ++c) quotedSemicolon += (c ? ";" : "") + m.columns[c];
    quotedSemicolon += '\n';
    for (const auto& row : m.rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::string cell = io::formatNumber(row[c]);
            std::replace(cell.begin(), cell.end(), '.', ',');
            quotedSemicolon += (c ? ";\"" : "\"") + cell + "\"";
        }
        quotedSemicolon += '\n';
    }

    std::string expected;
    for (const auto& [name, text] : {std::pair{"plain.csv", plain}, std::pair{"semicolon.csv", semicolon},
                                     std::pair{"quoted.csv", quoted}, std::pair{"both.csv", quotedSemicolon}}) {
        writeFile(dir / name, text);
        const auto r = runSfhost({"run", "Posjack", kPosjackParams, "--input", (dir / name).string()}, dir);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        if (expected.empty()) expected = r.out;
        EXPECT_EQ(r.out, expected) << name;
        EXPECT_EQ(r.out.find(';'), std::string::npos) << name;  // outputs stay comma-separated
    }
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 6);
}

struct MessageCase {
    const char* name;
    std::string file;                    // the input file's text ("" for none)
    std::vector<std::string> extraArgs;  // after run Posjack PARAMS
    int status;
    std::string message;  // with DIR for the scratch folder
};

// Each message says what to fix, with its exit status.
TEST(SfhostRigs, MessagesSayWhatToFix)
{
    ScratchDir dir("messages");
    const std::string d = dir.path().string();
    std::filesystem::create_directories(dir / "folder.csv");
    writeFile(dir / "octave.mat", "# Created by Octave 8.4.0, Mon Jan 01 00:00:00 2024 UTC <user@host>\n# name: u0\n");
    json twice = loadJson(kPosjackParams);
    std::string twiceText = twice.dump();
    twiceText.insert(1, "\"rateType\": 1, ");
    writeFile(dir / "twice.json", twiceText);
    const Motion m = hexapodMotion(2);
    std::string crHeader = toCsv(m.columns, m.rows);
    crHeader.insert(crHeader.find('\n'), "\r\r");  // a stray CR ends the last name
    std::string tabHeader = "t\tu0_0\tu0_1\n0\t1\t2\n";

    const std::vector<MessageCase> cases{
        {"directory input",
         "",
         {"--input", d + "/folder.csv"},
         2,
         d + "/folder.csv: cannot read the file (Is a directory)"},
        {"missing input",
         "",
         {"--input", d + "/none.csv"},
         2,
         d + "/none.csv: cannot read the file (No such file or directory)"},
        {"directory output",
         "",
         {"--steps", "1", "--output", d + "/folder.csv"},
         2,
         d + "/folder.csv: cannot write the file (Is a directory)"},
        {"Octave text",
         "",
         {"--input", d + "/octave.mat"},
         2,
         d + "/octave.mat: is Octave's text format, not a MAT file; save it with -v7 (save -v7 FILE.mat ...)"},
        {"CR in a name", crHeader, {}, 2, d + "/in.csv: line 1, column 25: column \"u3_5\\r\", expected \"u3_5\""},
        {"tabs in the header",
         tabHeader,
         {},
         2,
         d + "/in.csv: line 1, column 1: column name \"t\\tu0_0\\tu0_1\" holds a semicolon or a tab: columns are "
             "separated by commas, or by semicolons throughout"},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"run", "Posjack", kPosjackParams};
        if (!c.file.empty()) {
            writeFile(dir / "in.csv", c.file);
            args.insert(args.end(), {"--input", d + "/in.csv"});
        }
        args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
        const auto r = runSfhost(args, dir);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "folder.csv/out.csv"));
    }

    const auto dup = runSfhost({"info", "Posjack", d + "/twice.json"}, dir);
    EXPECT_EQ(dup.status, 2);
    EXPECT_EQ(dup.err, d + "/twice.json: $.rateType: the key \"rateType\" is given twice\n");

    // A file the system refuses to open (only meaningful when not root, who
    // may read anything).
    if (::geteuid() != 0) {
        writeFile(dir / "locked.csv", toCsv(m.columns, m.rows));
        std::filesystem::permissions(dir / "locked.csv", std::filesystem::perms::none);
        const auto r = runSfhost({"run", "Posjack", kPosjackParams, "--input", d + "/locked.csv"}, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, d + "/locked.csv: cannot read the file (Permission denied)\n");
    }
}

// Displacements beyond the limits and non-finite outputs give one warning
// line each, the output is still written, and --strict makes them status 3;
// a clean run says nothing.
TEST(SfhostRigs, WarningsOnLimitsAndNonFiniteValues)
{
    ScratchDir dir("warnings");
    const std::string d = dir.path().string();
    const Motion m = hexapodMotion(50);
    writeFile(dir / "in.csv", toCsv(m.columns, m.rows));
    json tight = loadJson(kJackposParams);
    tight["maxActuatorDispl"] = json::array({1e3, 1e3, 1e3, 1e3, 1e3, 0.5});  // actuator 6 has 0.5 mm
    writeFile(dir / "tight.json", tight.dump());

    const auto clean = runSfhost({"chain", "Posjack", kPosjackParams, "Jackpos", kJackposParams, "--input",
                                  d + "/in.csv", "--output", d + "/clean.csv", "--strict"},
                                 dir);
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "");

    for (bool strict : {false, true}) {
        std::vector<std::string> args{"chain",   "Posjack",     kPosjackParams, "Jackpos",       d + "/tight.json",
                                      "--input", d + "/in.csv", "--output",     d + "/tight.csv"};
        if (strict) args.push_back("--strict");
        const auto r = runSfhost(args, dir);
        EXPECT_EQ(r.status, strict ? 3 : 0);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("sfhost chain: warning: Jackpos: actuator displacements beyond their limits ", 0), 0u)
            << r.err;
        EXPECT_NE(r.err.find("actuator 6 (Jackpos.u0_5) first at step "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(", limit 0.5"), std::string::npos) << r.err;
        EXPECT_EQ(io::readSignalFile(dir / "tight.csv").rows(), m.rows.size());
    }

    // A NaN command: every output of that step is not finite.
    Motion nan = hexapodMotion(4);
    nan.rows[2][1] = std::nan("");
    writeFile(dir / "nan.csv", toCsv(nan.columns, nan.rows));
    const auto r = runSfhost(
        {"run", "Posjack", kPosjackParams, "--input", d + "/nan.csv", "--strict", "--output", d + "/nan-out.csv"}, dir);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err.rfind("sfhost run: warning: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("non-finite output values; the first at step 3 (t = 0.002), y0_0"), std::string::npos)
        << r.err;
    EXPECT_EQ(io::readSignalFile(dir / "nan-out.csv").rows(), 4u);
}

// A chain of two blocks of one name tells them apart as A and B, in CSV
// columns and MAT variables alike.
TEST(SfhostRigs, ChainOfOneBlockTwiceHasUniqueNames)
{
    ScratchDir dir("twice");
    const std::string d = dir.path().string();
    const auto csv = runSfhost({"chain", "Posjack", kPosjackParams, "Posjack", kPosjackParams, "--steps", "2"}, dir);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const io::SignalTable table = io::parseSignals(csv.out, "stdout");
    const std::set<std::string> unique(table.columns.begin(), table.columns.end());
    EXPECT_EQ(unique.size(), table.columns.size());
    EXPECT_EQ(table.columns.front(), "Posjack_A.y0_0");
    EXPECT_EQ(table.columns.back(), "Posjack_B.y3_5");

    const auto mat = runSfhost(
        {"chain", "Posjack", kPosjackParams, "Posjack", kPosjackParams, "--steps", "2", "--output", d + "/o.mat"}, dir);
    ASSERT_EQ(mat.status, 0) << mat.err;
    const auto names = mat_test::variableNames(d + "/o.mat");
    const std::set<std::string> uniqueVars(names.begin(), names.end());
    EXPECT_EQ(uniqueVars, (std::set<std::string>{"Posjack_A_y0", "Posjack_A_y1", "Posjack_A_y2", "Posjack_A_y3",
                                                 "Posjack_B_y0", "Posjack_B_y1", "Posjack_B_y2", "Posjack_B_y3"}));
}

// A port declared as a matrix shows rows and columns even with one column:
// the Jacobian of a one-DOF Jackpos is 6 x 1.
TEST(SfhostRigs, InfoShowsAOneColumnMatrixPortAsAMatrix)
{
    ScratchDir dir("matrix-port");
    json oneDof = loadJson(kJackposParams);
    oneDof["degreesOfFreedom"] = json::array({3});
    writeFile(dir / "j.json", oneDof.dump());
    const auto r = runSfhost({"info", "Jackpos", (dir / "j.json").string()}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const json info = json::parse(r.out);
    EXPECT_EQ(info["outputs"][5], (json{{"rows", 6}, {"columns", 1}}));
    EXPECT_EQ(info["outputs"][0], (json{{"width", 1}}));  // the pose, a vector of one DOF
}

// Running out of memory has its own status and message, not a bad file's:
// a MAT input whose header declares 2^29 rows for 16 bytes of data makes
// matio ask for 4 GiB, refused here by an address-space limit of 1 GiB. (The
// sanitizers reserve far more address space than that, so not under them.)
TEST(SfhostRigs, OutOfMemoryHasItsOwnStatus)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit and AddressSanitizer do not mix";
#else
    ScratchDir dir("oom");
    const std::string path = (dir / "huge.mat").string();
    mat_test::writeRaw(path, [](mat_t* mat) { mat_test::putDouble(mat, "u0", {2, 1}, {1, 2}); });
    std::string bytes = readFile(path);
    // The level 5 array header: the dimensions follow "u0"'s array flags.
    const std::size_t dims = bytes.find(std::string("\x05\x00\x00\x00\x08\x00\x00\x00\x02\x00\x00\x00", 12));
    ASSERT_NE(dims, std::string::npos);
    bytes.replace(dims + 8, 4, std::string("\x00\x00\x00\x20", 4));
    writeFile(path, bytes);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const struct rlimit limit {
            1ul << 30, 1ul << 30
        };
        ::setrlimit(RLIMIT_AS, &limit);
        std::freopen((dir / "err.txt").c_str(), "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        std::string program = SFHOST_PATH;
        std::vector<std::string> args{program, "run", "Posjack", kPosjackParams, "--input", path};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
    EXPECT_EQ(readFile(dir / "err.txt"),
              path + ": variable u0: out of memory (Couldn't allocate memory for the data)\n");
#endif
}

// Peak resident memory of a child run of sfhost, from wait4's rusage. Under
// AddressSanitizer freed memory waits in a quarantine of up to 256 MB before
// it is reused, which would count as growth: the child runs without it.
long peakKilobytes(const std::vector<std::string>& args)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const char* options = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", ((options ? std::string(options) + ":" : "") + "quarantine_size_mb=0").c_str(), 1);
        std::vector<char*> argv;
        std::string program = SFHOST_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return usage.ru_maxrss;
}

// Memory does not grow with the run: 200 000 rows in and out, CSV and MAT,
// peak within a few MB of a 2 000-row run.
TEST(SfhostRigs, MemoryStaysBoundedWhateverTheRows)
{
    ScratchDir dir("memory");
    const std::string d = dir.path().string();
    for (const auto& [name, steps] : {std::pair{"small.csv", 2000}, std::pair{"large.csv", 200000}}) {
        const Motion m = hexapodMotion(1);
        std::ofstream out(dir / name, std::ios::binary);
        std::string text = toCsv(m.columns, m.rows);
        const std::string row = text.substr(text.find('\n') + 1);
        out << text.substr(0, text.find('\n') + 1);
        for (int s = 0; s < steps; ++s) out << row;
    }
    for (const char* output : {"out.csv", "out.mat"}) {
        SCOPED_TRACE(output);
        const long small = peakKilobytes({"chain", "Posjack", kPosjackParams, "Jackpos", kJackposParams, "--input",
                                          d + "/small.csv", "--output", d + "/" + output});
        const long large = peakKilobytes({"chain", "Posjack", kPosjackParams, "Jackpos", kJackposParams, "--input",
                                          d + "/large.csv", "--output", d + "/" + output});
        EXPECT_LT(large - small, 8 * 1024) << "peak " << large << " kB against " << small << " kB";
    }
}

}  // namespace
