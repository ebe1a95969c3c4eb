"""Every drawing fits its page: rendered to pixels, the guide's figures and
sfhost draw's sheets leave a blank strip along the right edge, where a title
or a caption too long for the page would run out."""
import shutil
import struct
import subprocess
import zlib

import pytest

from conftest import run

EDGE = 6  # pixels along the right edge that must stay blank

pytestmark = pytest.mark.skipif(not shutil.which("rsvg-convert"),
                                reason="rsvg-convert (librsvg2-bin) is not installed")


def pixels(png):
    """Width, height and rows of (r, g, b[, a]) tuples of an 8-bit RGB or RGBA PNG."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, header = 8, b"", None
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), bpp * width, [], bytearray(bpp * width)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x:x + bpp]) for x in range(0, stride, bpp)])
        prev = line
    return width, height, rows


def assert_right_edge_blank(svg_path, tmp_path):
    png = tmp_path / (svg_path.stem + ".png")
    subprocess.run(["rsvg-convert", "--background-color=white", "-o", str(png), str(svg_path)], check=True)
    width, _, rows = pixels(png.read_bytes())
    marked = [y for y, row in enumerate(rows) if any(px[:3] != (255, 255, 255) for px in row[width - EDGE:])]
    assert not marked, "%s: something reaches the right edge in pixel rows %s" % (svg_path.name, marked[:10])


def figure_names(root):
    return sorted(p.name for p in (root / "docs/figures").glob("*.svg"))


@pytest.mark.parametrize("name", ["frames.svg", "type1-strut.svg", "type2-slider.svg", "type3-table-plane.svg",
                                  "type4-fixed-plane.svg", "type5-bell-crank.svg"])
def test_guide_figures_fit_their_page(root, tmp_path, name):
    assert name in figure_names(root)
    assert_right_edge_blank(root / "docs/figures" / name, tmp_path)


@pytest.mark.parametrize("params,pose", [("hexapod/jackpos.json", "40,0,30,5,3,10"),
                                         ("tripod/posjack.json", "150,3,-2")])
def test_table_drawings_fit_their_page(root, bin_dir, tmp_path, params, pose):
    svg = tmp_path / "table.svg"
    run([bin_dir / "sfhost", "draw", root / "examples" / params, "--pose", pose, "-o", svg])
    assert_right_edge_blank(svg, tmp_path)
