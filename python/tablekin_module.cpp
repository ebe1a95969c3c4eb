// The Python module tablekin: numpy in, numpy out, every loop in C++.
//
// Each method takes one sample as 1-D arrays or a batch as 2-D arrays (rows
// along the first axis), checks the shapes, allocates the result, then
// releases the GIL for the whole loop in tablekin::Table. tablekin's errors
// become ValueError (parameters, shapes) and OSError (files).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "tablekin/table.h"

namespace py = pybind11;

namespace {

using InArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The names sit at the positions of the limit kinds, so the units loop below can use a kind index
// directly as the key position; index 0 is displacement and index 3 is force.
const char* const kKindNames[KIN_NUM_LIMIT_KINDS] = {"displacement", "velocity", "acceleration", "force"};

// The view covers every element of the C-contiguous buffer. A 2-D batch therefore becomes one flat
// row-major span, which Table cuts back into rows by width. The view is valid only while `array`
// lives.
std::span<const double> spanOf(const InArray& array) { return {array.data(), static_cast<std::size_t>(array.size())}; }

// The shape every input of one call shares: one sample (1-D) or a batch of
// `rows` samples (2-D).
struct Samples {
    // False means a 1-D input: the result is also 1-D, and `rows` stays 1.
    bool batch = false;
    std::size_t rows = 1;
};

// Checks one input against the expected row width and the shape of the
// inputs before it; `name` is the keyword the user sees.
InArray sampleArray(const py::handle& object, std::size_t width, const char* name, std::optional<Samples>& shape)
{
    // forcecast converts any numeric input, lists included, to a C-contiguous double array. When
    // conversion is impossible, ensure yields a null array rather than raising, which the next
    // line reports.
    InArray array = InArray::ensure(object);
    if (!array) throw py::value_error(std::string(name) + ": expected an array of numbers");
    const py::ssize_t ndim = array.ndim();
    if (ndim != 1 && ndim != 2)
        throw py::value_error(std::string(name) + ": expected a vector or an (N, " + std::to_string(width) +
                              ") array, got " + std::to_string(ndim) + " dimensions");
    // The last axis is the row width in both cases. Example: poses of shape (10, 6) on a 6-DOF
    // table give columns 6 and rows 10; a plain vector of 6 gives columns 6 and one sample.
    const std::size_t columns = static_cast<std::size_t>(array.shape(ndim - 1));
    if (columns != width)
        throw py::value_error(std::string(name) + ": rows of " + std::to_string(width) + " values expected, got " +
                              std::to_string(columns));
    Samples samples{ndim == 2, ndim == 2 ? static_cast<std::size_t>(array.shape(0)) : 1};
    // The first input fixes the shape and every later input must match it exactly; there is no
    // broadcasting. Poses of shape (10, 6) with velocities of shape (6,) fail, because one is a
    // batch and the other is not.
    if (shape && (shape->batch != samples.batch || shape->rows != samples.rows))
        throw py::value_error(std::string(name) + ": its rows do not match those of the arguments before it");
    // Recording the shape here lets the next sampleArray call on the same `shape` compare against
    // it, and lets callers dereference `*shape` once the first call has returned.
    shape = samples;
    return array;
}

// The new array is uninitialised. Table fills every element, because its size checks demand
// exactly rows times width values.
py::array_t<double> resultArray(const Samples& samples, std::size_t width)
{
    if (samples.batch)
        return py::array_t<double>({static_cast<py::ssize_t>(samples.rows), static_cast<py::ssize_t>(width)});
    return py::array_t<double>(static_cast<py::ssize_t>(width));
}

// The mutable span is taken while the GIL is still held, because mutable_data touches the Python
// object; the loops later write through it without the GIL.
std::span<double> spanOf(py::array_t<double>& array)
{
    return {array.mutable_data(), static_cast<std::size_t>(array.size())};
}

// These convert Table's int counts to the size_t widths that sampleArray and resultArray expect.
std::size_t actuatorsOf(const tablekin::Table& t) { return static_cast<std::size_t>(t.numActuators()); }
std::size_t dofsOf(const tablekin::Table& t) { return static_cast<std::size_t>(t.numDofs()); }
std::size_t accelsOf(const tablekin::Table& t) { return static_cast<std::size_t>(t.numAccelerometers()); }

// A dialog value as the block would see it: a scalar is 1 x 1, a vector a
// row (1 x N, as in a parameter file), higher ranks keep their dimensions;
// the data go column-major.
tablekin::ParameterArray parameterArray(const std::string& name, const py::handle& value)
{
    // f_style makes the copied data column-major, the order the dims below describe.
    py::array_t<double, py::array::f_style | py::array::forcecast> array;
    try {
        // A failed conversion ends either as a null array or as a Python error. Both are caught
        // here and reported as one message by the check that follows.
        array = py::array_t<double, py::array::f_style | py::array::forcecast>::ensure(value);
    } catch (const py::error_already_set&) {
    }
    if (!array) throw py::value_error(name + ": expected a real array");
    tablekin::ParameterArray out;
    const py::ssize_t ndim = array.ndim();
    // Example: 2.5 gives dims {1, 1}; [1, 2, 3] gives {1, 3}; a (2, 3) array keeps {2, 3}.
    if (ndim == 0)
        out.dims = {1, 1};
    else if (ndim == 1)
        out.dims = {1, static_cast<std::size_t>(array.shape(0))};
    else
        for (py::ssize_t k = 0; k < ndim; ++k) out.dims.push_back(static_cast<std::size_t>(array.shape(k)));
    // For [[1, 2, 3], [4, 5, 6]] the copied values are 1, 4, 2, 5, 3, 6.
    out.data.assign(array.data(), array.data() + array.size());
    return out;
}

// Each keyword other than `block` becomes a named parameter. Names the block does not know are
// rejected later by Table::fromParameters, not here.
tablekin::Table fromParameters(const py::kwargs& kwargs)
{
    tablekin::NamedParameters parameters;
    std::optional<tablekin::Block> block;
    for (const auto& item : kwargs) {
        const std::string name = py::cast<std::string>(item.first);
        if (name == "block") {
            const std::string value = py::cast<std::string>(item.second);
            if (value == "Jackpos")
                block = tablekin::Block::Jackpos;
            else if (value == "Posjack")
                block = tablekin::Block::Posjack;
            else
                throw py::value_error("block: 'Jackpos' or 'Posjack' expected, got '" + value + "'");
            // `block` selects the model and is never passed on as a parameter.
            continue;
        }
        // A keyword name is unique in kwargs, so each parameter is set once.
        parameters[name] = parameterArray(name, item.second);
    }
    // Without an explicit block, the Jackpos-only parameters tell it, as for a
    // parameter file.
    if (!block)
        block = parameters.count("maxActuatorDispl") != 0 || parameters.count("forwardIterations") != 0
                    ? tablekin::Block::Jackpos
                    : tablekin::Block::Posjack;
    // By this point every Python value has been converted into C++ data, so building the model,
    // the longest part of the call, needs no GIL.
    py::gil_scoped_release release;
    return tablekin::Table::fromParameters(*block, parameters);
}

// This is the shared pattern of the sample methods. The inputs are checked and the output is
// allocated while the GIL is held, and only the C++ loop runs without it.
py::array_t<double> displacements(const tablekin::Table& t, const py::handle& poses)
{
    std::optional<Samples> shape;
    // sampleArray either sets `shape` or throws, so `*shape` is valid afterwards.
    InArray in = sampleArray(poses, dofsOf(t), "poses", shape);
    py::array_t<double> out = resultArray(*shape, actuatorsOf(t));
    auto outSpan = spanOf(out);
    // `release` is declared after `in` and `out`, so it is destroyed first. The GIL is therefore
    // held again before those arrays are destroyed or returned.
    py::gil_scoped_release release;
    t.displacements(spanOf(in), outSpan);
    return out;
}

// `start` and `iterations` are optional. None means the zero pose and the table's own iteration
// count.
py::array_t<double> pose(const tablekin::Table& t, const py::handle& displacements, const py::object& start,
                         const py::object& iterations)
{
    std::optional<Samples> shape;
    InArray in = sampleArray(displacements, actuatorsOf(t), "displacements", shape);
    InArray startArray;
    if (!start.is_none()) {
        // `start` gets its own shape record, so its single pose is not compared with the row count
        // of `displacements`.
        std::optional<Samples> startShape;
        startArray = sampleArray(start, dofsOf(t), "start", startShape);
        if (startShape->batch) throw py::value_error("start: one pose expected");
    }
    // -1 tells Table::pose to use the table's forward iteration count.
    int count = -1;
    if (!iterations.is_none()) {
        const long long value = py::cast<long long>(iterations);
        // The upper bound keeps the cast to int in range; whether the count is usable is judged
        // later by forwardIterationError.
        if (value < 0 || value > 1'000'000'000) throw py::value_error("iterations: a count from 0 up expected");
        count = static_cast<int>(value);
    }
    py::array_t<double> out = resultArray(*shape, dofsOf(t));
    auto outSpan = spanOf(out);
    // An empty span is how Table::pose learns that no start was given.
    const std::span<const double> startSpan = start.is_none() ? std::span<const double>{} : spanOf(startArray);
    py::gil_scoped_release release;
    t.pose(spanOf(in), outSpan, startSpan, count);
    return out;
}

// Table writes each Jacobian as n x d values in row-major order, which matches a C-order (rows, n,
// d) array.
py::array_t<double> jacobian(const tablekin::Table& t, const py::handle& poses)
{
    std::optional<Samples> shape;
    InArray in = sampleArray(poses, dofsOf(t), "poses", shape);
    // Example: 6 actuators, 6 DOFs and a batch of 4 poses give an output of shape (4, 6, 6), which
    // holds 144 values.
    const auto n = static_cast<py::ssize_t>(t.numActuators());
    const auto d = static_cast<py::ssize_t>(t.numDofs());
    py::array_t<double> out =
        shape->batch ? py::array_t<double>({static_cast<py::ssize_t>(shape->rows), n, d}) : py::array_t<double>({n, d});
    auto outSpan = spanOf(out);
    py::gil_scoped_release release;
    t.jacobian(spanOf(in), outSpan);
    return out;
}

// The maps of two inputs (pose and one signal) to one output.
template <auto Method>
py::array_t<double> twoInputMap(const tablekin::Table& t, const py::handle& poses, const py::handle& values,
                                std::size_t valueWidth, const char* valueName, std::size_t outWidth)
{
    // One shape record is shared by both inputs, so the poses and the signal must have the same
    // row count and batch form.
    std::optional<Samples> shape;
    InArray p = sampleArray(poses, dofsOf(t), "poses", shape);
    InArray v = sampleArray(values, valueWidth, valueName, shape);
    py::array_t<double> out = resultArray(*shape, outWidth);
    auto outSpan = spanOf(out);
    py::gil_scoped_release release;
    (t.*Method)(spanOf(p), spanOf(v), outSpan);
    return out;
}

// Method is a pointer to a Table member that is bound at compile time. All three inputs share one
// shape, and the second is always checked as DOF velocities.
template <auto Method>
py::array_t<double> threeInputMap(const tablekin::Table& t, const py::handle& poses, const py::handle& velocities,
                                  const py::handle& values, std::size_t valueWidth, const char* valueName,
                                  std::size_t outWidth)
{
    std::optional<Samples> shape;
    InArray p = sampleArray(poses, dofsOf(t), "poses", shape);
    InArray v = sampleArray(velocities, dofsOf(t), "dof_velocities", shape);
    InArray x = sampleArray(values, valueWidth, valueName, shape);
    py::array_t<double> out = resultArray(*shape, outWidth);
    auto outSpan = spanOf(out);
    py::gil_scoped_release release;
    (t.*Method)(spanOf(p), spanOf(v), spanOf(x), outSpan);
    return out;
}

py::array_t<double> actuatorForces(const tablekin::Table& t, const py::handle& poses, const py::handle& forces,
                                   const py::object& previous)
{
    // The poses and DOF forces share a shape; `previous` is checked separately and must be a
    // single vector.
    std::optional<Samples> shape;
    InArray p = sampleArray(poses, dofsOf(t), "poses", shape);
    InArray f = sampleArray(forces, dofsOf(t), "dof_forces", shape);
    InArray before;
    if (!previous.is_none()) {
        std::optional<Samples> previousShape;
        before = sampleArray(previous, actuatorsOf(t), "previous", previousShape);
        if (previousShape->batch) throw py::value_error("previous: one vector of actuator forces expected");
    }
    py::array_t<double> out = resultArray(*shape, actuatorsOf(t));
    auto outSpan = spanOf(out);
    // An empty span makes Table::actuatorForces start the first row from zero forces.
    const std::span<const double> previousSpan = previous.is_none() ? std::span<const double>{} : spanOf(before);
    py::gil_scoped_release release;
    t.actuatorForces(spanOf(p), spanOf(f), outSpan, previousSpan);
    return out;
}

// Output: a (2, d) array with the minima in row 0 and the maxima in row 1. A limit that was not
// found stays NaN.
py::array_t<double> rangeArray(const tablekin::DofRange& range)
{
    // The width comes from the minima. fillRange appends minima and maxima in the same loop, so
    // both have d entries.
    const auto d = static_cast<py::ssize_t>(range.minimum.size());
    py::array_t<double> out({py::ssize_t{2}, d});
    auto view = out.mutable_unchecked<2>();
    for (py::ssize_t k = 0; k < d; ++k) {
        view(0, k) = range.minimum[static_cast<std::size_t>(k)];
        view(1, k) = range.maximum[static_cast<std::size_t>(k)];
    }
    return out;
}

}  // namespace

PYBIND11_MODULE(tablekin, m)
{
    m.doc() = "Kinematics of a multi-axis test table: the Jackpos/Posjack model for design studies.";
    // Each tablekin error becomes a Python subclass of OSError or ValueError, so callers can catch
    // either the specific class or the built-in one.
    py::register_exception<tablekin::FileError>(m, "FileError", PyExc_OSError);
    py::register_exception<tablekin::ParameterError>(m, "ParameterError", PyExc_ValueError);
    py::register_exception<tablekin::ShapeError>(m, "ShapeError", PyExc_ValueError);
    // The tuple is indexed by DOF code, so DOF_NAMES[code] names any entry of Table.dofs.
    m.attr("DOF_NAMES") = py::make_tuple("x", "y", "z", "roll", "pitch", "yaw");

    using tablekin::Table;
    py::class_<Table>(m, "Table", R"(A table model, prepared at the zero pose as the blocks prepare theirs.

Poses, DOF velocities, accelerations and forces are vectors over the table's
DOFs in the order of `dofs` (translations first); actuator vectors have
`num_actuators` entries, accelerometer vectors `num_accelerometers`. Every
method takes one sample (1-D arrays) or N samples (2-D arrays, one per row).)")
        .def_static(
            "load",
            [](const std::string& path) {
                // The parameter file is read and the model is built without the GIL. The path has
                // already been copied into a std::string.
                py::gil_scoped_release release;
                return Table::load(path);
            },
            py::arg("path"), "A table from a Jackpos or Posjack parameter file (JSON, or MAT by a .mat name).")
        .def_static("from_parameters", &fromParameters,
                    "A table from dialog parameters as keywords (actuatorTypes=..., ...); the block is Jackpos "
                    "when maxActuatorDispl or forwardIterations is given, else Posjack, or block='Jackpos'.")
        .def_property_readonly("block", [](const Table& t) { return std::string(tablekin::blockName(t.block())); })
        .def_property_readonly("num_actuators", &Table::numActuators)
        .def_property_readonly("num_dofs", &Table::numDofs)
        .def_property_readonly("num_accelerometers", &Table::numAccelerometers)
        .def_property_readonly("num_velocity_sensors", &Table::numVelocitySensors)
        .def_property_readonly("num_force_sensors", &Table::numForceSensors)
        .def_property_readonly(
            "dofs", [](const Table& t) { return py::tuple(py::cast(t.dofCodes())); },
            "DOF codes in DOF order: 0..5 = x, y, z, roll, pitch, yaw.")
        .def_property_readonly("dof_names",
                               [](const Table& t) {
                                   // The array is indexed by DOF code, which the `dofs` doc gives
                                   // as 0..5.
                                   static const char* const names[] = {"x", "y", "z", "roll", "pitch", "yaw"};
                                   py::list out;
                                   for (int code : t.dofCodes()) out.append(names[code]);
                                   return py::tuple(out);
                               })
        .def_property_readonly(
            "units",
            [](const Table& t) {
                const tablekin::UnitFactors units = t.units();
                py::dict out;
                // The result maps each kind name to a pair (translational, rotational).
                for (int kind = 0; kind < KIN_NUM_LIMIT_KINDS; ++kind)
                    out[kKindNames[kind]] = py::make_tuple(units.translational[kind], units.rotational[kind]);
                return out;
            },
            "The canonicalUnits factors per kind: (translational, rotational); the rotational displacement "
            "factor turns the table's angle unit into radians.")
        .def_property_readonly("forward_iterations", &Table::forwardIterations)
        .def_property_readonly("updates_matrices", &Table::updatesMatrices)
        .def_property_readonly("euler_rates", &Table::eulerRates)
        .def("displacements", &displacements, py::arg("poses"),
             "Actuator displacements of poses: (N, d) -> (N, n), as Posjack's output 0.")
        .def("pose", &pose, py::arg("displacements"), py::arg("start") = py::none(), py::arg("iterations") = py::none(),
             "Poses of actuator displacements: (N, n) -> (N, d), each row solved from the previous result "
             "(the first from start, default the zero pose), as Jackpos's output 0.")
        .def("jacobian", &jacobian, py::arg("poses"), "Jacobians at poses: (d,) -> (n, d), (N, d) -> (N, n, d).")
        .def(
            "actuator_velocities",
            [](const Table& t, const py::handle& poses, const py::handle& v) {
                // The signal is DOF velocities of width d and the result has width n.
                return twoInputMap<&Table::actuatorVelocities>(t, poses, v, dofsOf(t), "dof_velocities",
                                                               actuatorsOf(t));
            },
            py::arg("poses"), py::arg("dof_velocities"), "DOF velocities -> actuator velocities (Posjack output 1).")
        .def(
            "dof_velocities",
            [](const Table& t, const py::handle& poses, const py::handle& v) {
                // The sensor signal has one value per actuator, width n, and the result is DOF
                // velocities of width d.
                return twoInputMap<&Table::dofVelocities>(t, poses, v, actuatorsOf(t), "sensor_velocities", dofsOf(t));
            },
            py::arg("poses"), py::arg("sensor_velocities"),
            "Velocity-sensor signals -> DOF velocities (Jackpos output 1).")
        .def(
            "accelerometer_signals",
            [](const Table& t, const py::handle& poses, const py::handle& v, const py::handle& a) {
                // dof_velocities and dof_accelerations both have width d; the result has one value
                // per accelerometer.
                return threeInputMap<&Table::accelerometerSignals>(t, poses, v, a, dofsOf(t), "dof_accelerations",
                                                                   accelsOf(t));
            },
            py::arg("poses"), py::arg("dof_velocities"), py::arg("dof_accelerations"),
            "DOF velocities and accelerations -> accelerometer signals (Posjack output 2).")
        .def(
            "dof_accelerations",
            [](const Table& t, const py::handle& poses, const py::handle& v, const py::handle& s) {
                // The signals have one value per accelerometer, and the result is DOF
                // accelerations of width d.
                return threeInputMap<&Table::dofAccelerations>(t, poses, v, s, accelsOf(t), "signals", dofsOf(t));
            },
            py::arg("poses"), py::arg("dof_velocities"), py::arg("signals"),
            "Accelerometer signals -> DOF accelerations (Jackpos output 2).")
        .def("actuator_forces", &actuatorForces, py::arg("poses"), py::arg("dof_forces"),
             py::arg("previous") = py::none(),
             "DOF forces -> actuator forces (Posjack output 3); rows in sequence, each starting from the "
             "previous row's forces (the first from previous, default zeros).")
        .def(
            "dof_forces",
            [](const Table& t, const py::handle& poses, const py::handle& f) {
                // Force-sensor signals have one value per actuator; the result is DOF forces.
                return twoInputMap<&Table::dofForces>(t, poses, f, actuatorsOf(t), "sensor_forces", dofsOf(t));
            },
            py::arg("poses"), py::arg("sensor_forces"), "Force-sensor signals -> DOF forces (Jackpos output 3).")
        .def(
            "dof_ranges",
            [](const Table& t) {
                // All four kinds come from the prepared model. They do not depend on any earlier
                // call.
                const tablekin::DofRanges ranges = t.dofRanges();
                py::dict out;
                out["displacement"] = rangeArray(ranges.displacement);
                out["velocity"] = rangeArray(ranges.velocity);
                out["acceleration"] = rangeArray(ranges.acceleration);
                out["force"] = rangeArray(ranges.force);
                return out;
            },
            "The DOF ranges as `sfhost ranges` prints them: per kind a (2, d) array, row 0 minimum, row 1 "
            "maximum.")
        .def("__repr__", [](const Table& t) {
            // Example: a Jackpos table with 6 actuators and 6 DOFs prints its block name followed
            // by ": 6 actuators, 6 DOFs>".
            return "<tablekin.Table " + std::string(tablekin::blockName(t.block())) + ": " +
                   std::to_string(t.numActuators()) + " actuators, " + std::to_string(t.numDofs()) + " DOFs>";
        });
}
