// info, run and chain: blocks loaded through the host's loader and driven one
// output step per row of the signal file.
#include "commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "blocks/common/block_params.h"
#include "errors.h"
#include "host/loader.h"
#include "io/parameters.h"
#include "io/signals.h"
#include "kinematics/kinmodel.h"
#include "linked_blocks.h"
#include "progress.h"

namespace sfhost {

namespace {

// A block by the name of one linked into sfhost (Jackpos, Posjack), or a
// plug-in file.
std::shared_ptr<const host::Plugin> loadPlugin(const std::string& path)
{
    if (auto linked = linkedBlock(path)) return linked;
    try {
        return std::make_shared<const host::Plugin>(path);
    } catch (const std::exception& e) {
        throw FileError(e.what());
    }
}

std::optional<BlockKind> blockKind(std::string_view name)
{
    if (name == blockName(BlockKind::Jackpos)) return BlockKind::Jackpos;
    if (name == blockName(BlockKind::Posjack)) return BlockKind::Posjack;
    return std::nullopt;
}

struct LoadedBlock {
    std::unique_ptr<host::Block> block;
    std::optional<BlockKind> kind;  // for the blocks whose dialog sfhost knows
    std::string label;              // its name in columns and variables
};

// A plug-in and its parameter file, initialised. The block's own message
// becomes a BlockError; when a parameter's size is what is wrong, a second
// line says which one, as the file names it, and the size it needs.
LoadedBlock openBlock(const std::string& pluginPath, const std::string& paramsPath)
{
    auto plugin = loadPlugin(pluginPath);
    io::ParameterFile file = io::openParameterFile(paramsPath, plugin->name());
    LoadedBlock loaded{std::make_unique<host::Block>(plugin, std::move(file.values)), blockKind(plugin->name()),
                       plugin->name()};
    host::Block& block = *loaded.block;
    if (!block.initialize()) {
        const char* status = block.errorStatus();
        std::string message = status ? status : block.name() + ": initialisation failed";
        if (loaded.kind)
            if (auto problem = io::parameterSizeProblem(*loaded.kind, block.parameters(), file.keys))
                message += "\n" + paramsPath + ": " + *problem;
        throw BlockError(message);
    }
    return loaded;
}

std::string elementName(const std::string& signal, std::size_t element)
{
    return signal + "_" + std::to_string(element);
}

std::string stepText(std::size_t step, bool hasTime, double time)
{
    char text[64];
    if (hasTime)
        std::snprintf(text, sizeof text, "step %zu (t = %.10g)", step + 1, time);
    else
        std::snprintf(text, sizeof text, "step %zu", step + 1);
    return text;
}

// Non-finite values among the outputs: how many, and where the first was.
class NonFiniteWatch {
public:
    void check(const double* values, std::size_t count, std::size_t step, bool hasTime, double time,
               const std::vector<std::string>& names)
    {
        for (std::size_t i = 0; i < count; ++i) {
            if (std::isfinite(values[i])) continue;
            if (count_++ == 0) first_ = stepText(step, hasTime, time) + ", " + names[i];
        }
    }
    std::optional<std::string> warning() const
    {
        if (count_ == 0) return std::nullopt;
        return std::to_string(count_) + " non-finite output value" + (count_ == 1 ? "" : "s") + "; the first at " +
               first_;
    }

private:
    std::size_t count_ = 0;
    std::string first_;
};

// Actuator displacements (a Jackpos block's input port 0) against the
// displacement limits of its parameters, read back from the model the
// blocks' own loader configures from them.
class LimitWatch {
public:
    LimitWatch(const host::Block& block, std::string signal) : signal_(std::move(signal))
    {
        const auto views = blockParamViews(block.parameters());
        KinModel* model = kinCreate();
        if (!model) throw std::bad_alloc();
        configureBlockModel(BlockKind::Jackpos, views, model);
        const int n = block.inputWidth(0);
        for (int i = 0; i < n; ++i) {
            maximum_.push_back(kinGetMaximum(model, 0, 0, i));
            minimum_.push_back(kinGetMinimum(model, 0, 0, i));
        }
        kinDestroy(model);
    }

    void check(std::span<const double> displacement, std::size_t step, bool hasTime, double time)
    {
        for (std::size_t i = 0; i < maximum_.size(); ++i) {
            const double x = displacement[i];
            const double excess = x > maximum_[i] ? x - maximum_[i] : x < minimum_[i] ? minimum_[i] - x : 0.0;
            if (!(excess > 0.0)) continue;
            if (!first_) first_ = First{i, stepText(step, hasTime, time)};
            if (excess > worstExcess_) {
                worstExcess_ = excess;
                worstActuator_ = i;
                worstValue_ = x;
            }
            ++count_;
        }
    }

    std::optional<std::string> warning() const
    {
        if (!first_) return std::nullopt;
        const std::size_t w = worstActuator_;
        const double limit = worstValue_ > maximum_[w] ? maximum_[w] : minimum_[w];
        char worst[160];
        std::snprintf(worst, sizeof worst, "worst %.6g on actuator %zu (%s), limit %.6g", worstValue_, w + 1,
                      elementName(signal_, w).c_str(), limit);
        return "actuator displacements beyond their limits " + std::to_string(count_) + " time" +
               (count_ == 1 ? "" : "s") + ": actuator " + std::to_string(first_->actuator + 1) + " (" +
               elementName(signal_, first_->actuator) + ") first at " + first_->when + "; " + worst;
    }

private:
    struct First {
        std::size_t actuator;
        std::string when;
    };
    std::string signal_;
    std::vector<double> maximum_, minimum_;
    std::optional<First> first_;
    std::size_t count_ = 0;
    double worstExcess_ = 0.0;
    double worstValue_ = 0.0;
    std::size_t worstActuator_ = 0;
};

// Where each input port of a block gets its values at every step: the
// previous block's output port of the same number, or the input row.
struct Feed {
    bool fromPrevious = false;
    std::size_t rowOffset = 0;  // when read from the input row
};

// The shared stepping of run and chain: the input rows (or zeros) feed the
// first block and the ports of later blocks the previous block cannot feed;
// each block's output port k feeds the next block's input port k when the
// widths match; every block's outputs are written in order.
int runSeries(const CommandLine& cl, std::vector<LoadedBlock>& loaded, bool prefixed)
{
    const host::Block& first = *loaded.front().block;
    std::vector<io::SignalSpec> inputs;
    for (int k = 0; k < first.numInputPorts(); ++k)
        inputs.push_back({"u" + std::to_string(k), static_cast<std::size_t>(first.inputWidth(k))});
    const std::size_t firstBlockInputs = inputs.size();

    std::vector<std::vector<Feed>> feeds(loaded.size());
    feeds[0].resize(firstBlockInputs);
    std::vector<std::string> unfed;  // for the message when there is no input file
    for (std::size_t b = 1; b < loaded.size(); ++b) {
        const host::Block& prev = *loaded[b - 1].block;
        const host::Block& block = *loaded[b].block;
        for (int k = 0; k < block.numInputPorts(); ++k) {
            if (k < prev.numOutputPorts() && prev.outputWidth(k) == block.inputWidth(k)) {
                feeds[b].push_back({true, 0});
                continue;
            }
            const std::string signal = loaded[b].label + ".u" + std::to_string(k);
            const auto width = static_cast<std::size_t>(block.inputWidth(k));
            inputs.push_back({signal, width});
            feeds[b].push_back({false, 0});
            std::string why = k < prev.numOutputPorts()
                                  ? prev.name() + " output " + std::to_string(k) + " has width " +
                                        std::to_string(prev.outputWidth(k)) + " but " + block.name() + " input " +
                                        std::to_string(k) + " has width " + std::to_string(width)
                                  : block.name() + " input " + std::to_string(k) + " has no partner: " + prev.name() +
                                        " has only " + std::to_string(prev.numOutputPorts()) + " outputs";
            const std::string columns =
                width == 1 ? "column " + elementName(signal, 0)
                           : "columns " + elementName(signal, 0) + " .. " + elementName(signal, width - 1);
            unfed.push_back(why + "; give it in the input file as " + columns + " (MAT: variable " +
                            io::matVariableName(signal) + ")");
        }
    }

    std::unique_ptr<io::RowSource> source;
    if (cl.input) {
        source = io::openRowSource(*cl.input, inputs, first.name(), firstBlockInputs);
    } else if (!unfed.empty()) {
        throw UsageError("sfhost " + cl.command + ": " + unfed.front());
    }
    const bool hasTime = source && source->hasTime();

    // Offsets of every input signal in the row (after t).
    {
        std::size_t offset = hasTime ? 1 : 0;
        for (std::size_t s = 0; s < firstBlockInputs; ++s) {
            feeds[0][s].rowOffset = offset;
            offset += inputs[s].width;
        }
        for (std::size_t b = 1; b < loaded.size(); ++b)
            for (std::size_t k = 0; k < feeds[b].size(); ++k)
                if (!feeds[b][k].fromPrevious) {
                    feeds[b][k].rowOffset = offset;
                    offset += static_cast<std::size_t>(loaded[b].block->inputWidth(static_cast<int>(k)));
                }
    }

    std::vector<io::SignalSpec> outputs;
    if (hasTime) outputs.push_back({"t", 1});
    std::vector<std::string> outputNames;  // one per output value, for warnings
    if (hasTime) outputNames.push_back("t");
    for (const LoadedBlock& l : loaded) {
        for (int k = 0; k < l.block->numOutputPorts(); ++k) {
            const std::string signal = (prefixed ? l.label + "." : "") + "y" + std::to_string(k);
            const auto width = static_cast<std::size_t>(l.block->outputWidth(k));
            outputs.push_back({signal, width});
            for (std::size_t e = 0; e < width; ++e) outputNames.push_back(elementName(signal, e));
        }
    }
    std::unique_ptr<io::RowSink> sink = io::openRowSink(cl.output, outputs);

    NonFiniteWatch nonFinite;
    std::vector<std::pair<std::size_t, LimitWatch>> limits;  // block index, watch
    for (std::size_t b = 0; b < loaded.size(); ++b)
        if (loaded[b].kind == BlockKind::Jackpos && loaded[b].block->numInputPorts() > 0)
            limits.emplace_back(b,
                                LimitWatch(*loaded[b].block, (b > 0 || prefixed ? loaded[b].label + "." : "") + "u0"));

    std::vector<double> in(source ? source->width() : 0);
    std::vector<double> row(outputNames.size());

    // The step's copies, worked out once: the port buffers stay where they
    // are from initialisation on, and so do the two rows.
    struct Copy {
        const double* from;
        double* to;
        std::size_t count;
    };
    std::vector<std::vector<Copy>> inputCopies(loaded.size()), outputCopies(loaded.size());
    {
        std::size_t col = hasTime ? 1 : 0;
        for (std::size_t b = 0; b < loaded.size(); ++b) {
            host::Block& block = *loaded[b].block;
            for (int k = 0; k < block.numInputPorts(); ++k) {
                const std::span<double> port = block.input(k);
                const Feed& feed = feeds[b][static_cast<std::size_t>(k)];
                if (b > 0 && feed.fromPrevious)
                    inputCopies[b].push_back({loaded[b - 1].block->output(k).data(), port.data(), port.size()});
                else if (source)
                    inputCopies[b].push_back({in.data() + feed.rowOffset, port.data(), port.size()});
            }
            for (int k = 0; k < block.numOutputPorts(); ++k) {
                const auto port = block.output(k);
                outputCopies[b].push_back({port.data(), row.data() + col, port.size()});
                col += port.size();
            }
        }
    }
    std::vector<std::span<const double>> displacements;  // input 0 of each watched block
    for (const auto& [b, watch] : limits) displacements.push_back(loaded[b].block->input(0));

    // A CSV input's length is known only at its end: its runs show no bar
    // unless --steps gives one.
    const std::size_t known = source && source->rows() ? *source->rows() : 0;
    Progress progress(cl.steps ? (known ? std::min(*cl.steps, known) : *cl.steps) : known);
    std::size_t step = 0;
    for (; !cl.steps || step < *cl.steps; ++step) {
        if (source && !source->next(in.data())) break;
        const double time = hasTime ? in[0] : 0.0;
        if (hasTime) row[0] = time;
        for (std::size_t b = 0; b < loaded.size(); ++b) {
            for (const Copy& c : inputCopies[b]) std::copy_n(c.from, c.count, c.to);
            host::Block& block = *loaded[b].block;
            if (!block.outputs()) {
                const char* status = block.errorStatus();
                throw BlockError(status ? status : block.name() + ": output step failed");
            }
            for (const Copy& c : outputCopies[b]) std::copy_n(c.from, c.count, c.to);
        }
        for (std::size_t w = 0; w < limits.size(); ++w) limits[w].second.check(displacements[w], step, hasTime, time);
        nonFinite.check(row.data(), row.size(), step, hasTime, time, outputNames);
        sink->write(row.data());
        progress.update(step + 1);
    }
    if (cl.steps && step < *cl.steps)
        throw InputError(*cl.input, "",
                         "has " + std::to_string(step) + " steps, --steps asks for " + std::to_string(*cl.steps));
    sink->finish();
    for (LoadedBlock& l : loaded) l.block->terminate();

    std::vector<std::string> warnings;
    if (auto w = nonFinite.warning()) warnings.push_back(*w);
    for (const auto& [b, watch] : limits)
        if (auto w = watch.warning()) warnings.push_back(loaded[b].label + ": " + *w);
    for (const std::string& w : warnings) std::cerr << "sfhost " << cl.command << ": warning: " << w << '\n';
    return cl.strict && !warnings.empty() ? kStatusWarnings : 0;
}

}  // namespace

int runInfo(const CommandLine& cl)
{
    LoadedBlock loaded = openBlock(cl.operands[0], cl.operands[1]);
    const host::Block& b = *loaded.block;
    // Two-space indented JSON with one port per line, easy to read and to diff.
    auto portList = [](const std::vector<nlohmann::ordered_json>& ports) {
        std::string text = "[";
        for (std::size_t k = 0; k < ports.size(); ++k) text += (k ? ",\n    " : "\n    ") + ports[k].dump(-1, ' ');
        return text + (ports.empty() ? "]" : "\n  ]");
    };
    std::vector<nlohmann::ordered_json> inputs, outputs;
    for (int k = 0; k < b.numInputPorts(); ++k)
        inputs.push_back({{"width", b.inputWidth(k)}, {"directFeedthrough", b.inputDirectFeedthrough(k)}});
    for (int k = 0; k < b.numOutputPorts(); ++k) {
        if (b.outputIsMatrix(k))
            outputs.push_back({{"rows", b.outputRows(k)}, {"columns", b.outputCols(k)}});
        else
            outputs.push_back({{"width", b.outputWidth(k)}});
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", b.options());
    std::cout << "{\n  \"name\": " << nlohmann::json(b.name()).dump() << ",\n  \"parameters\": " << b.parameterCount()
              << ",\n  \"inputs\": " << portList(inputs) << ",\n  \"outputs\": " << portList(outputs)
              << ",\n  \"sampleTime\": " << nlohmann::json(b.sampleTime(0)).dump()
              << ",\n  \"offsetTime\": " << nlohmann::json(b.offsetTime(0)).dump() << ",\n  \"options\": \"" << hex
              << "\"\n}\n";
    loaded.block->terminate();
    return 0;
}

int runRun(const CommandLine& cl)
{
    std::vector<LoadedBlock> blocks;
    blocks.push_back(openBlock(cl.operands[0], cl.operands[1]));
    return runSeries(cl, blocks, false);
}

int runChain(const CommandLine& cl)
{
    std::vector<LoadedBlock> blocks;
    blocks.push_back(openBlock(cl.operands[0], cl.operands[1]));
    blocks.push_back(openBlock(cl.operands[2], cl.operands[3]));
    // Two blocks of one S-function name are told apart as the command line
    // does: A and B.
    if (blocks[0].label == blocks[1].label) {
        blocks[0].label += "_A";
        blocks[1].label += "_B";
    }
    return runSeries(cl, blocks, true);
}

}  // namespace sfhost
