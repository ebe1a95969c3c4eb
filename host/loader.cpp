/*
 * Loads S-function blocks and runs them through the stages of their interface. A Plugin either
 * opens a shared library and takes its exported mexFunction, or wraps a linked-in registration
 * entry. Either way it registers once into a scratch SimStruct, so an object that exists has
 * passed the version check and knows its block name. A Block owns a heap SimulationStructure and
 * registers into it again on each initialize. It then binds parameters, runs mdlInitializeSizes,
 * checks the parameter count, allocates ports and runs sample times. Failures of the block become
 * bool results with an error status; misuse of the host throws.
 */
#include "host/loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace host {

namespace {

// dlerror returns null when nothing failed since it was last called, so a failure without a
// message still gets a text.
std::string lastDlError()
{
    const char* e = dlerror();
    return e != nullptr ? e : "unknown error";
}

// countOf(1, "parameter") gives "1 parameter"; countOf(0, ...) and countOf(3, ...) give "0
// parameters" and "3 parameters".
std::string countOf(int n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

}  // namespace

// ---- Plugin -------------------------------------------------------------

void Plugin::LibraryCloser::operator()(void* handle) const noexcept
{
    // The library stays open as long as the Plugin, so entry_, which points into it, stays
    // callable.
    if (handle != nullptr) dlclose(handle);
}

Plugin::Plugin(std::filesystem::path path) : path_(std::move(path))
{
    // dlopen looks a bare file name up in the system library path, not in the
    // current directory; a plug-in named on a command line means the file here.
    const std::filesystem::path where = path_.has_parent_path() ? path_ : std::filesystem::path(".") / path_;
    // Clears any earlier message, so that lastDlError reports this dlopen's failure. RTLD_NOW
    // resolves every symbol now, so a plug-in with an unresolved symbol fails here rather than on
    // first call.
    dlerror();
    library_.reset(dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!library_) {
        throw std::runtime_error("cannot load plug-in " + path_.string() + ": " + lastDlError());
    }
    dlerror();
    void* symbol = dlsym(library_.get(), "mexFunction");
    if (symbol == nullptr) {
        throw std::runtime_error(path_.string() + " is not a MEX plug-in: it exports no mexFunction (" + lastDlError() +
                                 ")");
    }
    // Throws from probe still close the library, because library_ is already constructed and is
    // destroyed on unwinding.
    entry_ = reinterpret_cast<MexFunction>(symbol);
    probe(path_.string() + " is not an S-function plug-in of this host: its mexFunction registers no block");
}

// A linked-in block has no library: registerInto calls the entry directly.
Plugin::Plugin(RegistrationEntry entry) : linkedEntry_(entry)
{
    if (linkedEntry_ == nullptr) throw std::runtime_error("host::Plugin: no registration entry");
    probe("a linked-in block's entry registers no S-function");
}

// A scratch registration tells whether the block speaks this platform's
// interface, and gives the block's name before any instance exists.
void Plugin::probe(const std::string& what)
{
    SimulationStructure scratch;
    if (!registerInto(*scratch.get())) throw std::runtime_error(what);
    name_ = scratch.get()->sfcnName;
}

bool Plugin::registerInto(SimStruct& S) const
{
    // Both are reset first, so that an entry which sets neither fails the check below instead of
    // passing on values from an earlier registration.
    S.registeredVersion = 0;
    S.methods = SFcnMethods{};
    if (linkedEntry_ != nullptr) {
        linkedEntry_(&S);
    } else {
        // The SimStruct travels in the slot of the single right-hand argument, with
        // SFCN_REGISTER_NLHS as the left-hand count.
        const mxArray* prhs[1] = {reinterpret_cast<const mxArray*>(&S)};
        entry_(SFCN_REGISTER_NLHS, nullptr, 1, prhs);
    }
    // mdlInitializeSizes is required because initialize calls it without a null check.
    return S.registeredVersion == SFCN_INTERFACE_VERSION && S.methods.mdlInitializeSizes != nullptr;
}

// ---- Block --------------------------------------------------------------

Block::Block(std::shared_ptr<const Plugin> plugin, std::vector<Array> parameters)
    : plugin_(std::move(plugin)), parameters_(std::move(parameters)), sim_(std::make_unique<SimulationStructure>())
{
    if (!plugin_) throw std::invalid_argument("host::Block: no plug-in");
}

Block::~Block()
{
    // A moved-from block has no sim_ and skips this; terminate itself does nothing unless sizes
    // ran and the block is not yet terminated.
    if (sim_) terminate();
}

// The SimStruct lives on the heap and the parameter views inside the vector's
// buffer, so moving the members keeps every pointer the plug-in holds valid.
Block::Block(Block&& other) noexcept
    : plugin_(std::move(other.plugin_)),
      parameters_(std::move(other.parameters_)),
      sim_(std::move(other.sim_)),
      sizesRan_(std::exchange(other.sizesRan_, false)),
      initialized_(std::exchange(other.initialized_, false)),
      terminated_(std::exchange(other.terminated_, false))
{
}

Block& Block::operator=(Block&& other) noexcept
{
    if (this != &other) {
        // Ends this block's own run before taking the other's state; the other is left with no
        // sim_ and all flags false.
        if (sim_) terminate();
        plugin_ = std::move(other.plugin_);
        parameters_ = std::move(other.parameters_);
        sim_ = std::move(other.sim_);
        sizesRan_ = std::exchange(other.sizesRan_, false);
        initialized_ = std::exchange(other.initialized_, false);
        terminated_ = std::exchange(other.terminated_, false);
    }
    return *this;
}

bool Block::fail(std::string message)
{
    // Returns false so that a caller can return fail(...) as its own result.
    sim_->setHostError(std::move(message));
    return false;
}

bool Block::initializeFailed()
{
    // Unless the block asked to be terminated on exit, a failed initialize counts as terminated,
    // so a later terminate skips mdlTerminate.
    if ((ssGetOptions(sim_->get()) & SS_OPTION_CALL_TERMINATE_ON_EXIT) == 0) terminated_ = true;
    return false;
}

bool Block::initialize()
{
    if (!sim_) throw std::logic_error("host::Block: moved-from block");
    // mdlTerminate of the previous run needs its SimStruct, so it runs before reset wipes it.
    terminate();
    sim_->reset();
    sizesRan_ = false;
    initialized_ = false;
    terminated_ = false;

    SimStruct* S = sim_->get();
    if (!plugin_->registerInto(*S)) {
        return fail(name() + ": registration through mexFunction failed.");
    }
    // Checked before binding, so bindParameters never receives more than SFCN_MAX_PARAMS values.
    if (parameters_.size() > SFCN_MAX_PARAMS) {
        return fail(name() + ": " + countOf(parameterCount(), "parameter") + " given, at most " +
                    std::to_string(SFCN_MAX_PARAMS) + " supported.");
    }
    sim_->bindParameters(parameters_);

    // Set before the call, so that a block whose mdlInitializeSizes fails can still be terminated.
    sizesRan_ = true;
    S->methods.mdlInitializeSizes(S);
    // The block's own message comes first: only the first failure is reported.
    if (ssGetErrorStatus(S) != nullptr) return initializeFailed();

    const int expected = ssGetNumSFcnParams(S);
    // A negative count accepts any number. With 2 expected and 3 given the message ends "3
    // parameters given, 2 expected."
    if (expected >= 0 && expected != parameterCount()) {
        fail(name() + ": " + countOf(parameterCount(), "parameter") + " given, " + std::to_string(expected) +
             " expected.");
        return initializeFailed();
    }

    try {
        // An invalid_argument from port allocation becomes the block's error message instead of
        // escaping.
        sim_->allocatePorts();
    } catch (const std::invalid_argument& e) {
        fail(name() + ": " + e.what() + ".");
        return initializeFailed();
    }

    if (S->methods.mdlInitializeSampleTimes != nullptr) {
        S->methods.mdlInitializeSampleTimes(S);
        if (ssGetErrorStatus(S) != nullptr) return initializeFailed();
    }
    initialized_ = true;
    return true;
}

bool Block::setParameters(std::vector<Array> parameters)
{
    if (!sim_) throw std::logic_error("host::Block: moved-from block");
    // Before sizes ran or after terminate, the values are only stored and take effect at the next
    // initialize.
    if (!sizesRan_ || terminated_) {
        parameters_ = std::move(parameters);
        return true;
    }
    // The running model was built from the current values: a parameter the
    // block declared not tunable keeps them until the next initialize.
    const std::size_t shared = std::min(parameters.size(), parameters_.size());
    for (std::size_t i = 0; i < shared; ++i) {
        // Returning here leaves parameters_ and the bound values unchanged.
        if (!parameterTunable(static_cast<int>(i)) && !(parameters[i] == parameters_[i])) {
            return fail(name() + ": parameter " + std::to_string(i + 1) +
                        " is not tunable and cannot change while the simulation runs.");
        }
    }
    parameters_ = std::move(parameters);

    if (parameters_.size() > SFCN_MAX_PARAMS) {
        // Binds nothing rather than leave the block bound to the values just replaced.
        sim_->bindParameters({});
        return fail(name() + ": " + countOf(parameterCount(), "parameter") + " given, at most " +
                    std::to_string(SFCN_MAX_PARAMS) + " supported.");
    }
    sim_->bindParameters(parameters_);
    // Cleared so that the status below reflects only this check.
    sim_->clearError();
    SimStruct* S = sim_->get();
    const int expected = S->numSFcnParams;
    if (expected >= 0 && expected != parameterCount()) {
        return fail(name() + ": " + countOf(parameterCount(), "parameter") + " given, " + std::to_string(expected) +
                    " expected.");
    }
    if (S->methods.mdlCheckParameters != nullptr) S->methods.mdlCheckParameters(S);
    return S->errorStatus == nullptr;
}

bool Block::outputs()
{
    // Calling outputs before a successful initialize is misuse and throws, rather than returning
    // false.
    if (!initialized()) throw std::logic_error("host::Block: " + name() + " is not initialized");
    SimStruct* S = sim_->get();
    if (S->methods.mdlOutputs != nullptr) S->methods.mdlOutputs(S, 0);
    return S->errorStatus == nullptr;
}

void Block::terminate()
{
    // mdlTerminate runs at most once per initialize, and never before mdlInitializeSizes was
    // called.
    if (!sizesRan_ || terminated_) return;
    terminated_ = true;
    SimStruct* S = sim_->get();
    if (S->methods.mdlTerminate != nullptr) S->methods.mdlTerminate(S);
}

// A moved-from block reports no error.
const char* Block::errorStatus() const noexcept { return sim_ ? sim_->get()->errorStatus : nullptr; }

int Block::expectedParameterCount() const noexcept { return ssGetNumSFcnParams(sim_->get()); }

bool Block::parameterTunable(int index) const noexcept
{
    // Any index outside 0 to SFCN_MAX_PARAMS − 1 reads as not tunable.
    return index >= 0 && index < SFCN_MAX_PARAMS && sim_->get()->sfcnParamTunable[index] != SS_PRM_NOT_TUNABLE;
}

int Block::numInputPorts() const noexcept { return ssGetNumInputPorts(sim_->get()); }
int Block::numOutputPorts() const noexcept { return ssGetNumOutputPorts(sim_->get()); }
int Block::inputWidth(int port) const noexcept { return ssGetInputPortWidth(sim_->get(), port); }

bool Block::inputDirectFeedthrough(int port) const noexcept
{
    return ssGetInputPortDirectFeedThrough(sim_->get(), port) != 0;
}

int Block::outputWidth(int port) const noexcept { return ssGetOutputPortWidth(sim_->get(), port); }

int Block::outputRows(int port) const noexcept
{
    // An out-of-range port gives 0 instead of reading outside outputPorts.
    return port >= 0 && port < numOutputPorts() ? sim_->get()->outputPorts[port].rows : 0;
}

int Block::outputCols(int port) const noexcept
{
    return port >= 0 && port < numOutputPorts() ? sim_->get()->outputPorts[port].cols : 0;
}

bool Block::outputIsMatrix(int port) const noexcept
{
    return port >= 0 && port < numOutputPorts() && sim_->get()->outputPorts[port].matrix != 0;
}

int Block::numSampleTimes() const noexcept { return ssGetNumSampleTimes(sim_->get()); }
double Block::sampleTime(int index) const noexcept { return ssGetSampleTime(sim_->get(), index); }
double Block::offsetTime(int index) const noexcept { return ssGetOffsetTime(sim_->get(), index); }
unsigned Block::options() const noexcept { return ssGetOptions(sim_->get()); }

std::span<double> Block::input(int port) { return sim_->input(port); }
std::span<const double> Block::output(int port) const { return sim_->output(port); }

}  // namespace host
