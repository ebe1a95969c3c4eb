// Jackpos over a measured stream with one bad displacement sample: NaN, Inf
// or a 1e6 spike in one actuator at one step. That step's outputs may be
// anything, but from the next good sample on the outputs must be those of a
// run that never saw the bad sample, within two steps, in both update modes.
//
// The hexapod follows a smooth motion; Posjack makes every Jackpos input
// (displacements, velocity sensors, accelerometers, force sensors).
#include "test_plugin_support.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

using blocktest::output;
using blocktest::setInput;
using blocktest::startBlock;
using platform::Array;

constexpr int kSteps = 30;
constexpr int kBadStep = 12;
constexpr double kDt = 0.01;

struct Inputs {
    std::vector<double> ports[4];
};

// The motion (mm, deg, and their rates) at step s and the Jackpos inputs
// Posjack makes for it.
std::vector<Inputs> measuredStream(const blocktest::TableParams& table)
{
    auto posjack = startBlock(BlockKind::Posjack, table);
    std::vector<Inputs> stream;
    const double amplitude[6] = {20.0, -15.0, 10.0, 3.0, -2.5, 4.0};
    const double omega = 2.0 * 3.14159265358979323846 * 1.5;
    for (int s = 0; s < kSteps; ++s) {
        const double t = s * kDt;
        std::vector<double> pose(6), velocity(6), acceleration(6), force(6);
        for (int k = 0; k < 6; ++k) {
            pose[static_cast<size_t>(k)] = amplitude[k] * std::sin(omega * t);
            velocity[static_cast<size_t>(k)] = amplitude[k] * omega * std::cos(omega * t);
            acceleration[static_cast<size_t>(k)] = -amplitude[k] * omega * omega * std::sin(omega * t);
            force[static_cast<size_t>(k)] = 1000.0 * (k + 1) * std::cos(omega * t);
        }
        setInput(*posjack, 0, pose);
        setInput(*posjack, 1, velocity);
        setInput(*posjack, 2, acceleration);
        setInput(*posjack, 3, force);
        posjack->outputs();
        Inputs in;
        for (int p = 0; p < 4; ++p) in.ports[p] = output(*posjack, p);
        stream.push_back(in);
    }
    return stream;
}

// Jackpos outputs 0..4 at every step of the stream.
std::vector<std::vector<std::vector<double>>> runJackpos(const blocktest::TableParams& table,
                                                         const std::vector<Inputs>& stream)
{
    auto jackpos = startBlock(BlockKind::Jackpos, table);
    std::vector<std::vector<std::vector<double>>> result;
    for (const Inputs& in : stream) {
        for (int p = 0; p < 4; ++p) setInput(*jackpos, p, in.ports[p]);
        jackpos->outputs();
        std::vector<std::vector<double>> outs;
        for (int p = 0; p < 5; ++p) outs.push_back(output(*jackpos, p));
        result.push_back(outs);
    }
    return result;
}

struct Case {
    const char* name;
    double bad;
    int updateMode;
};

class BadSample : public ::testing::TestWithParam<Case> {};

TEST_P(BadSample, JackposRecoversFromTheNextGoodSample)
{
    const Case c = GetParam();
    blocktest::TableParams table = blocktest::hexapodTable();
    table.jacobianUpdateMode = Array::scalar(c.updateMode);
    const std::vector<Inputs> clean = measuredStream(table);
    std::vector<Inputs> spoiled = clean;
    spoiled[kBadStep].ports[0][2] = c.bad;

    const auto expected = runJackpos(table, clean);
    const auto got = runJackpos(table, spoiled);

    // Signal scale per port over the whole clean run, for the tolerance.
    const char* names[5] = {"pose", "velocity", "acceleration", "force", "actuator forces"};
    for (int p = 0; p < 5; ++p) {
        double scale = 0.0;
        for (const auto& step : expected)
            for (double v : step[static_cast<size_t>(p)]) scale = std::max(scale, std::abs(v));
        ASSERT_GT(scale, 0.0) << names[p];
        for (int s = kBadStep + 2; s < kSteps; ++s) {
            const auto& e = expected[static_cast<size_t>(s)][static_cast<size_t>(p)];
            const auto& g = got[static_cast<size_t>(s)][static_cast<size_t>(p)];
            for (size_t i = 0; i < e.size(); ++i)
                ASSERT_NEAR(g[i], e[i], 1e-6 * scale) << names[p] << " [" << i << "] at step " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, BadSample,
                         ::testing::Values(Case{"NaN_update1", std::numeric_limits<double>::quiet_NaN(), 1},
                                           Case{"Inf_update1", std::numeric_limits<double>::infinity(), 1},
                                           Case{"Spike_update1", 1e6, 1},
                                           Case{"NaN_update0", std::numeric_limits<double>::quiet_NaN(), 0},
                                           Case{"MinusInf_update0", -std::numeric_limits<double>::infinity(), 0},
                                           Case{"Spike_update0", 1e6, 0}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
