// The loader and the Simulink calling sequence, driven against the small
// plug-ins built next to these tests (test_plugin: y = gain * u plus an
// accumulating 2 x 3 matrix output; see test_plugin.cpp).
#include "host/loader.h"
#include "tests/host/plugin_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using host::Block;
using host::Plugin;
using platform::Array;

std::shared_ptr<const Plugin> gainPlugin()
{
    // The library is loaded once per process, in a function-local static, and shared by every
    // test; Blocks keep it alive through the shared_ptr.
    static const auto plugin = std::make_shared<const Plugin>(TEST_PLUGIN_PATH);
    return plugin;
}

class GainBlock : public ::testing::Test {
protected:
    // Value-initialised, so events starts empty, liveRecords at 0 and the option flag off.
    PluginTrace trace{};

    Array traceParam() const
    {
        double address[2];
        encodeTraceAddress(&trace, address);
        // Parameter 0 carries the trace address as two doubles, high and low halves, which the
        // plug-in decodes.
        return Array::rowVector({address[0], address[1]});
    }
    std::vector<Array> params(double gain, double width) const
    {
        // Trace, gain, width, in that order. The error cases show the width must be between 1 and
        // 8.
        return {traceParam(), Array::scalar(gain), Array::scalar(width)};
    }
    std::string events() const { return trace.events; }
};

// Only runtime_error is caught; a call that throws nothing yields the marker text, and other
// exception types propagate.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no exception)";
}

// ---- loading ------------------------------------------------------------

TEST(Plugin, LoadsAndKnowsTheBlockName)
{
    const Plugin p(TEST_PLUGIN_PATH);
    EXPECT_EQ(p.name(), "test_plugin");
    EXPECT_EQ(p.path(), TEST_PLUGIN_PATH);
    EXPECT_NE(p.mexFunction(), nullptr);
}

TEST(Plugin, MissingFileErrorNamesTheFile)
{
    const std::string path = "/nonexistent/dir/Missing.mexa64";
    const std::string msg = messageOf([&] { Plugin p(path); });
    EXPECT_NE(msg.find(path), std::string::npos) << msg;
}

TEST(Plugin, BareFileNameMeansTheCurrentDirectory)
{
    const std::filesystem::path file(TEST_PLUGIN_PATH);
    const std::filesystem::path before = std::filesystem::current_path();
    // The working directory is restored before the checks run, so a failed expectation cannot
    // leave it changed for later tests.
    std::filesystem::current_path(file.parent_path());
    std::string name;
    EXPECT_NO_THROW(name = Plugin(file.filename()).name());
    // Not in the current directory: the system library path is not searched.
    const std::string systemLibrary = messageOf([] { Plugin p("libm.so.6"); });
    std::filesystem::current_path(before);
    EXPECT_EQ(name, "test_plugin");
    EXPECT_EQ(systemLibrary.rfind("cannot load plug-in libm.so.6: ", 0), 0u) << systemLibrary;
}

TEST(Plugin, LibraryWithoutMexFunctionIsRefused)
{
    const std::string msg = messageOf([] { Plugin p(NO_MEX_PATH); });
    EXPECT_NE(msg.find(NO_MEX_PATH), std::string::npos) << msg;
    EXPECT_NE(msg.find("no mexFunction"), std::string::npos) << msg;
}

TEST(Plugin, MexFunctionThatRegistersNothingIsRefused)
{
    // PLAIN_MEX_PATH is the library whose mexFunction does nothing, so loading fails at
    // registration, not at symbol lookup.
    const std::string msg = messageOf([] { Plugin p(PLAIN_MEX_PATH); });
    EXPECT_NE(msg.find(PLAIN_MEX_PATH), std::string::npos) << msg;
    EXPECT_NE(msg.find("registers no block"), std::string::npos) << msg;
}

TEST(Plugin, ExportsOnlyMexFunction)
{
    // nm -D --defined-only lists defined dynamic symbols as address, type, name; lines without
    // three fields are skipped.
    const std::string cmd = std::string(NM_PROGRAM) + " -D --defined-only '" + TEST_PLUGIN_PATH + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) names.insert(name);
    }
    // pclose returns 0 only when nm ran and exited with status 0.
    ASSERT_EQ(pclose(pipe), 0) << cmd;
    EXPECT_EQ(names, std::set<std::string>{"mexFunction"});
}

TEST(Plugin, OnlyTheRegistrationCallTouchesTheStructure)
{
    const auto plugin = gainPlugin();
    platform::SimulationStructure sim;
    SimStruct* S = sim.get();
    // The SimStruct pointer is passed disguised as an mxArray argument.
    const mxArray* prhs[1] = {reinterpret_cast<const mxArray*>(S)};

    // An ordinary MEX call with the same argument, and a SimStruct of a foreign host.
    plugin->mexFunction()(1, nullptr, 1, prhs);
    plugin->mexFunction()(SFCN_REGISTER_NLHS, nullptr, 0, nullptr);
    EXPECT_EQ(S->registeredVersion, 0u);
    EXPECT_EQ(S->methods.mdlInitializeSizes, nullptr);
    // A wrong magic value, or a version one above the supported one, is refused, and sfcnName
    // stays untouched.
    S->magic = 0;
    EXPECT_FALSE(plugin->registerInto(*S));
    S->magic = SFCN_SIMSTRUCT_MAGIC;
    S->version = SFCN_INTERFACE_VERSION + 1;
    EXPECT_FALSE(plugin->registerInto(*S));
    EXPECT_EQ(S->sfcnName[0], '\0');

    S->version = SFCN_INTERFACE_VERSION;
    EXPECT_TRUE(plugin->registerInto(*S));
    EXPECT_STREQ(S->sfcnName, "test_plugin");
    EXPECT_NE(S->methods.mdlOutputs, nullptr);

    // A real MEX caller's arrays survive a call too.
    const Array arg = Array::rowVector({1, 2});
    const mxArray* args[1] = {arg.mx()};
    // A call with nlhs 0 and a real array must leave the array unchanged.
    plugin->mexFunction()(0, nullptr, 1, args);
    EXPECT_EQ(arg, Array::rowVector({1, 2}));
}

// ---- calling sequence ---------------------------------------------------

TEST_F(GainBlock, CallbacksRunInSimulinkOrderAndTerminateOnce)
{
    {
        Block block(gainPlugin(), params(2.0, 3));
        ASSERT_TRUE(block.initialize()) << block.errorStatus();
        // initialize records three callbacks, in order: sizes, check, times.
        EXPECT_EQ(events(), "sizes check times ");
        EXPECT_TRUE(block.outputs());
        EXPECT_TRUE(block.outputs());
        block.terminate();
        // The second terminate adds no event, and outputs after terminate throws logic_error.
        block.terminate();
        EXPECT_EQ(events(), "sizes check times outputs outputs terminate ");
        EXPECT_FALSE(block.initialized());
        EXPECT_THROW(block.outputs(), std::logic_error);
    }
    // Destroying an already terminated block runs nothing more.
    EXPECT_EQ(events(), "sizes check times outputs outputs terminate ");
    EXPECT_EQ(trace.liveRecords, 0);
}

TEST_F(GainBlock, DestructorTerminates)
{
    {
        Block block(gainPlugin(), params(2.0, 3));
        ASSERT_TRUE(block.initialize());
        EXPECT_EQ(trace.liveRecords, 1);
    }
    // The destructor of an initialised block runs terminate, which releases the plug-in's record.
    EXPECT_EQ(events(), "sizes check times terminate ");
    EXPECT_EQ(trace.liveRecords, 0);
}

TEST_F(GainBlock, NothingRunsBeforeInitialize)
{
    {
        Block block(gainPlugin(), params(2.0, 3));
        EXPECT_THROW(block.outputs(), std::logic_error);
        // Before initialize no ports exist, so input(0) is out of range. setParameters is accepted
        // without calling the block.
        EXPECT_THROW(block.input(0), std::out_of_range);
        EXPECT_TRUE(block.setParameters(params(3.0, 3)));  // stored for initialize only
    }
    EXPECT_EQ(events(), "");
}

TEST_F(GainBlock, SecondInitializeTerminatesTheFirstRun)
{
    Block block(gainPlugin(), params(2.0, 3));
    ASSERT_TRUE(block.initialize());
    // On a running block, setParameters runs the block's check (one more check event). A second
    // initialize then terminates the first run before starting over.
    ASSERT_TRUE(block.setParameters(params(5.0, 3)));  // the gain is tunable
    ASSERT_TRUE(block.initialize());
    EXPECT_EQ(events(), "sizes check times check terminate sizes check times ");
    EXPECT_EQ(trace.liveRecords, 1);
    EXPECT_EQ(block.inputWidth(0), 3);
    block.input(0)[1] = 3.0;
    ASSERT_TRUE(block.outputs());
    // Gain 5 times input 3 gives 15.
    EXPECT_EQ(block.output(0)[1], 15.0);
    block.terminate();
    EXPECT_EQ(trace.liveRecords, 0);
}

// A width is not tunable: while the run is on the edit is refused and the
// running block keeps its parameters; after terminate the new set is stored
// for the next initialize.
TEST_F(GainBlock, NonTunableParameterCannotChangeWhileRunning)
{
    Block block(gainPlugin(), params(2.0, 3));
    ASSERT_TRUE(block.initialize());
    EXPECT_FALSE(block.setParameters(params(2.0, 2)));
    EXPECT_STREQ(block.errorStatus(),
                 "test_plugin: parameter 3 is not tunable and cannot change while the simulation runs.");
    EXPECT_EQ(block.parameters(), params(2.0, 3));
    EXPECT_EQ(events(), "sizes check times ");  // the block never saw the refused set

    block.terminate();
    EXPECT_TRUE(block.setParameters(params(2.0, 2)));
    ASSERT_TRUE(block.initialize());
    EXPECT_EQ(block.inputWidth(0), 2);
}

// Without SS_OPTION_CALL_TERMINATE_ON_EXIT a failed initialisation is never
// followed by mdlTerminate (so such a block leaks what it allocated before
// failing); with it, mdlTerminate releases the record.
TEST_F(GainBlock, TerminateAfterFailedInitializeOnlyWithTheOption)
{
    // Width 9 fails the check, which allows 1 to 8. The flag makes the plug-in leave the
    // terminate-on-exit option unset.
    trace.leaveTerminateOnExitOff = true;
    {
        Block block(gainPlugin(), params(2.0, 9));
        EXPECT_FALSE(block.initialize());
        block.terminate();
        EXPECT_EQ(events(), "sizes check ");
        EXPECT_EQ(trace.liveRecords, 1);  // would leak, as on the platform
        // Released by hand so that the leak checker of the sanitizer build stays quiet.
        SimStruct& S = const_cast<SimStruct&>(block.simStruct());
        S.methods.mdlTerminate(&S);
    }
    EXPECT_EQ(trace.liveRecords, 0);
    // Events are cleared so the second half's sequence is compared on its own.
    trace.events[0] = '\0';

    trace.leaveTerminateOnExitOff = false;
    {
        Block block(gainPlugin(), params(2.0, 9));
        EXPECT_FALSE(block.initialize());
    }
    EXPECT_EQ(events(), "sizes check terminate ");
    EXPECT_EQ(trace.liveRecords, 0);
}

// ---- errors -------------------------------------------------------------

struct CountCase {
    int given;
    const char* message;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.given << " given"; }

class ParameterCount : public GainBlock, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ParameterCount, MismatchIsReportedByTheHost)
{
    std::vector<Array> p = params(2.0, 3);
    // Shorter sets are truncated; longer ones are padded with scalar 1.0. With 0 given, even the
    // trace parameter is gone, so events are checked only when given > 0.
    p.resize(static_cast<std::size_t>(GetParam().given), Array::scalar(1.0));
    {
        Block block(gainPlugin(), p);
        EXPECT_FALSE(block.initialize());
        ASSERT_NE(block.errorStatus(), nullptr);
        EXPECT_STREQ(block.errorStatus(), GetParam().message);
        // The expected count of 3 is still known from sizes, but no ports were set up.
        EXPECT_EQ(block.expectedParameterCount(), 3);
        EXPECT_EQ(block.numInputPorts(), 0);
        EXPECT_THROW(block.input(0), std::out_of_range);
        EXPECT_THROW(block.outputs(), std::logic_error);
    }
    if (GetParam().given > 0) {
        // The record made before the count was known is still released.
        EXPECT_EQ(events(), "sizes terminate ");
        EXPECT_EQ(trace.liveRecords, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, ParameterCount,
                         ::testing::Values(CountCase{0, "test_plugin: 0 parameters given, 3 expected."},
                                           CountCase{1, "test_plugin: 1 parameter given, 3 expected."},
                                           CountCase{2, "test_plugin: 2 parameters given, 3 expected."},
                                           CountCase{4, "test_plugin: 4 parameters given, 3 expected."}),
                         [](const auto& info) { return "given" + std::to_string(info.param.given); });

TEST_F(GainBlock, TooManyParametersForTheStructureAreRefused)
{
    std::vector<Array> p = params(2.0, 3);
    // Padding uses empty Arrays, up to 33. The host refuses the set before any callback, so no
    // events appear.
    p.resize(SFCN_MAX_PARAMS + 1);
    Block block(gainPlugin(), p);
    EXPECT_FALSE(block.initialize());
    EXPECT_STREQ(block.errorStatus(), "test_plugin: 33 parameters given, at most 32 supported.");
    EXPECT_EQ(events(), "");
}

struct BlockErrorCase {
    std::string label;
    std::vector<Array> gainAndWidth;
    const char* message;
};

void PrintTo(const BlockErrorCase& c, std::ostream* os) { *os << c.label; }

class BlockError : public GainBlock, public ::testing::WithParamInterface<BlockErrorCase> {};

TEST_P(BlockError, BlockMessageSurfacesUnchanged)
{
    std::vector<Array> p{traceParam()};
    for (const Array& a : GetParam().gainAndWidth) p.push_back(a);
    {
        Block block(gainPlugin(), p);
        EXPECT_FALSE(block.initialize());
        EXPECT_STREQ(block.errorStatus(), GetParam().message);
        EXPECT_EQ(block.numOutputPorts(), 0);
    }
    // A failed check is still followed by terminate here, because the option is left at its
    // default in this fixture.
    EXPECT_EQ(events(), "sizes check terminate ");
    EXPECT_EQ(trace.liveRecords, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BlockError,
    ::testing::Values(
        BlockErrorCase{"gainVector",
                       {Array::columnVector({1, 2}), Array::scalar(3)},
                       "(mdlCheckParameters) Gain must be a scalar."},
        BlockErrorCase{"gainEmpty", {Array(), Array::scalar(3)}, "(mdlCheckParameters) Gain must be a scalar."},
        BlockErrorCase{
            "widthZero", {Array::scalar(1), Array::scalar(0)}, "(mdlCheckParameters) Width must be between 1 and 8."},
        BlockErrorCase{
            "widthEmpty", {Array::scalar(1), Array()}, "(mdlCheckParameters) Width must be between 1 and 8."}),
    [](const auto& info) { return info.param.label; });

TEST_F(GainBlock, SetParametersRunsTheBlockCheck)
{
    Block block(gainPlugin(), params(2.0, 3));
    ASSERT_TRUE(block.initialize());
    std::vector<Array> vectorGain = params(2.0, 3);
    vectorGain[1] = Array::columnVector({1, 2});
    EXPECT_FALSE(block.setParameters(vectorGain));
    EXPECT_STREQ(block.errorStatus(), "(mdlCheckParameters) Gain must be a scalar.");
    EXPECT_TRUE(block.setParameters(params(4.0, 3)));
    // A successful call clears the error status to null.
    EXPECT_EQ(block.errorStatus(), nullptr);
    std::vector<Array> two = params(4.0, 3);
    two.pop_back();
    EXPECT_FALSE(block.setParameters(two));
    EXPECT_STREQ(block.errorStatus(), "test_plugin: 2 parameters given, 3 expected.");
    // The count check comes first: the block's check did not see the short set.
    EXPECT_EQ(events(), "sizes check times check check ");
}

TEST_F(GainBlock, OutputStepErrorSurfaces)
{
    Block block(gainPlugin(), params(2.0, 2));
    ASSERT_TRUE(block.initialize());
    // A NaN input makes the output step fail with the block's own message.
    block.input(0)[1] = std::nan("");
    EXPECT_FALSE(block.outputs());
    EXPECT_STREQ(block.errorStatus(), "(mdlOutputs) Input is not a number.");
}

// ---- declarations and signals -------------------------------------------

TEST_F(GainBlock, DeclarationsReadBack)
{
    Block block(gainPlugin(), params(2.0, 3));
    ASSERT_TRUE(block.initialize());
    EXPECT_EQ(block.name(), "test_plugin");
    EXPECT_EQ(block.parameterCount(), 3);
    EXPECT_EQ(block.expectedParameterCount(), 3);
    EXPECT_FALSE(block.parameterTunable(0));
    EXPECT_TRUE(block.parameterTunable(1));  // the gain
    EXPECT_FALSE(block.parameterTunable(2));
    EXPECT_TRUE(block.parameterTunable(3));  // never declared, host default

    ASSERT_EQ(block.numInputPorts(), 1);
    EXPECT_EQ(block.inputWidth(0), 3);
    EXPECT_TRUE(block.inputDirectFeedthrough(0));
    ASSERT_EQ(block.numOutputPorts(), 2);
    EXPECT_EQ(block.outputWidth(0), 3);
    EXPECT_EQ(block.outputRows(0), 3);
    EXPECT_EQ(block.outputCols(0), 1);
    EXPECT_EQ(block.outputWidth(1), 6);
    EXPECT_EQ(block.outputRows(1), 2);
    EXPECT_EQ(block.outputCols(1), 3);
    EXPECT_EQ(block.input(0).size(), 3u);
    EXPECT_EQ(block.output(1).size(), 6u);

    EXPECT_EQ(block.numSampleTimes(), 1);
    EXPECT_EQ(block.sampleTime(0), -1.0);
    EXPECT_EQ(block.offsetTime(0), 0.0);
    // Compared as the raw option mask the plug-in set.
    EXPECT_EQ(block.options(), 0x00200002u);
    const SimStruct& S = block.simStruct();
    EXPECT_EQ(S.numContStates, 0);
    EXPECT_EQ(S.numDiscStates, 0);
    // The work and mode counts 3 to 7 are read back from the structure, as declared by the
    // plug-in.
    EXPECT_EQ(S.numRWork, 3);
    EXPECT_EQ(S.numIWork, 4);
    EXPECT_EQ(S.numPWork, 5);
    EXPECT_EQ(S.numModes, 6);
    EXPECT_EQ(S.numNonsampledZCs, 7);
}

TEST_F(GainBlock, InputSignalPointersAreTheHostValues)
{
    Block block(gainPlugin(), params(-2.0, 4));
    ASSERT_TRUE(block.initialize());
    auto u = block.input(0);
    InputRealPtrsType ptrs = block.simStruct().inputPorts[0].signalPtrs;
    // Each signal pointer addresses the host's input element, so writes through input() reach the
    // block without copying.
    for (std::size_t i = 0; i < u.size(); ++i) EXPECT_EQ(ptrs[i], &u[i]);

    const std::vector<double> values{1.0, -0.5, 3.25, 8.0};
    std::copy(values.begin(), values.end(), u.begin());
    ASSERT_TRUE(block.outputs());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(block.output(0)[i], -2.0 * values[i]);

    // A later write is seen on the next step without rebinding: 10 times -2 gives -20.
    u[2] = 10.0;
    ASSERT_TRUE(block.outputs());
    EXPECT_EQ(block.output(0)[2], -20.0);
}

TEST_F(GainBlock, OutputsStartAtZeroAndPersistColumnMajor)
{
    Block block(gainPlugin(), params(1.0, 2));
    ASSERT_TRUE(block.initialize());
    // Both outputs start zeroed after initialize.
    for (double v : block.output(0)) EXPECT_EQ(v, 0.0);
    for (double v : block.output(1)) EXPECT_EQ(v, 0.0);

    const int steps = 3;
    for (int k = 0; k < steps; ++k) ASSERT_TRUE(block.outputs());
    // Each step adds 10*(i+1) + (j+1) to element (i, j) of the 2 x 3 output.
    const auto m = block.output(1);
    // After 3 steps, element (1, 2), stored at 1 + 2*2 = 5, holds 3*(20 + 3) = 69.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(m[static_cast<std::size_t>(i + 2 * j)], steps * (10.0 * (i + 1) + (j + 1))) << i << "," << j;
}

TEST_F(GainBlock, InstancesAreIndependentAndSurviveMoves)
{
    // The second block writes into its own trace record, so the two event lists stay apart.
    PluginTrace other{};
    double address[2];
    encodeTraceAddress(&other, address);
    std::vector<Block> blocks;
    blocks.emplace_back(gainPlugin(), params(2.0, 1));
    blocks.emplace_back(gainPlugin(), std::vector<Array>{Array::rowVector({address[0], address[1]}), Array::scalar(3.0),
                                                         Array::scalar(1)});
    for (Block& b : blocks) ASSERT_TRUE(b.initialize());
    // Growing capacity beyond 2 reallocates, moving both Blocks; their signal pointers must
    // follow.
    blocks.reserve(16);  // moves both blocks
    for (Block& b : blocks) b.input(0)[0] = 5.0;
    for (Block& b : blocks) ASSERT_TRUE(b.outputs());
    // Input 5 times gains 2 and 3 gives 10 and 15.
    EXPECT_EQ(blocks[0].output(0)[0], 10.0);
    EXPECT_EQ(blocks[1].output(0)[0], 15.0);
    // Clearing destroys both blocks, and each one's destructor runs terminate.
    blocks.clear();
    EXPECT_EQ(events(), "sizes check times outputs terminate ");
    EXPECT_STREQ(other.events, "sizes check times outputs terminate ");
    EXPECT_EQ(trace.liveRecords, 0);
    EXPECT_EQ(other.liveRecords, 0);
}

TEST_F(GainBlock, RepeatedRunsReleaseEverything)
{
    // Under the sanitizer build a missing mdlTerminate or a leaked buffer shows here.
    for (int run = 0; run < 200; ++run) {
        trace.events[0] = '\0';
        // Every third run uses width 0 and must fail. The others cycle widths 1 + run % 8, so run
        // 1 gets width 2.
        Block block(gainPlugin(), run % 3 == 0 ? params(1.0, 0) : params(1.0, 1 + run % 8));
        const bool ok = block.initialize();
        EXPECT_EQ(ok, run % 3 != 0);
        if (ok) {
            ASSERT_TRUE(block.outputs());
            // A second initialize on a running block exercises the terminate of the first run
            // under the leak checker.
            ASSERT_TRUE(block.initialize());
        }
    }
    EXPECT_EQ(trace.liveRecords, 0);
}

}  // namespace
