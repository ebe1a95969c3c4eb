"""tablekin from Python: the blocks' outputs (run by sfhost), the C++ core's
numbers (`sfhost ranges --json`), single vectors against batches, and every
error path raising a Python exception."""
import json
import subprocess

import numpy as np
import pytest

import tablekin
from conftest import HEXAPOD, SFHOST, assert_close


def test_posjack_outputs_equal_the_block(posjack, block_run):
    inputs, outputs, _ = block_run
    pose, velocity, acceleration, force = (inputs[f"u{k}"] for k in range(4))
    assert_close(posjack.displacements(pose), outputs["y0"])
    assert_close(posjack.actuator_velocities(pose, velocity), outputs["y1"])
    assert_close(posjack.accelerometer_signals(pose, velocity, acceleration), outputs["y2"])
    assert_close(posjack.actuator_forces(pose, force), outputs["y3"])


def test_jackpos_outputs_equal_the_block(jackpos, block_run):
    inputs, posjack_out, outputs = block_run
    displacements, velocity, signals, forces = (posjack_out[f"y{k}"] for k in range(4))
    pose = jackpos.pose(displacements)
    assert_close(pose, outputs["y0"])
    # The block recovers the commanded motion it was given through Posjack.
    assert_close(pose, inputs["u0"], 1e-6)
    dof_velocity = jackpos.dof_velocities(pose, velocity)
    assert_close(dof_velocity, outputs["y1"])
    assert_close(jackpos.dof_accelerations(pose, dof_velocity, signals), outputs["y2"])
    assert_close(jackpos.dof_forces(pose, forces), outputs["y3"])


@pytest.mark.parametrize("name", ["posjack.json", "jackpos.json"])
def test_dof_ranges_are_those_of_sfhost_ranges(name):
    table = tablekin.Table.load(str(HEXAPOD / name))
    printed = json.loads(subprocess.run([SFHOST, "ranges", str(HEXAPOD / name), "--json"], check=True,
                                        capture_output=True, text=True).stdout)
    ranges = table.dof_ranges()
    assert sorted(ranges) == ["acceleration", "displacement", "force", "velocity"]
    for kind, values in ranges.items():
        assert values.shape == (2, table.num_dofs)
        # sfhost's null (no limit found) is NaN in the module.
        expected = np.array([[dof[kind]["min"] for dof in printed["dofs"]],
                             [dof[kind]["max"] for dof in printed["dofs"]]], dtype=float)
        assert np.array_equal(np.isnan(values), np.isnan(expected)), kind
        found = ~np.isnan(expected)
        assert_close(values[found], expected[found])
    assert [dof["dof"] for dof in printed["dofs"]] == [tablekin.DOF_NAMES[c] for c in table.dofs]


def test_attributes_describe_the_table(jackpos, posjack):
    assert (jackpos.num_actuators, jackpos.dofs, jackpos.block) == (6, (0, 1, 2, 3, 4, 5), "Jackpos")
    assert jackpos.dof_names == ("x", "y", "z", "roll", "pitch", "yaw")
    assert (jackpos.forward_iterations, posjack.forward_iterations) == (4, 3)
    assert jackpos.units["displacement"] == (1.0, pytest.approx(np.pi / 180))


POSES = np.array([[0, 0, 0, 0, 0, 0], [10, -5, 3, 1, -2, 4], [-30, 25, -15, -4, 3, -6], [5, 5, -20, 6, 5, -8]],
                 dtype=float)
RATES = np.array([[20, -10, 5, 3, -2, 4]] * len(POSES), dtype=float)


def stateless_calls(t):
    """Each vectorised map with one batch of arguments; the per-row results
    must not depend on the other rows."""
    lengths = t.displacements(POSES)
    return {
        "displacements": (t.displacements, (POSES,)),
        "jacobian": (t.jacobian, (POSES,)),
        "actuator_velocities": (t.actuator_velocities, (POSES, RATES)),
        "dof_velocities": (t.dof_velocities, (POSES, lengths)),
        "accelerometer_signals": (t.accelerometer_signals, (POSES, RATES, 10 * RATES)),
        "dof_accelerations": (t.dof_accelerations, (POSES, RATES, lengths)),
        "dof_forces": (t.dof_forces, (POSES, 100 * lengths)),
    }


@pytest.mark.parametrize("method", list(stateless_calls(tablekin.Table.load(str(HEXAPOD / "jackpos.json")))))
def test_single_vectors_give_the_batch_rows(jackpos, method):
    function, arguments = stateless_calls(jackpos)[method]
    batch = function(*arguments)
    assert batch.shape[0] == len(POSES)
    for r in range(len(POSES)):
        single = function(*(a[r] for a in arguments))
        assert single.shape == batch.shape[1:]
        np.testing.assert_array_equal(single, batch[r])


def test_sequential_maps_continue_from_the_given_state(jackpos):
    lengths = jackpos.displacements(POSES)
    poses = jackpos.pose(lengths)
    forces = jackpos.actuator_forces(POSES, 1000 * RATES)
    start, previous = None, None
    for r in range(len(POSES)):
        pose = jackpos.pose(lengths[r], start=start)
        force = jackpos.actuator_forces(POSES[r], 1000 * RATES[r], previous=previous)
        np.testing.assert_array_equal(pose, poses[r])
        np.testing.assert_array_equal(force, forces[r])
        start, previous = pose, force
    assert_close(jackpos.pose(lengths, iterations=30), POSES, 1e-9)


def test_from_parameters_equals_the_file(jackpos):
    with open(HEXAPOD / "jackpos.json") as f:
        values = json.load(f)
    force = values.pop("maxActuatorForce")
    values["maxActuatorForce"] = np.array(force["data"]).reshape(force["size"], order="F")
    table = tablekin.Table.from_parameters(**{k: np.array(v, dtype=float) for k, v in values.items()})
    assert table.block == "Jackpos"
    np.testing.assert_array_equal(table.displacements(POSES), jackpos.displacements(POSES))
    for kind, value in table.dof_ranges().items():
        np.testing.assert_array_equal(value, jackpos.dof_ranges()[kind])


def hexapod_parameters():
    with open(HEXAPOD / "posjack.json") as f:
        values = json.load(f)
    force = values.pop("maxActuatorForce")
    values["maxActuatorForce"] = np.array(force["data"]).reshape(force["size"], order="F")
    return values


@pytest.mark.parametrize("change, message", [
    ({"actuatorTypes": []}, "(mdlCheckParameters) Actuator types array is empty."),
    ({"degreesOfFreedom": [1, 7]}, "(mdlCheckParameters) Degree-of-freedom code out of range."),
    ({"numForceSensors": 2}, "(mdlCheckParameters) Improper number of force sensors."),
    ({"headPivotLocations": np.zeros((2, 6))}, "(mdlCheckParameters) Head pivot locations array has wrong size."),
    ({"notAParameter": 1}, "Posjack has no parameter named 'notAParameter'"),
    ({"coordinateSystem": "abc"}, "coordinateSystem: expected a real array"),
    ({"block": "Gain"}, "block: 'Jackpos' or 'Posjack' expected"),
])
def test_invalid_parameters_raise_value_error_with_the_message(change, message):
    values = hexapod_parameters()
    values.update(change)
    with pytest.raises(ValueError) as error:
        tablekin.Table.from_parameters(**values)
    assert str(error.value).startswith(message)


@pytest.mark.parametrize("content, name", [
    (None, "missing.json"), ("{\"actuatorTypes\": [1,", "broken.json"), ("not a MAT file", "broken.mat"),
    ("[1, 2, 3]", "short.json"),
])
def test_unreadable_files_raise(tmp_path, content, name):
    path = tmp_path / name
    if content is not None:
        path.write_text(content)
    with pytest.raises(OSError) as error:
        tablekin.Table.load(str(path))
    assert str(path) in str(error.value)
    assert not isinstance(error.value, ValueError)


@pytest.mark.parametrize("call", [
    lambda t: t.displacements(np.zeros(5)),
    lambda t: t.displacements(np.zeros((3, 7))),
    lambda t: t.displacements(np.zeros((2, 3, 6))),
    lambda t: t.displacements("xyz"),
    lambda t: t.pose(np.zeros((2, 6)), start=np.zeros((2, 6))),
    lambda t: t.pose(np.zeros(6), iterations=-1),
    lambda t: t.pose(np.zeros(6), iterations=5000),
    lambda t: t.jacobian(np.zeros(2)),
    lambda t: t.actuator_velocities(np.zeros((2, 6)), np.zeros((3, 6))),
    lambda t: t.actuator_velocities(np.zeros(6), np.zeros((1, 6))),
    lambda t: t.dof_velocities(np.zeros(6), np.zeros(5)),
    lambda t: t.accelerometer_signals(np.zeros(6), np.zeros(6), np.zeros(5)),
    lambda t: t.dof_accelerations(np.zeros((2, 6)), np.zeros((2, 6)), np.zeros((2, 7))),
    lambda t: t.actuator_forces(np.zeros(6), np.zeros(6), previous=np.zeros(4)),
    lambda t: t.dof_forces(np.zeros(6), np.zeros(()))
])
def test_bad_shapes_raise_value_error(jackpos, call):
    with pytest.raises(ValueError):
        call(jackpos)


def test_maps_without_their_sensors_raise_value_error():
    values = hexapod_parameters()
    values.update(numForceSensors=0, accelLocations=[], accelOrientations=[])
    table = tablekin.Table.from_parameters(**values)
    for call in (lambda: table.actuator_forces(np.zeros(6), np.zeros(6)),
                 lambda: table.dof_accelerations(np.zeros(6), np.zeros(6), np.zeros(0))):
        with pytest.raises(ValueError, match="no (force sensors|accelerometers)"):
            call()


def test_non_finite_input_gives_non_finite_output_or_keeps_the_last_pose(jackpos):
    poses = np.array([[np.nan, 0, 0, 0, 0, 0], [np.inf] * 6])
    assert (~np.isfinite(jackpos.displacements(poses))).any(axis=1).all()
    good = jackpos.displacements(POSES[1])
    solved = jackpos.pose(np.vstack([good, np.full(6, np.nan), np.full(6, 1e9)]), iterations=20)
    np.testing.assert_array_equal(solved[1], solved[0])
    np.testing.assert_array_equal(solved[2], solved[0])
