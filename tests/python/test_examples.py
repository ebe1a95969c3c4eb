"""The example tables end to end: make_motion.py for any DOF list, sfhost
chain through the built plug-ins, report.py on any table's chain output."""
import csv
import math

import pytest

from conftest import run

RATE = 1000.0


def read(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header, data = rows[0], [[float(c) for c in r] for r in rows[1:]]
    return {name: [r[k] for r in data] for k, name in enumerate(header)}


def make_motion(root, out, *args):
    run(["python3", root / "examples/hexapod/make_motion.py", "--seconds", "1", "-o", out] + list(args))
    return read(out)


def test_the_dof_list_comes_from_the_option_or_the_parameter_file(root, tmp_path):
    named = make_motion(root, tmp_path / "a.csv", "--dofs", "z,roll,pitch")
    from_file = make_motion(root, tmp_path / "b.csv", "--params", root / "examples/tripod/posjack.json")
    assert (tmp_path / "a.csv").read_text() == (tmp_path / "b.csv").read_text()
    assert list(named) == ["t"] + ["u%d_%d" % (p, k) for p in range(4) for k in range(3)]
    # The three DOFs move as z, roll and pitch do in the six-DOF profile.
    six = make_motion(root, tmp_path / "c.csv")
    for port in range(4):
        for k, code in enumerate([2, 3, 4]):
            assert named["u%d_%d" % (port, k)] == six["u%d_%d" % (port, code)]


@pytest.mark.parametrize("dofs,amplitudes", [("z,roll,pitch", [20.0, 2.0, 2.0]), ("yaw,x", [5.0, 10.0])])
def test_amplitudes_bound_the_pose_and_the_rates_are_its_derivatives(root, tmp_path, dofs, amplitudes):
    m = make_motion(root, tmp_path / "m.csv", "--dofs", dofs,
                    "--amplitudes", ",".join(str(a) for a in amplitudes), "--rate", str(RATE))
    for k, amplitude in enumerate(amplitudes):
        pose, vel, acc = m["u0_%d" % k], m["u1_%d" % k], m["u2_%d" % k]
        # Two sines whose amplitudes add up to the given excursion.
        assert max(abs(v) for v in pose) <= amplitude
        assert max(abs(v) for v in pose) >= 0.5 * amplitude
        h = 1.0 / RATE
        for series, derivative in ((pose, vel), (vel, acc)):
            scale = max(abs(v) for v in derivative)
            worst = max(abs((series[i + 1] - series[i - 1]) / (2 * h) - derivative[i])
                        for i in range(1, len(series) - 1))
            assert worst < 1e-3 * scale


@pytest.mark.parametrize("args,message", [
    (["--dofs", "z,spin"], "unknown DOF 'spin'"),
    (["--dofs", "z,z"], "DOF z named twice"),
    (["--dofs", "z,roll", "--amplitudes", "1"], "1 amplitudes for 2 DOFs"),
])
def test_make_motion_refuses_bad_lists(root, tmp_path, args, message):
    status, _, err = run(["python3", root / "examples/hexapod/make_motion.py", "-o", tmp_path / "m.csv"] + args,
                         check=False)
    assert status != 0 and message in err


@pytest.fixture(scope="module")
def tripod_chain(root, bin_dir, tmp_path_factory):
    """The tripod through Posjack then Jackpos over one second of motion."""
    work = tmp_path_factory.mktemp("tripod")
    tripod = root / "examples/tripod"
    make_motion(root, work / "motion.csv", "--params", tripod / "posjack.json", "--amplitudes", "20,2,2")
    run([bin_dir / "sfhost", "chain", bin_dir / "Posjack.mexa64", tripod / "posjack.json",
         bin_dir / "Jackpos.mexa64", tripod / "jackpos.json", "--input", work / "motion.csv",
         "--output", work / "chain.csv"])
    return work


def largest_relative_difference(motion, chain, port, count):
    worst = 0.0
    for k in range(count):
        cmd, got = motion["u%d_%d" % (port, k)], chain["Jackpos.y%d_%d" % (port, k)]
        worst = max(worst, max(abs(a - b) for a, b in zip(cmd, got)) / max(abs(v) for v in cmd))
    return worst


@pytest.mark.parametrize("port", [0, 3], ids=["pose", "force"])
def test_jackpos_recovers_the_tripods_pose_and_forces(tripod_chain, port):
    motion, chain = read(tripod_chain / "motion.csv"), read(tripod_chain / "chain.csv")
    assert len(chain["t"]) == len(motion["t"]) == 1000
    assert largest_relative_difference(motion, chain, port, 3) < 1e-9


# On a table with some but not all rotations the rate maps of the two blocks
# agree, so the velocities come back like the pose: Posjack's actuator
# velocities are the time derivative of its displacements there too.
def test_jackpos_recovers_the_tripods_velocities(tripod_chain):
    motion, chain = read(tripod_chain / "motion.csv"), read(tripod_chain / "chain.csv")
    assert largest_relative_difference(motion, chain, 1, 3) < 1e-9


def test_report_reads_any_dof_count(root, tripod_chain):
    report = root / "examples/hexapod/report.py"
    args = ["python3", report, tripod_chain / "motion.csv", tripod_chain / "chain.csv"]
    status, out, _ = run(args + ["--params", root / "examples/tripod/jackpos.json", "--bound", "1e-2"],
                         check=False)
    assert status == 0, out
    rows = [line.split() for line in out.splitlines()]
    # Three DOF rows per signal, named from the parameter file.
    assert [r[0] for r in rows if r and r[0] in ("z", "roll", "pitch")] == ["roll", "pitch"] * 4
    assert sum(1 for r in rows if r[:2] in (["pose", "z"], ["velocity", "z"], ["acceleration", "z"],
                                            ["force", "z"])) == 4
    # The verdict follows the bound: a bound below what any signal reaches fails.
    status, out, _ = run(args + ["--bound", "1e-300"], check=False)
    assert status == 1 and "(bound 1e-300)" in out
    status, out, _ = run(args, check=False)
    assert status == 0 and "(bound 1e-09)" in out, out


def test_report_leaves_out_signals_the_table_does_not_measure(root, bin_dir, tmp_path):
    tripod = root / "examples/tripod"
    params = {}
    for block in ("posjack", "jackpos"):
        text = (tripod / ("%s.json" % block)).read_text()
        text = text.replace('"numForceSensors": 3', '"numForceSensors": 0')
        params[block] = tmp_path / ("%s.json" % block)
        params[block].write_text(text)
    make_motion(root, tmp_path / "motion.csv", "--dofs", "z,roll,pitch", "--amplitudes", "20,2,2")
    run([bin_dir / "sfhost", "chain", bin_dir / "Posjack.mexa64", params["posjack"],
         bin_dir / "Jackpos.mexa64", params["jackpos"], "--input", tmp_path / "motion.csv",
         "--output", tmp_path / "chain.csv"])
    _, out, _ = run(["python3", root / "examples/hexapod/report.py", tmp_path / "motion.csv",
                     tmp_path / "chain.csv", "--dofs", "z,roll,pitch", "--bound", "1e-2"])
    assert "force         all zeros: not measured on this table" in out
