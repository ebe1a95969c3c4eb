#!/usr/bin/env python3
"""Design study of the example hexapod with tablekin: where can the table go,
how well conditioned is it there, and what actuator forces does a payload
need.

Two slices of the workspace are mapped on a grid:
  - x-y at three heights z (roll = pitch = yaw = 0);
  - roll-pitch at the zero position.
A grid point is reachable when every actuator displacement lies within the
Jackpos file's stroke (maxActuatorDispl). Reachable points are coloured by
  - the condition number of the Jacobian (largest / smallest singular value,
    with each rotational column taken per radian and divided by the head's
    radius, so that a rotation counts as the motion it gives at the head's
    edge and both kinds of DOF are in millimetres), and
  - the largest actuator force the payload wrench needs (the Posjack force
    distribution at that pose).
Writes workspace_condition.png and workspace_force.png into the output
directory (default: the current directory).

    PYTHONPATH=build/python python3 examples/design-study/design_study.py -o build/design-study
"""
import argparse
import json
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import tablekin  # noqa: E402

HEXAPOD = Path(__file__).resolve().parents[1] / "hexapod"

# The payload: 500 kg whose centre of gravity sits 100 mm off-centre in x and
# 200 mm above the head: a downward force and the moment it causes (N, N mm).
PAYLOAD_WEIGHT = 500 * 9.81
PAYLOAD_OFFSET = np.array([100.0, 0.0, 200.0])


def payload_wrench():
    force = np.array([0.0, 0.0, -PAYLOAD_WEIGHT])
    moment = np.cross(PAYLOAD_OFFSET, force)
    return np.concatenate([force, moment])


def analyse(jackpos, posjack, poses, stroke, radius):
    """Reachability, Jacobian condition and the payload's largest actuator
    force for an (N, 6) array of poses; NaN where unreachable."""
    lengths = jackpos.displacements(poses)
    reachable = np.all((lengths <= stroke[1]) & (lengths >= stroke[0]), axis=1)

    # Angles in radians per column: the Jacobian is per DOF unit (degrees here).
    radians_per_unit = jackpos.units["displacement"][1]
    scale = np.where(np.array(jackpos.dofs) >= 3, 1.0 / (radians_per_unit * radius), 1.0)
    singular = np.linalg.svd(jackpos.jacobian(poses) * scale, compute_uv=False)
    condition = singular[:, 0] / singular[:, -1]

    wrench = np.tile(payload_wrench(), (len(poses), 1))
    forces = np.empty((len(poses), posjack.num_actuators))
    for r in range(len(poses)):
        # Each pose on its own: the distribution starts from zero forces.
        forces[r] = posjack.actuator_forces(poses[r], wrench[r])
    peak = np.max(np.abs(forces), axis=1)
    return np.where(reachable, condition, np.nan), np.where(reachable, peak, np.nan)


def xy_slice(heights, extent=260.0, points=81):
    x, y = np.meshgrid(np.linspace(-extent, extent, points), np.linspace(-extent, extent, points))
    slices = []
    for z in heights:
        poses = np.zeros((x.size, 6))
        poses[:, 0], poses[:, 1], poses[:, 2] = x.ravel(), y.ravel(), z
        slices.append((f"x-y at z = {z:g} mm", poses, x, y, "x (mm)", "y (mm)"))
    return slices


def roll_pitch_slice(extent=45.0, points=81):
    roll, pitch = np.meshgrid(np.linspace(-extent, extent, points), np.linspace(-extent, extent, points))
    poses = np.zeros((roll.size, 6))
    poses[:, 3], poses[:, 4] = roll.ravel(), pitch.ravel()
    return [("roll-pitch at the zero position", poses, roll, pitch, "roll (deg)", "pitch (deg)")]


def plot(slices, values, title, label, path, log=False):
    figure, axes = plt.subplots(1, len(slices), figsize=(4.2 * len(slices), 4.2), constrained_layout=True)
    finite = np.concatenate([v[np.isfinite(v)] for v in values])
    norm = matplotlib.colors.LogNorm(finite.min(), finite.max()) if log else matplotlib.colors.Normalize(
        finite.min(), finite.max())
    for axis, (name, _, u, v, ulabel, vlabel), value in zip(axes, slices, values):
        image = axis.pcolormesh(u, v, value.reshape(u.shape), norm=norm, cmap="viridis", shading="auto")
        axis.set_title(name, fontsize=10)
        axis.set_xlabel(ulabel)
        axis.set_ylabel(vlabel)
        axis.set_aspect("equal")
        axis.set_facecolor("0.85")   # grey: out of reach
    figure.colorbar(image, ax=axes, label=label, shrink=0.85)
    figure.suptitle(title)
    figure.savefig(path, dpi=110)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", default=".", help="directory for the PNG files")
    args = parser.parse_args()
    output = Path(args.output)
    output.mkdir(parents=True, exist_ok=True)

    jackpos = tablekin.Table.load(str(HEXAPOD / "jackpos.json"))
    posjack = tablekin.Table.load(str(HEXAPOD / "posjack.json"))
    # The stroke per actuator: the displacement range of the Jackpos file
    # (maxActuatorDispl given as maxima only: the minimum is its negative).
    parameters = json.loads((HEXAPOD / "jackpos.json").read_text())
    limits = np.array(parameters["maxActuatorDispl"], dtype=float)
    stroke = (-limits, limits)
    head = np.array(parameters["headPivotLocations"], dtype=float)
    radius = float(np.mean(np.hypot(head[0], head[1])))

    slices = xy_slice([-60.0, 0.0, 60.0]) + roll_pitch_slice()
    results = [analyse(jackpos, posjack, poses, stroke, radius) for _, poses, *_ in slices]
    conditions, forces = [r[0] for r in results], [r[1] for r in results]
    for (name, *_), c, f in zip(slices, conditions, forces):
        reach = np.isfinite(c)
        print(f"{name}: {reach.mean():.0%} of the grid reachable, condition {np.nanmin(c):.2f}..{np.nanmax(c):.2f}, "
              f"largest actuator force {np.nanmin(f):.0f}..{np.nanmax(f):.0f} N")

    plot(slices, conditions, "Example hexapod: Jacobian condition number (grey: out of stroke)",
         "condition number", output / "workspace_condition.png", log=True)
    plot(slices, forces, f"Largest actuator force for a {PAYLOAD_WEIGHT / 9.81:.0f} kg payload "
         f"at {PAYLOAD_OFFSET.tolist()} mm", "force (N)", output / "workspace_force.png")
    print(f"wrote {output / 'workspace_condition.png'} and {output / 'workspace_force.png'}")


if __name__ == "__main__":
    main()
