/*
 * Opens plug-in blocks and drives them over flat rows of doubles. openBlock builds a host::Block
 * and initialises it, throwing with the block's status on failure. setInputs and getOutputs spread
 * a row across the ports and gather it back, port after port. runBlock calls these around each
 * output step, and jackposInputs chains a Posjack over a trajectory to get Jackpos's inputs.
 */
#include "block_run.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace benchtab {

std::unique_ptr<host::Block> openBlock(std::shared_ptr<const host::Plugin> plugin,
                                       std::vector<platform::Array> parameters)
{
    auto block = std::make_unique<host::Block>(plugin, std::move(parameters));
    if (!block->initialize()) {
        const char* status = block->errorStatus();
        // A null status still gives a message: the plug-in's name and "initialisation failed".
        throw std::runtime_error(plugin->name() + ": " + (status ? status : "initialisation failed"));
    }
    return block;
}

std::unique_ptr<host::Block> openBlock(const char* pluginPath, std::vector<platform::Array> parameters)
{
    return openBlock(std::make_shared<const host::Plugin>(pluginPath), std::move(parameters));
}

Row posjackInputs(const DofCommand& c)
{
    Row row;
    // Four parts of six values each give a 24-double row: pose 0–5, velocity 6–11, acceleration
    // 12–17, force 18–23.
    for (const double* part : {c.pose, c.velocity, c.acceleration, c.force}) row.insert(row.end(), part, part + 6);
    return row;
}

void setInputs(host::Block& block, const double* row)
{
    for (int k = 0; k < block.numInputPorts(); ++k) {
        auto port = block.input(k);
        // The row must hold at least the sum of all port widths, since the pointer moves on by
        // each port's size with no gaps.
        std::copy(row, row + port.size(), port.begin());
        row += port.size();
    }
}

void getOutputs(const host::Block& block, Row& row)
{
    // Cleared first so that a reused row holds only this step's outputs.
    row.clear();
    for (int k = 0; k < block.numOutputPorts(); ++k) {
        auto port = block.output(k);
        row.insert(row.end(), port.begin(), port.end());
    }
}

std::vector<Row> runBlock(host::Block& block, const std::vector<Row>& inputs)
{
    // An empty input list returns no rows and never steps the block.
    std::vector<Row> outputs(inputs.size());
    for (std::size_t s = 0; s < inputs.size(); ++s) {
        setInputs(block, inputs[s].data());
        if (!block.outputs()) throw std::runtime_error(block.name() + ": output step failed");
        getOutputs(block, outputs[s]);
    }
    return outputs;
}

std::vector<Row> jackposInputs(const char* posjackPath, const Setup& setup, const std::vector<DofCommand>& motion)
{
    // The Posjack is built from the same Setup, so its output rows line up port for port with
    // Jackpos's inputs.
    auto posjack = openBlock(posjackPath, blockParameters(BlockKind::Posjack, setup));
    std::vector<Row> inputs;
    for (const DofCommand& c : motion) inputs.push_back(posjackInputs(c));
    return runBlock(*posjack, inputs);
}

}  // namespace benchtab
