"""Shared fixtures of the Python-level tests: where the repository and the
built tools are. TABLETOOLS_BIN names the build's bin folder (default
build/bin of the repository)."""
import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def root():
    return ROOT


@pytest.fixture(scope="session")
def bin_dir():
    path = pathlib.Path(os.environ.get("TABLETOOLS_BIN", ROOT / "build" / "bin"))
    if not (path / "sfhost").exists():
        pytest.skip("no built sfhost in %s (build first, or set TABLETOOLS_BIN)" % path)
    return path


def run(args, cwd=None, check=True):
    """Runs a program, returns (status, stdout, stderr) as text."""
    done = subprocess.run([str(a) for a in args], cwd=cwd, capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError("%s exited %d:\n%s%s" % (args, done.returncode, done.stdout, done.stderr))
    return done.returncode, done.stdout, done.stderr
