#!/usr/bin/env python3
"""Times tablekin's displacements over 1e6 poses of the example hexapod from
Python (the same poses as bench_tablekin's C++ loop). Not a test: prints the
best of a few runs in milliseconds.

    PYTHONPATH=build/python python3 bench/python_displacements.py
"""
import time
from pathlib import Path

import numpy as np

import tablekin

ROOT = Path(__file__).resolve().parents[1]
AMPLITUDE = np.array([40, 35, 25, 4, 3.5, 6])
FREQUENCY = np.array([0.5, 0.65, 0.8, 0.55, 0.7, 0.45])


def main(count=1_000_000, runs=5):
    table = tablekin.Table.load(str(ROOT / "examples" / "hexapod" / "posjack.json"))
    t = np.arange(count)[:, None] * 1e-3
    poses = AMPLITUDE * np.sin(2 * np.pi * FREQUENCY * t)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        table.displacements(poses)
        times.append(time.perf_counter() - start)
    best, median = min(times), sorted(times)[len(times) // 2]
    print(f"Python displacements over {count} poses: best {best * 1e3:.1f} ms, median {median * 1e3:.1f} ms "
          f"({count / best / 1e6:.2f} M poses/s)")


if __name__ == "__main__":
    main()
