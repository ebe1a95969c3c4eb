// tablekin: the kinematics of a multi-axis test table for C++ programs.
//
// A Table is built from the dialog parameters of a Jackpos or Posjack block
// (the same checks, the same messages and the same prepared model as the
// blocks), or from a parameter file (JSON or MAT, as sfhost reads them). It
// then answers, for any pose:
//
//   displacements        pose -> actuator displacements (inverse kinematics)
//   pose                 displacements -> pose (forward kinematics, Newton steps)
//   jacobian             d(actuator length)/d(DOF), n x d
//   actuatorVelocities   DOF velocities -> actuator velocities
//   dofVelocities        actuator (velocity-sensor) velocities -> DOF velocities
//   accelerometerSignals DOF velocities and accelerations -> accelerometer readings
//   dofAccelerations     DOF velocities and accelerometer readings -> DOF accelerations
//   actuatorForces       DOF forces -> actuator forces (the force distribution)
//   dofForces            actuator (force-sensor) forces -> DOF forces
//   dofRanges            the DOF envelope of each limit kind
//
// Each map computes what the block computes in one output step at that pose:
// Posjack for the table-to-actuator direction, Jackpos for the other. With
// jacobianUpdateMode 0 the blocks keep the matrices of the zero pose, and so
// do these maps (jacobian excepted, which is always taken at the pose given).
//
// Vectors and units. A DOF vector has numDofs() entries in the order of
// dofCodes() (translations first); an actuator vector has numActuators(),
// an accelerometer vector numAccelerometers(). Translations are in the
// parameters' length unit; rotations in the angle unit that canonicalUnits
// converts to radians (degrees in the example hexapod). With rateType 1 the
// rotational rates and accelerations are Euler-angle rates, otherwise body
// rates. Displacements are lengths relative to the zero pose.
//
// Batches. Every function takes `rows` samples stored row by row (a
// contiguous rows x width block, as a C array or numpy's C order) and writes
// rows x width results the same way. The functions that a block computes
// from its own previous step — pose (starts from the previous pose) and
// actuatorForces (starts from the previous actuator forces) — run the rows
// in sequence and take the state before the first row as an argument; all
// others treat each row alone.
//
// Errors are exceptions derived from tablekin::Error: ParameterError for a
// refused set-up (the block's own message), FileError for a file that cannot
// be read, ShapeError for a vector or batch of the wrong size. Nothing else
// is thrown except std::bad_alloc. A Table is a value: copies are
// independent, and const calls on one Table may run on several threads.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kinmodel.h"

namespace tablekin {

// The block whose dialog parameters describe the table: Jackpos (17
// parameters, with the displacement limits and the forward iteration count)
// or Posjack (15).
enum class Block { Jackpos, Posjack };

std::string_view blockName(Block block);

// The dialog parameter names of a block, in dialog order.
std::vector<std::string_view> parameterNames(Block block);

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A set-up the blocks refuse; what() is the block's message.
class ParameterError : public Error {
public:
    using Error::Error;
};

// A parameter file that cannot be read or decoded; what() names the file.
class FileError : public Error {
public:
    using Error::Error;
};

// An argument of the wrong size; what() names the argument.
class ShapeError : public Error {
public:
    using Error::Error;
};

// One dialog parameter: a real array with MATLAB's dimensions (at least the
// rows and columns; pages after) and its data in column-major order.
struct ParameterArray {
    std::vector<std::size_t> dims;
    std::vector<double> data;

    static ParameterArray scalar(double value);
    static ParameterArray row(std::vector<double> values);  // 1 x n
    static ParameterArray matrix(std::size_t rows, std::size_t cols,
                                 std::vector<double> columnMajor);  // rows x cols
};

// Dialog parameters by name (names from parameterNames). A name the block
// does not have is a ParameterError; a missing one reads as an empty array,
// as a dialog field left empty does.
using NamedParameters = std::map<std::string, ParameterArray, std::less<>>;

// Minimum and maximum of one limit kind, per DOF position.
struct DofRange {
    std::vector<double> minimum;
    std::vector<double> maximum;
};

// The table's DOF envelope: each DOF moving alone from the zero pose until
// the first actuator limit of its kind; NaN where the search found no limit
// (a kind the parameters do not limit, or a direction no limit stops). The
// numbers of `sfhost ranges`, whose "none" / null is NaN here.
struct DofRanges {
    DofRange displacement;
    DofRange velocity;
    DofRange acceleration;
    DofRange force;
};

// The factors of the canonicalUnits parameter: per limit kind, the
// translational factor (column 0) and the rotational one (column 1); the
// rotational displacement factor turns the user's angle unit into radians.
struct UnitFactors {
    double translational[KIN_NUM_LIMIT_KINDS];
    double rotational[KIN_NUM_LIMIT_KINDS];
};

class Table {
public:
    // From parameters in dialog order (missing ones at the end read as empty).
    static Table fromParameters(Block block, const std::vector<ParameterArray>& dialogOrder);
    static Table fromParameters(Block block, const NamedParameters& parameters);
    // From a parameter file: JSON (named or array form) or MAT (a .mat name),
    // the block told by the file's parameters, as sfhost does.
    static Table load(const std::string& path);

    Table(const Table& other);
    Table& operator=(const Table& other);
    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    ~Table();

    Block block() const noexcept { return block_; }
    int numActuators() const noexcept;
    int numDofs() const noexcept;
    int numAccelerometers() const noexcept;
    int numVelocitySensors() const noexcept;
    int numForceSensors() const noexcept;
    // The DOF codes in DOF order (KIN_DOF_X .. KIN_DOF_YAW).
    std::vector<int> dofCodes() const;
    UnitFactors units() const noexcept;
    // Newton steps per forward solve: the Jackpos file's forwardIterations,
    // 3 for a table from Posjack parameters.
    int forwardIterations() const noexcept { return forwardIterations_; }
    bool updatesMatrices() const noexcept;  // jacobianUpdateMode != 0
    bool eulerRates() const noexcept;       // rateType == 1

    // The prepared model, for the low-level kin* functions (read-only; copy
    // it to work on it).
    const KinModel& model() const noexcept { return *prepared_; }

    // poses: rows x d -> out: rows x n. Posjack's output 0.
    void displacements(std::span<const double> poses, std::span<double> out) const;

    // displacements: rows x n -> out: rows x d. Each row is solved from the
    // previous row's result with `iterations` Newton steps (a negative count
    // means forwardIterations()), the first row from `start` (d values; empty
    // means the zero pose). A sample the tracking rejects (not finite, more
    // than a stroke outside the limits, or a diverging solve) repeats the last
    // good pose. Jackpos's output 0.
    void pose(std::span<const double> displacements, std::span<double> out, std::span<const double> start = {},
              int iterations = -1) const;

    // poses: rows x d -> out: rows x (n * d), each Jacobian row-major.
    void jacobian(std::span<const double> poses, std::span<double> out) const;

    // poses, dofVelocities: rows x d -> out: rows x n. Posjack's output 1.
    void actuatorVelocities(std::span<const double> poses, std::span<const double> dofVelocities,
                            std::span<double> out) const;
    // poses: rows x d, sensorVelocities: rows x n -> out: rows x d. Jackpos's
    // output 1 at that pose.
    void dofVelocities(std::span<const double> poses, std::span<const double> sensorVelocities,
                       std::span<double> out) const;
    // poses, dofVelocities, dofAccelerations: rows x d -> out: rows x a.
    // Posjack's output 2 (the centripetal part from the rates included).
    void accelerometerSignals(std::span<const double> poses, std::span<const double> dofVelocities,
                              std::span<const double> dofAccelerations, std::span<double> out) const;
    // poses, dofVelocities: rows x d, signals: rows x a -> out: rows x d.
    // Jackpos's output 2, with dofVelocities in the form of its output 1.
    void dofAccelerations(std::span<const double> poses, std::span<const double> dofVelocities,
                          std::span<const double> signals, std::span<double> out) const;
    // poses, dofForces: rows x d -> out: rows x n. The rows run in sequence,
    // each distribution starting from the previous row's actuator forces
    // (the first from `previous`, n values; empty means zeros), as
    // Posjack's output 3 over consecutive steps.
    void actuatorForces(std::span<const double> poses, std::span<const double> dofForces, std::span<double> out,
                        std::span<const double> previous = {}) const;
    // poses: rows x d, sensorForces: rows x n -> out: rows x d. Jackpos's
    // output 3 at that pose.
    void dofForces(std::span<const double> poses, std::span<const double> sensorForces, std::span<double> out) const;

    DofRanges dofRanges() const;

    // Single-sample conveniences (one row in, a new vector out).
    std::vector<double> displacementsAt(std::span<const double> pose) const;
    std::vector<double> poseFrom(std::span<const double> displacements, std::span<const double> start = {},
                                 int iterations = -1) const;
    std::vector<double> jacobianAt(std::span<const double> pose) const;  // n x d, row-major

private:
    Table(Block block, std::unique_ptr<KinModel> prepared, int forwardIterations);
    // The number of rows of `values` as rows of `width`, or ShapeError.
    static std::size_t rowsOf(std::span<const double> values, std::size_t width, const char* name);
    static void checkSize(std::size_t actual, std::size_t expected, const char* name);
    std::unique_ptr<KinModel> workCopy() const;

    Block block_;
    std::unique_ptr<KinModel> prepared_;
    int forwardIterations_;
};

}  // namespace tablekin
