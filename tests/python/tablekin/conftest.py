"""Shared fixtures: the example hexapod's two tables and a short motion run
through the real blocks by sfhost (Posjack, then Jackpos on its outputs)."""
import csv
import os
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import tablekin

HEXAPOD = Path(os.environ.get("HEXAPOD_DIR", Path(__file__).resolve().parents[2] / "examples" / "hexapod"))
SFHOST = os.environ.get("SFHOST", str(Path(__file__).resolve().parents[2] / "build" / "bin" / "sfhost"))


def read_ports(path):
    """A signal CSV as {port: (steps, width) array}, ports 'u0', 'y1', ..."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header, values = rows[0], np.array(rows[1:], dtype=float)
    ports = {}
    for column, name in enumerate(header):
        port = name.split("_")[0]
        ports.setdefault(port, []).append(values[:, column])
    return {port: np.column_stack(columns) for port, columns in ports.items()}


def write_inputs(path, ports):
    """Writes ports u0.. (each (steps, width)) as an sfhost input CSV."""
    names, columns = [], []
    for k, values in enumerate(ports):
        for j in range(values.shape[1]):
            names.append(f"u{k}_{j}")
            columns.append(values[:, j])
    with open(path, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(names)
        for row in np.column_stack(columns):
            writer.writerow([repr(float(x)) for x in row])


@pytest.fixture(scope="session")
def posjack():
    return tablekin.Table.load(str(HEXAPOD / "posjack.json"))


@pytest.fixture(scope="session")
def jackpos():
    return tablekin.Table.load(str(HEXAPOD / "jackpos.json"))


@pytest.fixture(scope="session")
def block_run(tmp_path_factory):
    """0.4 s of the demo motion at 100 Hz through Posjack, and Posjack's
    outputs through Jackpos, both as the blocks compute them."""
    work = tmp_path_factory.mktemp("blocks")
    motion = work / "motion.csv"
    subprocess.run([sys.executable, str(HEXAPOD / "make_motion.py"), "--seconds", "0.4", "--rate", "100",
                    "-o", str(motion)], check=True)
    subprocess.run([SFHOST, "run", "Posjack", str(HEXAPOD / "posjack.json"), "--input", str(motion),
                    "--output", str(work / "posjack.csv")], check=True)
    posjack_in, posjack_out = read_ports(motion), read_ports(work / "posjack.csv")
    write_inputs(work / "jackpos_in.csv", [posjack_out[f"y{k}"] for k in range(4)])
    subprocess.run([SFHOST, "run", "Jackpos", str(HEXAPOD / "jackpos.json"), "--input",
                    str(work / "jackpos_in.csv"), "--output", str(work / "jackpos.csv")], check=True)
    return posjack_in, posjack_out, read_ports(work / "jackpos.csv")


def assert_close(actual, expected, relative=1e-12):
    """Equal to a tolerance scaled to the signal's size."""
    expected = np.asarray(expected)
    scale = max(1.0, float(np.max(np.abs(expected)))) if expected.size else 1.0
    np.testing.assert_allclose(actual, expected, rtol=0, atol=relative * scale)
