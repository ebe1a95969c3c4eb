// The Table: a prepared KinModel kept pristine, and per call a working copy
// on which the rows are evaluated in the order the blocks evaluate a step.
//
// Every core function leaves the model describing the pose it was given and
// the next function reads that state; the copy per call makes each call see
// the prepared model (zero pose) first, whatever ran before, so results do
// not depend on call history and const calls may run concurrently.
#include "tablekin/table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "blocks/common/block_params.h"
#include "blocks/common/setup_checks.h"
#include "tablekin/table_file.h"

namespace tablekin {

namespace {

// Posjack parameters carry no iteration count; a table built from them solves
// the forward kinematics with three Newton steps.
constexpr int kPosjackForwardIterations = 3;

// Any block other than Jackpos maps to the Posjack kind.
BlockKind kindOf(Block block) { return block == Block::Jackpos ? BlockKind::Jackpos : BlockKind::Posjack; }

struct ModelDeleter {
    void operator()(KinModel* model) const noexcept { kinDestroy(model); }
};

// A null from kinCreate becomes std::bad_alloc, so callers never hold a null model.
std::unique_ptr<KinModel> newModel()
{
    KinModel* model = kinCreate();
    if (model == nullptr) throw std::bad_alloc();
    return std::unique_ptr<KinModel>(model);
}

// The views blocks/common validates: rows, columns, the product of the rest.
std::vector<BlockParamArray> viewsOf(Block block, const std::vector<ParameterArray>& parameters)
{
    // The names are in dialog order and are used here only to label shape errors.
    const auto names = blockParamNames(kindOf(block));
    std::vector<BlockParamArray> views;
    views.reserve(parameters.size());
    for (std::size_t p = 0; p < parameters.size(); ++p) {
        const ParameterArray& array = parameters[p];
        // The element count is the product of dims. An entry with no dims and no data counts 0 and
        // passes, which is how an absent parameter goes through. Example: dims {2, 3} with 5
        // values throws "5 values for dimensions with 6 elements".
        std::size_t count = array.dims.empty() ? 0 : 1;
        for (std::size_t dim : array.dims) count *= dim;
        if (count != array.data.size()) {
            // Positions beyond the known names are labelled 1-based, e.g. "parameter 12".
            const std::string name = p < names.size() ? std::string(names[p]) : "parameter " + std::to_string(p + 1);
            throw ShapeError(name + ": " + std::to_string(array.data.size()) + " values for dimensions with " +
                             std::to_string(count) + " elements");
        }
        BlockParamArray view;
        // The view points into the ParameterArray's own storage, so the views are valid only while
        // `parameters` lives.
        view.data = array.data.empty() ? nullptr : array.data.data();
        // Example: dims {2, 3, 4} give rows 2, cols 3 and pages multiplied by 4. A 1-D {5} gives 5
        // x 1, and no dims give 0 x 0.
        view.rows = array.dims.size() > 0 ? array.dims[0] : 0;
        view.cols = array.dims.size() > 1 ? array.dims[1] : (array.dims.empty() ? 0 : 1);
        for (std::size_t k = 2; k < array.dims.size(); ++k) view.pages *= array.dims[k];
        views.push_back(view);
    }
    return views;
}

// The model at `pose` as the forward solve leaves it after its last step:
// geometry and lengths at the pose, and in update mode the Jacobian and its
// pseudo-inverse there.
void placeAtPose(KinModel* model, const double* pose)
{
    // The geometry call leaves the model describing `pose`. In update mode the Jacobian and its
    // pseudo-inverse are then rebuilt from that state, so they must come after it.
    kinActuatorGeometry(model, pose, model->poseLength);
    if (model->jacobianUpdateMode != 0) {
        kinJacobian(model);
        // The Jacobian is n x d and its pseudo-inverse goes to jacobianPinv; work1 to work3 are
        // scratch buffers.
        kinPseudoInverse(&model->jacobian[0][0], static_cast<unsigned>(model->numActuators),
                         static_cast<unsigned>(model->numDofs), &model->jacobianPinv[0][0], nullptr,
                         &model->work1[0][0], &model->work2[0][0], &model->work3[0][0]);
    }
}

// Splits a DOF velocity signal into its rotational rates in both forms: as
// given (Euler-angle rates when the table's rate type is 1) and as body
// angular rates.
void rotationalRates(const KinModel* model, const double* dofVelocity, double signalRate[3], double bodyRate[3])
{
    // The rotational part follows the translations in a DOF vector. Example: with 3 translational
    // DOFs, the rates are entries 3, 4 and 5.
    const int nTrans = model->numTransDofs;
    for (int k = 0; k < model->numRotDofs; ++k) signalRate[k] = bodyRate[k] = dofVelocity[nTrans + k];
    // Without Euler rates both outputs stay identical. With them, signalRate keeps the Euler rates
    // and bodyRate receives their body form.
    if (model->rateType == KIN_RATES_EULER) kinDofEulerToBodyRates(model, signalRate, bodyRate);
}

// The blocks build a sensor's matrices only when the parameters declare that
// sensor; without them the map has nothing to work with.
void requireSensors(int count, const char* what)
{
    // A count of 0 means the block built no matrices for that sensor, so the map refuses to run.
    if (count == 0) throw ParameterError(std::string("the table has no ") + what);
}

// Values are appended, so `range` must start empty. It ends with numDofs minima and numDofs
// maxima.
void fillRange(const KinModel* model, int kind, DofRange& range)
{
    // A limit the search did not find is NaN, not 0 (which would read as
    // "cannot move"); sfhost ranges prints it as none / null.
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < model->numDofs; ++k) {
        range.minimum.push_back(kinDofRangeFound(model, kind, k, false) ? kinGetMinimum(model, KIN_SPACE_DOFS, kind, k)
                                                                        : none);
        range.maximum.push_back(kinDofRangeFound(model, kind, k, true) ? kinGetMaximum(model, KIN_SPACE_DOFS, kind, k)
                                                                       : none);
    }
}

}  // namespace

std::string_view blockName(Block block) { return ::blockName(kindOf(block)); }

// The views refer to the block's own name storage; this call does not copy the characters.
std::vector<std::string_view> parameterNames(Block block)
{
    const auto names = blockParamNames(kindOf(block));
    return {names.begin(), names.end()};
}

// A scalar is 1 x 1, as a dialog scalar is.
ParameterArray ParameterArray::scalar(double value) { return {{1, 1}, {value}}; }

// A vector becomes a 1 x n row, as in a parameter file.
ParameterArray ParameterArray::row(std::vector<double> values)
{
    const std::size_t n = values.size();
    return {{1, n}, std::move(values)};
}

// The values must be column-major with rows * cols of them. The count is checked only when the
// table is built, in viewsOf.
ParameterArray ParameterArray::matrix(std::size_t rows, std::size_t cols, std::vector<double> columnMajor)
{
    return {{rows, cols}, std::move(columnMajor)};
}

Table::Table(Block block, std::unique_ptr<KinModel> prepared, int forwardIterations)
    : block_(block), prepared_(std::move(prepared)), forwardIterations_(forwardIterations)
{
}

// The copy gets its own model from newModel, and the source model is assigned into it, so later
// calls on either table work on separate models.
Table::Table(const Table& other)
    : block_(other.block_), prepared_(newModel()), forwardIterations_(other.forwardIterations_)
{
    *prepared_ = *other.prepared_;
}

// The copy is built before *this is touched. If building it throws, *this keeps its old model.
Table& Table::operator=(const Table& other)
{
    if (this != &other) {
        Table copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// A Table that has been moved from holds no model.
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;

// Fewer parameters than the block has are allowed; the missing trailing ones stay absent. The
// steps run in this order: count, shapes, the block's checks, loading, then the check of the
// prepared model.
Table Table::fromParameters(Block block, const std::vector<ParameterArray>& dialogOrder)
{
    const BlockKind kind = kindOf(block);
    if (dialogOrder.size() > static_cast<std::size_t>(blockParamCount(kind)))
        throw ParameterError(std::to_string(dialogOrder.size()) + " parameters given, " +
                             std::string(::blockName(kind)) + " has " + std::to_string(blockParamCount(kind)));
    const std::vector<BlockParamArray> views = viewsOf(block, dialogOrder);
    // The blocks' own checks, loading and refusal of unusable set-ups, in the
    // order of their mdlInitializeSizes.
    if (const char* message = blockParameterError(kind, views)) throw ParameterError(message);
    std::unique_ptr<KinModel> model = newModel();
    loadBlockParameters(kind, views, model.get());
    if (const char* message = preparedModelError(model.get())) throw ParameterError(message);
    const int iterations =
        block == Block::Jackpos ? model->iterationCounts[KIN_ITERATIONS_FORWARD] : kPosjackForwardIterations;
    return Table(block, std::move(model), iterations);
}

// Unknown names are rejected. Known names that are not given stay empty ParameterArrays, which
// viewsOf turns into 0 x 0 views.
Table Table::fromParameters(Block block, const NamedParameters& parameters)
{
    const auto names = blockParamNames(kindOf(block));
    for (const auto& entry : parameters) {
        if (std::find(names.begin(), names.end(), entry.first) == names.end())
            throw ParameterError(std::string(blockName(block)) + " has no parameter named '" + entry.first + "'");
    }
    std::vector<ParameterArray> ordered(names.size());
    for (std::size_t p = 0; p < names.size(); ++p) {
        const auto found = parameters.find(names[p]);
        if (found != parameters.end()) ordered[p] = found->second;
    }
    return fromParameters(block, ordered);
}

Table Table::load(const std::string& path)
{
    // The file decides the block, and the parameters arrive in dialog order.
    ParameterFile file = readTableParameterFile(path);
    return fromParameters(file.block, file.parameters);
}

int Table::numActuators() const noexcept { return prepared_->numActuators; }
int Table::numDofs() const noexcept { return prepared_->numDofs; }
int Table::numAccelerometers() const noexcept { return prepared_->numAccelerometers; }
int Table::numVelocitySensors() const noexcept { return prepared_->numVelocitySensors; }
int Table::numForceSensors() const noexcept { return prepared_->numForceSensors; }
bool Table::updatesMatrices() const noexcept { return prepared_->jacobianUpdateMode != 0; }
bool Table::eulerRates() const noexcept { return prepared_->rateType == KIN_RATES_EULER; }

// The vector holds the first numDofs codes, in DOF order.
std::vector<int> Table::dofCodes() const { return {prepared_->dofCodes, prepared_->dofCodes + prepared_->numDofs}; }

// Each kind's translational and rotational canonicalUnits factors are copied out of the prepared
// model.
UnitFactors Table::units() const noexcept
{
    UnitFactors units{};
    for (int kind = 0; kind < KIN_NUM_LIMIT_KINDS; ++kind) {
        units.translational[kind] = prepared_->canonicalUnits[kind][KIN_UNIT_TRANSLATIONAL];
        units.rotational[kind] = prepared_->canonicalUnits[kind][KIN_UNIT_ROTATIONAL];
    }
    return units;
}

// Example: 18 values of width 6 give 3 rows, and 17 values throw. Width 0 occurs when the table
// has no such values; then only an empty input is accepted, giving 0 rows.
std::size_t Table::rowsOf(std::span<const double> values, std::size_t width, const char* name)
{
    if (width == 0) {
        if (!values.empty()) throw ShapeError(std::string(name) + ": the table has no such values");
        return 0;
    }
    if (values.size() % width != 0)
        throw ShapeError(std::string(name) + ": " + std::to_string(values.size()) + " values are not whole rows of " +
                         std::to_string(width));
    return values.size() / width;
}

// Every span other than the first input is checked against rows times width, so each loop below
// stays inside every buffer.
void Table::checkSize(std::size_t actual, std::size_t expected, const char* name)
{
    if (actual != expected)
        throw ShapeError(std::string(name) + ": " + std::to_string(actual) + " values where " +
                         std::to_string(expected) + " are needed");
}

// The copy starts from the prepared model at the zero pose. A call therefore never sees state left
// by an earlier call.
std::unique_ptr<KinModel> Table::workCopy() const
{
    std::unique_ptr<KinModel> work = newModel();
    *work = *prepared_;
    return work;
}

void Table::displacements(std::span<const double> poses, std::span<double> out) const
{
    const std::size_t n = static_cast<std::size_t>(numActuators());
    const std::size_t d = static_cast<std::size_t>(numDofs());
    const std::size_t rows = rowsOf(poses, d, "poses");
    checkSize(out.size(), rows * n, "displacements (output)");
    auto work = workCopy();
    // Row r reads poses[r*d .. r*d+d) and writes out[r*n .. r*n+n).
    for (std::size_t r = 0; r < rows; ++r) kinActuatorDisplacements(work.get(), &poses[r * d], &out[r * n]);
}

void Table::pose(std::span<const double> displacements, std::span<double> out, std::span<const double> start,
                 int iterations) const
{
    const std::size_t n = static_cast<std::size_t>(numActuators());
    const std::size_t d = static_cast<std::size_t>(numDofs());
    const std::size_t rows = rowsOf(displacements, n, "displacements");
    checkSize(out.size(), rows * d, "poses (output)");
    if (!start.empty()) checkSize(start.size(), d, "start");
    // A negative count selects the table's own count, which the Python binding passes as -1 for
    // None.
    if (iterations < 0) iterations = forwardIterations_;
    if (const char* message = forwardIterationError(static_cast<double>(iterations))) throw ParameterError(message);

    auto work = workCopy();
    kinSetIterationCount(work.get(), KIN_ITERATIONS_FORWARD, iterations);
    // Zero-initialised, this is the zero pose; it is used as the start when none is given.
    double current[MAX_DOFS] = {};
    if (!start.empty()) {
        std::copy(start.begin(), start.end(), current);
        // The model is placed at the start as if a forward solve had just ended there, so the
        // first row tracks from that pose.
        placeAtPose(work.get(), current);
    }
    for (std::size_t r = 0; r < rows; ++r) {
        // `current` is updated in place and carried into the next row. Each row is therefore
        // solved from the previous answer, and the results depend on row order.
        kinTrackPose(work.get(), &displacements[r * n], current);
        std::copy(current, current + d, &out[r * d]);
    }
}

void Table::jacobian(std::span<const double> poses, std::span<double> out) const
{
    const int n = numActuators();
    const int d = numDofs();
    const std::size_t rows = rowsOf(poses, static_cast<std::size_t>(d), "poses");
    // Example: 6 actuators and 6 DOFs give 36 values per pose. Pose r starts at out[36r], and
    // entry (i, k) is at offset 6i + k.
    const std::size_t size = static_cast<std::size_t>(n * d);
    checkSize(out.size(), rows * size, "Jacobians (output)");
    auto work = workCopy();
    for (std::size_t r = 0; r < rows; ++r) {
        // The geometry must describe this pose before kinJacobian reads it.
        kinActuatorGeometry(work.get(), &poses[r * static_cast<std::size_t>(d)], work->poseLength);
        kinJacobian(work.get());
        double* target = &out[r * size];
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < d; ++k) target[i * d + k] = work->jacobian[i][k];
    }
}

void Table::actuatorVelocities(std::span<const double> poses, std::span<const double> dofVelocities,
                               std::span<double> out) const
{
    requireSensors(numVelocitySensors(), "velocity sensors (numVelocitySensors is 0)");
    const std::size_t n = static_cast<std::size_t>(numActuators());
    const std::size_t d = static_cast<std::size_t>(numDofs());
    const std::size_t rows = rowsOf(poses, d, "poses");
    checkSize(dofVelocities.size(), rows * d, "DOF velocities");
    checkSize(out.size(), rows * n, "actuator velocities (output)");
    auto work = workCopy();
    KinModel* model = work.get();
    const bool updating = model->jacobianUpdateMode != 0;
    for (std::size_t r = 0; r < rows; ++r) {
        double displacement[MAX_ACTUATORS];
        // The displacements are discarded. The call is made because it leaves the model describing
        // this pose, which the steps below read.
        kinActuatorDisplacements(model, &poses[r * d], displacement);
        double velocity[MAX_DOFS] = {};
        std::copy_n(&dofVelocities[r * d], d, velocity);
        double signalRate[3] = {};
        double bodyRate[3] = {};
        rotationalRates(model, velocity, signalRate, bodyRate);
        // The velocity map works on body angular rates, so the Euler rates are replaced before
        // mapping.
        for (int k = 0; k < model->numRotDofs; ++k) velocity[model->numTransDofs + k] = bodyRate[k];
        // Only in update mode are the Jacobian and velocity matrix rebuilt at each pose; otherwise
        // the prepared matrices are used for every row.
        if (updating) {
            kinJacobian(model);
            kinBuildVelocityMatrix(model);
        }
        kinDofToActuatorVelocities(model, velocity, &out[r * n]);
    }
}

void Table::dofVelocities(std::span<const double> poses, std::span<const double> sensorVelocities,
                          std::span<double> out) const
{
    requireSensors(numVelocitySensors(), "velocity sensors (numVelocitySensors is 0)");
    const std::size_t n = static_cast<std::size_t>(numActuators());
    const std::size_t d = static_cast<std::size_t>(numDofs());
    const std::size_t rows = rowsOf(poses, d, "poses");
    checkSize(sensorVelocities.size(), rows * n, "sensor velocities");
    checkSize(out.size(), rows * d, "DOF velocities (output)");
    auto work = workCopy();
    KinModel* model = work.get();
    for (std::size_t r = 0; r < rows; ++r) {
        placeAtPose(model, &poses[r * d]);
        double velocity[MAX_DOFS] = {};
        // In update mode the solve uses matrices that placeAtPose has just rebuilt at this pose;
        // otherwise it uses the prepared ones.
        if (model->jacobianUpdateMode != 0)
            kinVelocitiesToDofAtPose(model, &sensorVelocities[r * n], velocity);
        else
            kinVelocitiesToDof(model, &sensorVelocities[r * n], velocity);
        // The map yields body rates. For a table with Euler rates they are converted back, so the
        // output uses the same rate form as the input signals.
        if (model->rateType == KIN_RATES_EULER) {
            double bodyRate[3] = {};
            double eulerRate[3] = {};
            for (int k = 0; k < model->numRotDofs; ++k) bodyRate[k] = velocity[model->numTransDofs + k];
            kinDofBodyToEulerRates(model, bodyRate, eulerRate);
            for (int k = 0; k < model->numRotDofs; ++k) velocity[model->numTransDofs + k] = eulerRate[k];
        }
        std::copy_n(velocity, d, &out[r * d]);
    }
}

void Table::accelerometerSignals(std::span<const double> poses, std::span<const double> dofVelocities,
                                 std::span<const double> dofAccelerations, std::span<double> out) const
{
    requireSensors(numAccelerometers(), "accelerometers (accelLocations is empty)");
    const std::size_t a = static_cast<std::size_t>(numAccelerometers());
    const std::size_t d = static_cast<std::size_t>(numDofs());
    const std::size_t rows = rowsOf(poses, d, "poses");
    checkSize(dofVelocities.size(), rows * d, "DOF velocities");
    checkSize(dofAccelerations.size(), rows * d, "DOF accelerations");
    checkSize(out.size(), rows * a, "accelerometer signals (output)");
    auto work = workCopy();
    KinModel* model = work.get();
    for (std::size_t r = 0; r < rows; ++r) {
        double displacement[MAX_ACTUATORS];
        kinActuatorDisplacements(model, &poses[r * d], displacement);
        double signalRate[3] = {};
        double bodyRate[3] = {};
        // signalRate keeps the Euler rates that the acceleration conversion needs, and bodyRate
        // feeds the centripetal terms.
        rotationalRates(model, &dofVelocities[r * d], signalRate, bodyRate);
        double acceleration[MAX_DOFS] = {};
        std::copy_n(&dofAccelerations[r * d], d, acceleration);
        if (model->jacobianUpdateMode != 0) {
            if (model->rateType == KIN_RATES_EULER) {
                double* rotational = acceleration + model->numTransDofs;
                double body[3] = {};
                // The rotational accelerations are converted in place to body form, using the
                // Euler rates of this row.
                kinDofEulerToBodyAccel(model, rotational, signalRate, body);
                std::copy_n(body, model->numRotDofs, rotational);
            }
            // The centripetal terms depend on the pose and the body rates, so they are recomputed
            // per row only in update mode.
            kinAccelCentripetal(model, bodyRate);
        }
        kinDofToAccels(model, acceleration, &out[r * a]);
    }
}

void Table::dofAccelerations(std::span<const double> poses, std::span<const double> dofVelocities,
                             std::span<const double> signals, std::span<double> out) const
{
    requireSensors(numAccelerometers(), "accelerometers (accelLocations is empty)");
    const std::size_t a = static_cast<std::size_t>(numAccelerometers());
    const std::size_t d = static_cast<std::size_t>(numDofs());
    const std::size_t rows = rowsOf(poses, d, "poses");
    checkSize(dofVelocities.size(), rows * d, "DOF velocities");
    checkSize(signals.size(), rows * a, "accelerometer signals");
    checkSize(out.size(), rows * d, "DOF accelerations (output)");
    auto work = workCopy();
    KinModel* model = work.get();
    for (std::size_t r = 0; r < rows; ++r) {
        placeAtPose(model, &poses[r * d]);
        double signalRate[3] = {};
        double bodyRate[3] = {};
        rotationalRates(model, &dofVelocities[r * d], signalRate, bodyRate);
        // The centripetal terms are set before the signals are solved, because the inverse map
        // accounts for them.
        if (model->jacobianUpdateMode != 0) kinAccelCentripetal(model, bodyRate);
        double acceleration[MAX_DOFS] = {};
        kinAccelsToDof(model, &signals[r * a], acceleration);
        // The solve yields body accelerations, which are converted back to Euler form with this
        // row's Euler rates.
        if (model->rateType == KIN_RATES_EULER) {
            double* rotational = acceleration + model->numTransDofs;
            double euler[3] = {};
            kinDofBodyToEulerAccel(model, rotational, signalRate, euler);
            std::copy_n(euler, model->numRotDofs, rotational);
        }
        std::copy_n(acceleration, d, &out[r * d]);
    }
}

void Table::actuatorForces(std::span<const double> poses, std::span<const double> dofForces, std::span<double> out,
                           std::span<const double> previous) const
{
    requireSensors(numForceSensors(), "force sensors (numForceSensors is 0)");
    const std::size_t n = static_cast<std::size_t>(numActuators());
    const std::size_t d = static_cast<std::size_t>(numDofs());
    const std::size_t rows = rowsOf(poses, d, "poses");
    checkSize(dofForces.size(), rows * d, "DOF forces");
    checkSize(out.size(), rows * n, "actuator forces (output)");
    if (!previous.empty()) checkSize(previous.size(), n, "previous");
    auto work = workCopy();
    KinModel* model = work.get();
    // The starting forces are `previous`, or zeros when it is empty. Copying an empty span copies
    // nothing.
    double force[MAX_ACTUATORS] = {};
    std::copy(previous.begin(), previous.end(), force);
    for (std::size_t r = 0; r < rows; ++r) {
        double displacement[MAX_ACTUATORS];
        kinActuatorDisplacements(model, &poses[r * d], displacement);
        if (model->jacobianUpdateMode != 0) {
            // The Jacobian-transpose force matrix comes from the velocity
            // matrix, which must describe this pose first.
            if (model->modeFlags[KIN_FLAG_FORCE_MATRIX] == 0) {
                kinJacobian(model);
                kinBuildVelocityMatrix(model);
            }
            kinBuildForceMatrix(model);
        }
        // The weights of the previous step's forces (asymmetric limits); the
        // distribution is applied as formed while it still fits, else solved.
        kinSetForceWeights(model, force);
        double dofForce[MAX_DOFS] = {};
        std::copy_n(&dofForces[r * d], d, dofForce);
        // `force` is overwritten with this row's forces and carried into the next row.
        kinDistributeForces(model, dofForce, force);
        std::copy_n(force, n, &out[r * n]);
    }
}

void Table::dofForces(std::span<const double> poses, std::span<const double> sensorForces, std::span<double> out) const
{
    requireSensors(numForceSensors(), "force sensors (numForceSensors is 0)");
    const std::size_t n = static_cast<std::size_t>(numActuators());
    const std::size_t d = static_cast<std::size_t>(numDofs());
    const std::size_t rows = rowsOf(poses, d, "poses");
    checkSize(sensorForces.size(), rows * n, "sensor forces");
    checkSize(out.size(), rows * d, "DOF forces (output)");
    auto work = workCopy();
    KinModel* model = work.get();
    for (std::size_t r = 0; r < rows; ++r) {
        placeAtPose(model, &poses[r * d]);
        if (model->jacobianUpdateMode != 0) {
            // Here placeAtPose has already rebuilt the Jacobian, so when the flag is 0 only the
            // velocity matrix is rebuilt before the force matrix.
            if (model->modeFlags[KIN_FLAG_FORCE_MATRIX] == 0) kinBuildVelocityMatrix(model);
            kinBuildForceMatrix(model);
        }
        double force[MAX_ACTUATORS] = {};
        std::copy_n(&sensorForces[r * n], n, force);
        double dofForce[MAX_DOFS] = {};
        kinForcesToDof(model, force, dofForce);
        std::copy_n(dofForce, d, &out[r * d]);
    }
}

// The ranges are read from the prepared model without a working copy; the reads go through a
// pointer to const.
DofRanges Table::dofRanges() const
{
    DofRanges ranges;
    fillRange(prepared_.get(), KIN_DISPLACEMENT, ranges.displacement);
    fillRange(prepared_.get(), KIN_VELOCITY, ranges.velocity);
    fillRange(prepared_.get(), KIN_ACCELERATION, ranges.acceleration);
    fillRange(prepared_.get(), KIN_FORCE, ranges.force);
    return ranges;
}

// The size is checked first, so exactly one row is evaluated and the result has numActuators
// values.
std::vector<double> Table::displacementsAt(std::span<const double> pose) const
{
    checkSize(pose.size(), static_cast<std::size_t>(numDofs()), "pose");
    std::vector<double> out(static_cast<std::size_t>(numActuators()));
    displacements(pose, out);
    return out;
}

// Both checks ensure a single row. `start` and `iterations` behave as in pose.
std::vector<double> Table::poseFrom(std::span<const double> displacements, std::span<const double> start,
                                    int iterations) const
{
    checkSize(displacements.size(), static_cast<std::size_t>(numActuators()), "displacements");
    std::vector<double> out(static_cast<std::size_t>(numDofs()));
    pose(displacements, out, start, iterations);
    return out;
}

std::vector<double> Table::jacobianAt(std::span<const double> pose) const
{
    checkSize(pose.size(), static_cast<std::size_t>(numDofs()), "pose");
    // The result is one n x d Jacobian in row-major order.
    std::vector<double> out(static_cast<std::size_t>(numActuators() * numDofs()));
    jacobian(pose, out);
    return out;
}

}  // namespace tablekin
