/*
 * Defines the fixed set of regression cases and how each is run and stored. cases() crosses three
 * tables with update modes 1 and 0, and every case uses the same trajectory length and period.
 * runPosjack drives a freshly opened Posjack over that trajectory; runJackpos drives a freshly
 * opened Jackpos over whatever Posjack rows it is given. The width functions tell callers how a
 * flat output row splits into ports, and callers index rows by them. writeRows and readRows store
 * rows as text, one line per step, in a form that reads back to the same doubles.
 */
#include "regression_cases.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace regression {

using benchtab::Setup;
using benchtab::Table;

namespace {

// With kPeriod, this gives the header's 6.25 ms step: 0.2 s / 32 = 0.00625 s.
constexpr int kSteps = 32;
constexpr double kPeriod = 0.2;

// Redundant24 has 24 actuators and 12 accelerometers; every other table has 6 of each.
int actuators(const Case& c) { return c.setup.table == Table::Redundant24 ? 24 : 6; }
int accelerometers(const Case& c) { return c.setup.table == Table::Redundant24 ? 12 : 6; }

}  // namespace

std::vector<Case> cases()
{
    std::vector<Case> list;
    // Six cases, with mode 1 before mode 0 for each table; names are the table name plus "_u1" or
    // "_u0", and they serve as both data file names and test names.
    for (Table t : {Table::Hexapod, Table::Redundant24, Table::BellCrank})
        for (int mode : {1, 0})
            list.push_back({Setup{t, mode, 3}, std::string(benchtab::tableName(t)) + "_u" + std::to_string(mode)});
    return list;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<benchtab::DofCommand> motion(const Case& c) { return benchtab::trajectory(c.setup.table, kSteps, kPeriod); }

std::vector<int> posjackOutputWidths(const Case& c)
{
    const int n = actuators(c);
    // For example, Redundant24 gives 24, 24, 12 and 24, so each Posjack row holds 84 values.
    return {n, n, accelerometers(c), n};
}

std::vector<int> jackposOutputWidths(const Case& c)
{
    const int n = actuators(c);
    // For a six-actuator table this is 6+6+6+6+6+36 = 66 values per Jackpos row.
    return {6, 6, 6, 6, n, n * 6};
}

std::vector<Row> runPosjack(const Case& c)
{
    // The block is opened anew on each call, so no state carries over from one run or case to the
    // next.
    auto block = benchtab::openBlock(POSJACK_PATH, benchtab::blockParameters(BlockKind::Posjack, c.setup));
    std::vector<Row> inputs;
    for (const auto& m : motion(c)) inputs.push_back(benchtab::posjackInputs(m));
    return benchtab::runBlock(*block, inputs);
}

std::vector<Row> runJackpos(const Case& c, const std::vector<Row>& posjackOutputs)
{
    auto block = benchtab::openBlock(JACKPOS_PATH, benchtab::blockParameters(BlockKind::Jackpos, c.setup));
    return benchtab::runBlock(*block, posjackOutputs);
}

std::string dataFile(const std::string& dir, const Case& c, const char* block)
{
    return dir + "/" + c.name + "." + block + ".txt";
}

void writeRows(const std::string& path, const std::vector<Row>& rows)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(path + ": cannot write");
    for (const Row& row : rows) {
        std::string line;
        for (double v : row) {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, v);
            if (!line.empty()) line += ' ';
            // to_chars with no format gives the shortest text that parses back to the same double,
            // and that always fits in buf.
            line.append(buf, r.ptr);
        }
        out << line << '\n';
    }
    // Flushing and checking here reports a failed write, which the stream's destructor would
    // otherwise drop silently.
    if (!out.flush()) throw std::runtime_error(path + ": writing failed");
}

std::vector<Row> readRows(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot open (run make_regression_data, see tests/regression/README.md)");
    std::vector<Row> rows;
    std::string line;
    // An empty line becomes an empty row; since rows.size() counts every earlier line, the error
    // message gives the 1-based line number.
    while (std::getline(in, line)) {
        Row row;
        const char* p = line.data();
        const char* end = p + line.size();
        while (p < end) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            double v = 0.0;
            // Only spaces separate numbers; any other character makes from_chars fail and throws.
            // The "inf" and "nan" that to_chars writes parse back.
            const auto r = std::from_chars(p, end, v);
            if (r.ec != std::errc())
                throw std::runtime_error(path + ": bad number in line " + std::to_string(rows.size() + 1));
            row.push_back(v);
            p = r.ptr;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace regression
