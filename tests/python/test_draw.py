"""sfhost draw, end to end through the built program on the example tables."""
import collections
import re
import shutil
import xml.etree.ElementTree as ET

import pytest

from conftest import run

SVG = "{http://www.w3.org/2000/svg}"
VIEWS = 4  # top, front, side, isometric

# Per example table: its folder, actuators, accelerometers, DOF names.
TABLES = [
    ("hexapod", 6, 6, ["x", "y", "z", "roll", "pitch", "yaw"]),
    ("tripod", 3, 3, ["z", "roll", "pitch"]),
]


def draw(bin_dir, params, out, *options):
    return run([bin_dir / "sfhost", "draw", params, "-o", out] + list(options))


def by_class(tree, cls):
    return [e for e in tree.iter() if e.get("class") == cls]


def views(tree):
    return [g for g in tree.getroot() if g.tag == SVG + "g"]


@pytest.mark.parametrize("table,actuators,accels,dofs", TABLES, ids=[t[0] for t in TABLES])
@pytest.mark.parametrize("block", ["posjack", "jackpos"])
def test_every_actuator_and_accelerometer_is_labelled_in_every_view(
        root, bin_dir, tmp_path, table, actuators, accels, dofs, block):
    out = tmp_path / "table.svg"
    draw(bin_dir, root / "examples" / table / ("%s.json" % block), out)
    tree = ET.parse(out)  # raises on text that is not XML
    assert tree.getroot().tag == SVG + "svg"
    assert len(views(tree)) == VIEWS
    for g in views(tree):
        labels = sorted(int(e.text) for e in by_class(g, "actuator-label"))
        assert labels == list(range(1, actuators + 1))
        assert sorted(e.text for e in by_class(g, "accelerometer-label")) == sorted(
            "a%d" % k for k in range(1, accels + 1))
        assert len(by_class(g, "head-pivot")) == actuators
    text = " ".join(e.text or "" for e in tree.iter(SVG + "text"))
    assert ("Jackpos" if block == "jackpos" else "Posjack") + " table of %s.json" % block in text
    for dof in dofs:
        assert re.search(r"\b%s\b" % dof, text), dof


def front_height(tree):
    """Mean height of the head pivots over the base pivots in the front view
    (page pixels), and the page pixels per length unit from the scale bar."""
    front = views(tree)[1]
    heads = [float(e.get("cy")) for e in by_class(front, "head-pivot")]
    bases = [float(e.get("cy")) for e in by_class(front, "base-pivot")]
    bar = [e for e in by_class(tree.getroot(), "scale-bar") if e.tag == SVG + "line"][0]
    bar_text = [e for e in by_class(tree.getroot(), "scale-bar") if e.tag == SVG + "text"][0].text
    bar_length = float(bar_text.split()[0])
    pixels_per_unit = (float(bar.get("x2")) - float(bar.get("x1"))) / bar_length
    return (sum(bases) / len(bases) - sum(heads) / len(heads)) / pixels_per_unit, bar_text


# The head pivots stand 500 mm over the base pivots in the hexapod's
# parameters; the tripod's actuator base pivots are 100 mm up.
@pytest.mark.parametrize("table,height,pose,heave", [
    ("hexapod", 500.0, "0,0,60,0,0,0", 60.0),
    ("tripod", 400.0, "40,0,0", 40.0),
])
def test_a_heave_pose_raises_the_head_by_its_value(root, bin_dir, tmp_path, table, height, pose, heave):
    params = root / "examples" / table / "posjack.json"
    draw(bin_dir, params, tmp_path / "zero.svg")
    draw(bin_dir, params, tmp_path / "moved.svg", "--pose", pose)
    zero, zero_bar = front_height(ET.parse(tmp_path / "zero.svg"))
    moved, moved_bar = front_height(ET.parse(tmp_path / "moved.svg"))
    assert zero_bar.endswith(" mm") and moved_bar.endswith(" mm")
    # Coordinates are written to 0.01 px, a fraction of a millimetre here.
    assert zero == pytest.approx(height, abs=0.01 * heave)
    assert moved - zero == pytest.approx(heave, abs=0.01 * heave)
    moved_svg = (tmp_path / "moved.svg").read_text()
    zero_svg = (tmp_path / "zero.svg").read_text()
    # The head at the zero pose is drawn dashed only when the pose moves it.
    assert 'stroke-dasharray="6 4"' in moved_svg and 'stroke-dasharray="6 4"' not in zero_svg


def test_the_unit_names_the_scale_bar(root, bin_dir, tmp_path):
    draw(bin_dir, root / "examples/tripod/posjack.json", tmp_path / "t.svg", "--unit", "in")
    _, bar = front_height(ET.parse(tmp_path / "t.svg"))
    assert bar.endswith(" in")


def test_actuators_out_of_reach_are_named(root, bin_dir, tmp_path):
    params = root / "examples/tripod/posjack.json"
    draw(bin_dir, params, tmp_path / "far.svg", "--pose", "150,0,0")
    draw(bin_dir, params, tmp_path / "near.svg", "--pose", "20,0,0")
    assert "Out of reach at this pose: actuator 1 2 3 " in (tmp_path / "far.svg").read_text()
    assert "Out of reach" not in (tmp_path / "near.svg").read_text()


@pytest.mark.skipif(not shutil.which("rsvg-convert"), reason="rsvg-convert (librsvg2-bin) is not installed")
def test_png_through_the_converter(root, bin_dir, tmp_path):
    out = tmp_path / "table.png"
    draw(bin_dir, root / "examples/hexapod/jackpos.json", out)
    data = out.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
    assert width == 1000 and height > 800  # the SVG page's size, one pixel per unit
    assert [p.name for p in tmp_path.iterdir()] == ["table.png"]


@pytest.mark.parametrize("args,message", [
    (["--pose", "1,2"], "--pose has 2 values, "),
    (["--pose", "1,x,3"], "--pose takes numbers separated by commas"),
    (["-o", "table.pdf"], "the output is an .svg or a .png file"),
    (["--block", "Other"], "--block is Jackpos or Posjack"),
])
def test_bad_command_lines_are_refused(root, bin_dir, tmp_path, args, message):
    status, out, err = run([bin_dir / "sfhost", "draw", root / "examples/tripod/posjack.json"] + args,
                           cwd=tmp_path, check=False)
    assert status == 2
    assert message in err
    assert list(tmp_path.iterdir()) == []


def test_svg_to_standard_output_without_o(root, bin_dir):
    _, out, _ = run([bin_dir / "sfhost", "draw", root / "examples/tripod/jackpos.json"])
    labels = collections.Counter(e.text for e in ET.fromstring(out).iter() if e.get("class") == "actuator-label")
    assert labels == {"1": VIEWS, "2": VIEWS, "3": VIEWS}


def test_a_parameter_the_blocks_refuse_is_their_message(root, bin_dir, tmp_path):
    bad = tmp_path / "bad.json"
    bad.write_text((root / "examples/tripod/posjack.json").read_text().replace(
        '"numVelocitySensors": 3', '"numVelocitySensors": 2'))
    status, _, err = run([bin_dir / "sfhost", "draw", bad, "-o", tmp_path / "t.svg"], check=False)
    assert status == 1
    assert "Improper number of velocity sensors" in err
