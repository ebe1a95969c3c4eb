// Turns a signal file (CSV) into the MAT input file sfhost reads: t and one
// variable per port, u<k> for columns u<k>_<j>, steps x width each, written
// through io. For the end-to-end MAT figures of scripts/bench.
//
//   bench_csv_to_mat IN.csv OUT.mat [5|7]     level 5 (save -v6) or 7 (save -v7, compressed)
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "io/csv.h"
#include "io/mat_files.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_csv_to_mat IN.csv OUT.mat [5|7]\n");
        return 2;
    }
    try {
        const io::SignalTable table = io::readSignalFile(argv[1]);
        const io::MatFormat format =
            argc > 3 && std::string(argv[3]) == "5" ? io::MatFormat::Level5 : io::MatFormat::Level7;
        // Columns <signal>_<element> grouped by signal, in the order they come.
        std::vector<std::string> order;
        std::map<std::string, std::vector<std::size_t>> columnsOf;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const std::string& name = table.columns[c];
            const std::string signal = name == "t" ? name : name.substr(0, name.rfind('_'));
            if (!columnsOf.count(signal)) order.push_back(signal);
            columnsOf[signal].push_back(c);
        }
        std::vector<io::MatMatrix> variables;
        for (const std::string& signal : order) {
            const auto& columns = columnsOf[signal];
            io::MatMatrix m{signal, {table.rows(), columns.size()}, {}};
            for (std::size_t c : columns)
                for (std::size_t r = 0; r < table.rows(); ++r) m.data.push_back(table.at(r, c));
            variables.push_back(std::move(m));
        }
        io::writeMatVariables(argv[2], variables, format);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_csv_to_mat: %s\n", e.what());
        return 2;
    }
    return 0;
}
