// The tablekin library's batch loop against the bare core loop, over the
// same million poses of the example hexapod (bench/README.md compares both,
// and python_displacements.py times the same batch from Python).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "tablekin/table.h"

namespace {

constexpr std::size_t kPoses = 1'000'000;

// Every DOF on a sine of its own (mm, degrees) sampled at 1 kHz; the Python
// timing script builds the same array.
std::vector<double> hexapodPoses()
{
    const double amplitude[6] = {40, 35, 25, 4, 3.5, 6};
    const double frequency[6] = {0.5, 0.65, 0.8, 0.55, 0.7, 0.45};
    std::vector<double> poses(kPoses * 6);
    for (std::size_t r = 0; r < kPoses; ++r)
        for (std::size_t k = 0; k < 6; ++k)
            poses[r * 6 + k] = amplitude[k] * std::sin(2 * M_PI * frequency[k] * static_cast<double>(r) * 1e-3);
    return poses;
}

const tablekin::Table& hexapod()
{
    static const tablekin::Table table = tablekin::Table::load(HEXAPOD_DIR "/posjack.json");
    return table;
}

void TablekinDisplacements(benchmark::State& state)
{
    const std::vector<double> poses = hexapodPoses();
    std::vector<double> out(kPoses * 6);
    for (auto _ : state) {
        hexapod().displacements(poses, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPoses));
}
BENCHMARK(TablekinDisplacements)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same poses straight through kinActuatorDisplacements on one model.
void CoreDisplacements(benchmark::State& state)
{
    const std::vector<double> poses = hexapodPoses();
    std::vector<double> out(kPoses * 6);
    auto model = std::make_unique<KinModel>(hexapod().model());
    for (auto _ : state) {
        for (std::size_t r = 0; r < kPoses; ++r) kinActuatorDisplacements(model.get(), &poses[r * 6], &out[r * 6]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPoses));
}
BENCHMARK(CoreDisplacements)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
