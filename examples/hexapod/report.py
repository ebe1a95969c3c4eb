#!/usr/bin/env python3
"""Prints a chain run's report: for every DOF the largest and the RMS
difference between the commands (the motion file, Posjack's inputs) and what
Jackpos recovered from Posjack's outputs (the chain file), for the pose,
velocity, acceleration and force signals.

Usage: report.py MOTION.csv CHAIN.csv [--seconds S] [--dofs z,roll,pitch | --params FILE]
Works for any table: the number of DOFs is read from the motion file's
columns; --dofs or --params (a named JSON parameter file) only name them.
A signal Jackpos leaves at zero (a table without velocity sensors,
accelerometers or force sensors) is listed as such and left out of the bound.
With --seconds, the time the chain took, it also prints steps per second.
Standard library only.
"""
import argparse
import csv
import json
import math
import sys

DOFS = ["x", "y", "z", "roll", "pitch", "yaw"]
SIGNALS = [("pose", "mm | deg"), ("velocity", "mm/s | deg/s"),
           ("acceleration", "mm/s^2 | deg/s^2"), ("force", "N | N mm")]


def read(path):
    with open(path, newline="") as f:
        rows = csv.reader(f)
        header = next(rows)
        columns = {name: [] for name in header}
        for row in rows:
            for name, cell in zip(header, row):
                columns[name].append(float(cell))
    return columns


def dof_names(args, count):
    if args.dofs:
        names = [n.strip() for n in args.dofs.split(",")]
    elif args.params:
        with open(args.params) as f:
            values = json.load(f)["degreesOfFreedom"]
        names = [DOFS[int(v) - 1] for v in (values if isinstance(values, list) else [values])]
    elif count == len(DOFS):
        names = list(DOFS)
    else:
        names = ["dof%d" % (k + 1) for k in range(count)]
    if len(names) != count:
        raise SystemExit("report.py: %d DOF names for %d DOFs in %s" % (len(names), count, args.motion))
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("motion")
    parser.add_argument("chain")
    parser.add_argument("--seconds", type=float)
    parser.add_argument("--dofs", help="the DOF names in the table's order, e.g. z,roll,pitch")
    parser.add_argument("--params", help="take the DOF names from this named JSON parameter file")
    parser.add_argument("--bound", type=float, default=1e-9,
                        help="largest difference allowed, relative to the signal's amplitude (default 1e-9)")
    args = parser.parse_args()
    motion, chain = read(args.motion), read(args.chain)
    steps = len(motion["t"])
    count = sum(1 for name in motion if name.startswith("u0_"))
    names = dof_names(args, count)
    worst = 0.0
    if steps == 0 or count == 0:
        raise SystemExit("report.py: %s has no steps or no pose columns" % args.motion)

    print("Commanded (Posjack inputs) against recovered (Jackpos outputs), %d steps:" % steps)
    print("%-13s %-6s %12s %12s %12s %10s" % ("signal", "DOF", "amplitude", "largest", "RMS", "largest/amp"))
    for port, (signal, units) in enumerate(SIGNALS):
        # Jackpos leaves a signal at zero when the table has no sensors for
        # it (velocity sensors, accelerometers, force sensors).
        recovered = [chain["Jackpos.y%d_%d" % (port, dof)] for dof in range(count)]
        commanded = [motion["u%d_%d" % (port, dof)] for dof in range(count)]
        if all(v == 0 for col in recovered for v in col) and any(v != 0 for col in commanded for v in col):
            print("%-13s %s" % (signal, "all zeros: not measured on this table (no such sensors), left out"))
            continue
        # A DOF commanded to stay at zero is measured against the signal's
        # largest amplitude over all DOFs.
        signal_amplitude = max(abs(v) for col in commanded for v in col)
        for dof, name in enumerate(names):
            cmd = motion["u%d_%d" % (port, dof)]
            got = chain["Jackpos.y%d_%d" % (port, dof)]
            diff = [b - a for a, b in zip(cmd, got)]
            amplitude = max(abs(v) for v in cmd)
            largest = max(abs(d) for d in diff)
            rms = math.sqrt(sum(d * d for d in diff) / len(diff))
            scale = amplitude or signal_amplitude
            ratio = largest / scale if scale else (0.0 if largest == 0 else float("inf"))
            worst = max(worst, ratio)
            print("%-13s %-6s %12.6g %12.3g %12.3g %10.2g" % (signal if dof == 0 else "", name, amplitude,
                                                              largest, rms, ratio))
    print("(units: %s)" % "; ".join("%s %s" % s for s in SIGNALS))
    print("Largest difference relative to its signal's amplitude: %.2g (bound %.2g)" % (worst, args.bound))
    if args.seconds:
        print("Chain Posjack -> Jackpos: %d steps in %.3f s, %.0f steps per second "
              "(reading and writing the files included)" % (steps, args.seconds, steps / args.seconds))
    return 0 if worst <= args.bound else 1


if __name__ == "__main__":
    sys.exit(main())
