// The interface header's own mechanics on a bare SimStruct: what a block's
// declarations leave in the structure, and that faulty indices stay inside it.
#include "simstruc.h"
#include "platform/array.h"
#include "platform/simulation_structure.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SFunctionHeader, PortCountsAcceptedOnlyWithinCapacity)
{
    platform::SimulationStructure sim;
    SimStruct* S = sim.get();
    EXPECT_EQ(ssSetNumInputPorts(S, SFCN_MAX_PORTS), 1);
    EXPECT_EQ(ssSetNumInputPorts(S, 2), 1);
    // A refused count leaves the last accepted one in place, which is why the count read back
    // below is still 2 and not zero.
    EXPECT_EQ(ssSetNumInputPorts(S, SFCN_MAX_PORTS + 1), 0);
    EXPECT_EQ(ssSetNumInputPorts(S, -1), 0);
    EXPECT_EQ(ssGetNumInputPorts(S), 2);
    // Zero ports is a valid declaration; the later refusal of SFCN_MAX_PORTS + 1 keeps it at 0.
    EXPECT_EQ(ssSetNumOutputPorts(S, 0), 1);
    EXPECT_EQ(ssSetNumOutputPorts(S, SFCN_MAX_PORTS + 1), 0);
    EXPECT_EQ(ssGetNumOutputPorts(S), 0);
}

TEST(SFunctionHeader, UndeclaredPortsAreNotWritten)
{
    platform::SimulationStructure sim;
    SimStruct* S = sim.get();
    ASSERT_EQ(ssSetNumInputPorts(S, 2), 1);
    ASSERT_EQ(ssSetNumOutputPorts(S, 1), 1);
    // With two input ports declared, only indices 0 and 1 are writable, so index 2, index -1 and
    // index 3 are dropped and their fields keep the structure's zeroed state.
    ssSetInputPortWidth(S, 2, 5);
    ssSetInputPortWidth(S, -1, 5);
    ssSetInputPortDirectFeedThrough(S, 3, 1);
    ssSetOutputPortWidth(S, 1, 4);
    ssSetOutputPortMatrixDimensions(S, SFCN_MAX_PORTS, 2, 2);
    EXPECT_EQ(S->inputPorts[2].width, 0);
    EXPECT_EQ(S->inputPorts[3].directFeedThrough, 0);
    EXPECT_EQ(S->outputPorts[1].width, 0);
    EXPECT_EQ(ssGetInputPortWidth(S, 2), 0);
    // An undeclared port yields a null pointer rather than an address inside the fixed table.
    EXPECT_EQ(ssGetOutputPortRealSignal(S, 1), nullptr);
    EXPECT_EQ(ssGetInputPortRealSignalPtrs(S, -1), nullptr);
    // Indices past the fixed tables are ignored as well.
    ssSetSampleTime(S, SFCN_MAX_SAMPLE_TIMES, 1.0);
    ssSetSFcnParamTunable(S, SFCN_MAX_PARAMS, SS_PRM_NOT_TUNABLE);
    // The read at the same out-of-range index gives 0.0 instead of reaching past the sample-time
    // table.
    EXPECT_EQ(ssGetSampleTime(S, SFCN_MAX_SAMPLE_TIMES), 0.0);
}

TEST(SFunctionHeader, MatrixOutputWidthIsRowsTimesCols)
{
    platform::SimulationStructure sim;
    SimStruct* S = sim.get();
    ASSERT_EQ(ssSetNumOutputPorts(S, 2), 1);
    // A 4 x 3 matrix is stored as width 12 with its rows and columns kept beside it.
    ssSetOutputPortMatrixDimensions(S, 0, 4, 3);
    EXPECT_EQ(ssGetOutputPortWidth(S, 0), 12);
    EXPECT_EQ(S->outputPorts[0].rows, 4);
    EXPECT_EQ(S->outputPorts[0].cols, 3);
    // Declaring a plain width afterwards makes it a column again.
    ssSetOutputPortWidth(S, 0, 5);
    EXPECT_EQ(S->outputPorts[0].rows, 5);
    EXPECT_EQ(S->outputPorts[0].cols, 1);
}

TEST(SFunctionHeader, ParametersOutsideTheGivenCountAreNull)
{
    platform::SimulationStructure sim;
    const std::vector<platform::Array> params{platform::Array::scalar(1.0), platform::Array::scalar(2.0)};
    // The count comes from the vector's size, and each parameter is served as the Array's own mx
    // pointer, as the comparison below checks.
    sim.bindParameters(params);
    SimStruct* S = sim.get();
    EXPECT_EQ(ssGetSFcnParamsCount(S), 2);
    EXPECT_EQ(ssGetSFcnParam(S, 1), params[1].mx());
    EXPECT_EQ(ssGetSFcnParam(S, 2), nullptr);
    EXPECT_EQ(ssGetSFcnParam(S, -1), nullptr);
    // One more than SFCN_MAX_PARAMS makes bindParameters throw std::length_error.
    EXPECT_THROW(sim.bindParameters(std::vector<platform::Array>(SFCN_MAX_PARAMS + 1)), std::length_error);
}

TEST(SimulationStructure, InputPointersPointIntoHostBuffers)
{
    platform::SimulationStructure sim;
    SimStruct* S = sim.get();
    ASSERT_EQ(ssSetNumInputPorts(S, 2), 1);
    ssSetInputPortWidth(S, 0, 3);
    ssSetInputPortWidth(S, 1, 0);
    ASSERT_EQ(ssSetNumOutputPorts(S, 1), 1);
    ssSetOutputPortMatrixDimensions(S, 0, 2, 2);
    // Buffers are sized from the widths declared above: 3 and 0 for the inputs, 2 * 2 = 4 for the
    // output.
    sim.allocatePorts();

    auto in = sim.input(0);
    ASSERT_EQ(in.size(), 3u);
    in[0] = 1.5;
    in[2] = -4.0;
    InputRealPtrsType u = ssGetInputPortRealSignalPtrs(S, 0);
    // Each input pointer addresses the host buffer element itself, so writes through sim.input
    // reach the block without a copy.
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(u[i], &in[i]);
    EXPECT_EQ(*u[2], -4.0);
    // Element 1 was never written and reads 0.0, so buffers start zeroed.
    EXPECT_EQ(*u[1], 0.0);
    EXPECT_TRUE(sim.input(1).empty());
    EXPECT_EQ(sim.output(0).size(), 4u);
    EXPECT_EQ(ssGetOutputPortRealSignal(S, 0), sim.output(0).data());
    // Indices past the declared ports throw std::out_of_range instead of giving an empty span.
    EXPECT_THROW(sim.input(2), std::out_of_range);
    EXPECT_THROW(sim.output(1), std::out_of_range);
}

TEST(SimulationStructure, NegativeWidthIsRefused)
{
    platform::SimulationStructure sim;
    SimStruct* S = sim.get();
    ASSERT_EQ(ssSetNumInputPorts(S, 1), 1);
    ssSetInputPortWidth(S, 0, -1);
    // The setter takes -1 without complaint; allocatePorts is where the negative width is
    // rejected, with std::invalid_argument.
    EXPECT_THROW(sim.allocatePorts(), std::invalid_argument);
}

}  // namespace
