#!/usr/bin/env python3
"""Writes a motion profile for a table: Posjack's four command inputs (pose,
velocity, acceleration and force, one value per DOF of the table, in the
table's degreesOfFreedom order) sampled at a fixed rate, as an sfhost signal
file.

The DOFs are all six by default (the example hexapod); --dofs names them
(e.g. z,roll,pitch), or --params reads them from a named JSON parameter file.
--amplitudes scales each DOF's pose motion to a largest excursion of its own.

Every DOF moves on two sines of its own frequencies, so that the DOFs are
exercised at once and no two move in step. Velocities and accelerations are
the exact derivatives of the pose (Euler-angle rates for roll, pitch and yaw,
as the table's rateType 1 expects). Lengths are in millimetres, angles in
degrees, forces in newtons and moments in newton-millimetres. The pose starts
at zero, where the blocks are prepared.

Standard library only; Python's repr is the shortest text that reads back to
the same double, as sfhost writes its own numbers.
"""
import argparse
import json
import math
import sys

DOF_NAMES = ["x", "y", "z", "roll", "pitch", "yaw"]

# Per DOF: (amplitude, frequency in Hz) of the two sines.
POSE = [
    ((40.0, 0.50), (12.0, 1.70)),   # x, mm
    ((35.0, 0.65), (10.0, 1.90)),   # y, mm
    ((25.0, 0.80), (8.0, 2.30)),    # z, mm
    ((4.0, 0.55), (1.5, 2.10)),     # roll, deg
    ((3.5, 0.70), (1.2, 1.60)),     # pitch, deg
    ((6.0, 0.45), (2.0, 1.30)),     # yaw, deg
]

# DOF force commands: a constant part (the head's weight on z) and one sine.
FORCE = [
    (0.0, 800.0, 0.9),       # Fx, N
    (0.0, 700.0, 1.1),       # Fy, N
    (4000.0, 1500.0, 0.6),   # Fz, N
    (0.0, 60000.0, 1.3),     # Mx, N mm
    (0.0, 50000.0, 0.75),    # My, N mm
    (0.0, 40000.0, 1.05),    # Mz, N mm
]


def sample(t, dofs, gains):
    """The four inputs at time t for the DOF codes dofs (0 x .. 5 yaw); each
    DOF's two pose sines are multiplied by its gain."""
    pos, vel, acc, frc = [], [], [], []
    for code, gain in zip(dofs, gains):
        (a1, f1), (a2, f2) = POSE[code]
        a1, a2 = a1 * gain, a2 * gain
        w1, w2 = 2 * math.pi * f1, 2 * math.pi * f2
        pos.append(a1 * math.sin(w1 * t) + a2 * math.sin(w2 * t))
        vel.append(a1 * w1 * math.cos(w1 * t) + a2 * w2 * math.cos(w2 * t))
        acc.append(-a1 * w1 * w1 * math.sin(w1 * t) - a2 * w2 * w2 * math.sin(w2 * t))
    for code in dofs:
        mean, amp, f = FORCE[code]
        frc.append(mean + amp * math.sin(2 * math.pi * f * t))
    return pos + vel + acc + frc


def dofs_of(text):
    """'z,roll,pitch' -> [2, 3, 4]."""
    codes = []
    for name in text.split(","):
        name = name.strip()
        if name not in DOF_NAMES:
            raise SystemExit("make_motion.py: unknown DOF %r (one of %s)" % (name, ", ".join(DOF_NAMES)))
        if DOF_NAMES.index(name) in codes:
            raise SystemExit("make_motion.py: DOF %s named twice" % name)
        codes.append(DOF_NAMES.index(name))
    return codes


def dofs_of_params(path):
    """The degreesOfFreedom of a named JSON parameter file (codes 1..6)."""
    with open(path) as f:
        params = json.load(f)
    if not isinstance(params, dict) or "degreesOfFreedom" not in params:
        raise SystemExit("make_motion.py: %s has no degreesOfFreedom (a named parameter file is needed)" % path)
    values = params["degreesOfFreedom"]
    values = values if isinstance(values, list) else [values]
    return dofs_of(",".join(DOF_NAMES[int(v) - 1] for v in values))


def gains_of(text, dofs):
    """Largest pose excursions per DOF -> multipliers of the built-in sines."""
    if text is None:
        return [1.0] * len(dofs)
    values = [float(v) for v in text.split(",")]
    if len(values) != len(dofs):
        raise SystemExit("make_motion.py: %d amplitudes for %d DOFs" % (len(values), len(dofs)))
    return [v / (POSE[c][0][0] + POSE[c][1][0]) for v, c in zip(values, dofs)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=5.0, help="duration (default 5)")
    parser.add_argument("--rate", type=float, default=1000.0, help="samples per second (default 1000)")
    parser.add_argument("--output", "-o", help="output file (default standard output)")
    parser.add_argument("--dofs", help="the table's DOFs in its order, e.g. z,roll,pitch (default all six)")
    parser.add_argument("--params", help="take the DOFs from this named JSON parameter file")
    parser.add_argument("--amplitudes", help="largest pose excursion per DOF, in the DOFs' order and units "
                        "(mm, deg), e.g. 20,2,2 (default: the hexapod's)")
    args = parser.parse_args()
    if args.dofs and args.params:
        parser.error("give --dofs or --params, not both")
    dofs = dofs_of(args.dofs) if args.dofs else dofs_of_params(args.params) if args.params else list(range(6))
    gains = gains_of(args.amplitudes, dofs)

    steps = int(round(args.seconds * args.rate))
    header = ["t"] + ["u%d_%d" % (port, k) for port in range(4) for k in range(len(dofs))]
    out = open(args.output, "w", newline="\n") if args.output else sys.stdout
    with out:
        out.write(",".join(header) + "\n")
        for k in range(steps):
            t = k / args.rate
            out.write(",".join(repr(v) for v in [t] + sample(t, dofs, gains)) + "\n")


if __name__ == "__main__":
    main()
