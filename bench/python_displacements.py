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
    wall, cpu = [], []
    for _ in range(runs):
        start, start_cpu = time.perf_counter(), time.process_time()
        table.displacements(poses)
        wall.append(time.perf_counter() - start)
        cpu.append(time.process_time() - start_cpu)
    median = len(wall) // 2
    print(f"Python displacements over {count} poses: wall median {sorted(wall)[median] * 1e3:.1f} ms "
          f"(best {min(wall) * 1e3:.1f}), CPU median {sorted(cpu)[median] * 1e3:.1f} ms")


if __name__ == "__main__":
    main()
