#!/usr/bin/env python3
"""Draws the configurator's compiled-in pictures (tool bar, setup lists, power
dialog) and writes them as C++ data to configurator/picturedata.inc.

Each picture is drawn from simple shapes, sampled 4 x 4 times per pixel so the
edges get intermediate shades, and written either as XPM text (the colour table
reduced to the listed number of colours) or as raw RGB bytes.

Usage: scripts/draw-pictures.py   (rewrites configurator/picturedata.inc)
"""
import math
import os

SUB = 4
GREY = (192, 192, 192)
WHITE = (255, 255, 255)


# ---- shapes: each answers whether a point lies inside ----------------------

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def poly(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def shade(base, dx=0.0, dy=0.0):
    """A colour that darkens towards the right and the bottom."""
    def colour(x, y):
        f = 1.0 - dx * x - dy * y
        return tuple(max(0, min(255, int(c * f))) for c in base)
    return colour


def plain(c):
    return lambda x, y: c


def render(w, h, layers, background):
    """layers: (shape, colour function) painted in order. background: a colour
    or None for transparent. Gives rows of (r, g, b) or None."""
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            acc = [0, 0, 0]
            covered = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB
                    y = py + (sy + 0.5) / SUB
                    c = None
                    for shape, colour in layers:
                        if shape(x, y):
                            c = colour(x, y)
                    if c is None:
                        c = background
                    else:
                        covered += 1
                    if c is not None:
                        acc = [a + b for a, b in zip(acc, c)]
            n = SUB * SUB if background is not None else covered
            if background is None and covered * 2 < SUB * SUB:
                row.append(None)
            else:
                row.append(tuple(round(a / n) for a in acc))
        rows.append(row)
    return rows


def reduce_colours(rows, count, keep=()):
    """Merges the rarest colours into their nearest neighbours until at most
    `count` remain; colours in `keep` are never merged away."""
    while True:
        freq = {}
        for row in rows:
            for c in row:
                if c is not None:
                    freq[c] = freq.get(c, 0) + 1
        opaque_limit = count - (1 if any(c is None for row in rows for c in row) else 0)
        if len(freq) <= opaque_limit:
            return rows
        rare = min((c for c in freq if c not in keep), key=lambda c: (freq[c], c))
        nearest = min((c for c in freq if c != rare),
                      key=lambda c: sum((a - b) ** 2 for a, b in zip(c, rare)))
        rows = [[nearest if c == rare else c for c in row] for row in rows]


XPM_CHARS = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+@$%&*="


def xpm(name, rows, count, keep=()):
    rows = reduce_colours(rows, count, keep)
    colours = []
    for row in rows:
        for c in row:
            if c not in colours:
                colours.append(c)
    colours.sort(key=lambda c: (c is not None, c or (0, 0, 0)))
    chars = {c: (" " if c is None else XPM_CHARS[i]) for i, c in enumerate(colours)}
    h, w = len(rows), len(rows[0])
    lines = ['"%d %d %d 1"' % (w, h, len(colours))]
    for c in colours:
        value = "None" if c is None else "#%02X%02X%02X" % c
        lines.append('"%s c %s"' % (chars[c], value))
    for row in rows:
        lines.append('"' + "".join(chars[c] for c in row) + '"')
    return "static const char* const %s[] = {\n%s\n};\n" % (name, ",\n".join(lines))


def raw(name, rows):
    data = bytes(v for row in rows for c in row for v in c)
    out = []
    for i in range(0, len(data), 16):
        out.append("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]))
    return "static const unsigned char %s[%d] = {\n%s\n};\n" % (name, len(data), ",\n".join(out))


# ---- the pictures ------------------------------------------------------------

def help_page():
    page = poly([(2, 0.5), (10, 0.5), (13.5, 4), (13.5, 14.5), (2, 14.5)])
    inner = poly([(3, 1.5), (9.5, 1.5), (12.5, 4.5), (12.5, 13.5), (3, 13.5)])
    corner = poly([(9.5, 0.5), (9.5, 4.5), (13.5, 4.5)])
    q_arc = minus(ring(9.5, 7.6, 1.1, 2.2), rect(7, 7.6, 9.5, 11))
    q_stem = rect(9.0, 9.4, 10.2, 10.8)
    q_dot = rect(9.0, 11.6, 10.2, 12.7)
    return render(16, 15, [
        (page, plain((0, 0, 0))), (inner, plain(WHITE)), (corner, plain((128, 128, 128))),
        (disc(9.6, 9.5, 4.4), shade((40, 90, 220), 0.02, 0.02)),
        (q_arc, plain(WHITE)), (q_stem, plain(WHITE)), (q_dot, plain(WHITE))], GREY)


def open_folder():
    back = poly([(1, 4), (5, 4), (6, 5.5), (13, 5.5), (13, 13.5), (1, 13.5)])
    front = poly([(3.5, 8), (15.5, 8), (13, 13.5), (1, 13.5)])
    arrow = poly([(9, 1), (13, 1), (13, 0.5), (15.5, 3), (13, 5.5), (13, 4), (10.5, 4), (10.5, 6.5), (9, 6.5)])
    return render(16, 15, [
        (back, shade((30, 70, 170), 0.0, 0.02)), (front, shade((90, 150, 240), 0.01, 0.03)),
        (arrow, shade((20, 170, 40), 0.02, 0.0))], GREY)


def floppy():
    body = poly([(1, 0.5), (13, 0.5), (15, 2.5), (15, 14.5), (1, 14.5)])
    label = rect(3.5, 1, 12.5, 7)
    lines = lambda x, y: label(x, y) and int(y * 2) % 3 == 0 and 4.5 <= x < 11.5
    shutter = rect(4.5, 9.5, 12, 14.5)
    slot = rect(9.5, 10.5, 11, 13.5)
    return render(16, 15, [
        (body, shade((40, 80, 200), 0.02, 0.025)), (label, shade((250, 250, 250), 0.01, 0.0)),
        (lines, plain((120, 120, 160))), (shutter, shade((200, 200, 210), 0.015, 0.0)),
        (slot, plain((40, 40, 80)))], GREY)


def arrow_up():
    arrow = poly([(8, 1), (15, 8), (11, 8), (11, 15), (5, 15), (5, 8), (1, 8)])
    return render(16, 16, [(arrow, shade((60, 120, 240), 0.02, 0.03))], (246, 244, 241))


def printer(mark):
    paper = rect(4, 0.5, 12, 7)
    body = poly([(1, 6), (15, 6), (15, 12), (1, 12)])
    tray = rect(3, 10, 13, 14.5)
    layers = [(paper, plain(WHITE)), (body, shade((150, 150, 150), 0.01, 0.02)),
              (rect(2, 7.5, 3.5, 8.5), plain((0, 200, 0))), (tray, plain((245, 245, 245))),
              (rect(3, 10, 13, 10.8), plain((40, 40, 40)))]
    if mark:
        layers += [(rect(5, 11.5, 11, 12.3), plain((0, 0, 0))), (rect(5, 13, 9.5, 13.8), plain((0, 0, 0)))]
    return render(16, 15, layers, GREY)


def arrow_right():
    arrow = poly([(15, 8), (8, 1), (8, 5), (1, 5), (1, 11), (8, 11), (8, 15)])
    return render(16, 16, [(arrow, shade((50, 110, 240), 0.03, 0.02))], None)


def setup_ring(filled):
    layers = [(ring(8, 8, 5, 7), shade((160, 160, 160), 0.005, 0.01))]
    if filled:
        layers.append((disc(8, 8, 3.6), shade((0, 0, 0))))
    return render(16, 16, layers, WHITE)


def round_button(symbol):
    layers = [(disc(8, 8, 7), shade((210, 210, 210), 0.012, 0.02))]
    if symbol == "bar":
        layers.append((rect(4, 7, 12, 9), plain((50, 50, 50))))
    else:
        layers.append((poly([(6, 4), (12, 8), (6, 12)]), plain((50, 50, 50))))
    return render(16, 16, layers, WHITE)


def high_voltage():
    outer = poly([(69, 2), (136, 123), (2, 123)])
    inner = poly([(69, 18), (122, 115), (16, 115)])
    bolt = poly([(78, 30), (50, 78), (66, 78), (56, 108), (90, 64), (73, 64), (88, 30)])
    return render(138, 126, [
        (outer, plain((0, 0, 0))), (inner, shade((255, 220, 0), 0.0, 0.0015)), (bolt, plain((0, 0, 0)))], None)


def warning_small():
    outer = poly([(15, 1), (29, 29), (1, 29)])
    inner = poly([(15, 4.5), (26.3, 27.2), (3.7, 27.2)])
    bar = poly([(13.8, 10), (16.2, 10), (15.6, 20), (14.4, 20)])
    dot = rect(14, 22, 16, 24.5)
    return render(30, 31, [(outer, plain((0, 0, 0))), (inner, plain((255, 220, 0))),
                           (bar, plain((0, 0, 0))), (dot, plain((0, 0, 0)))], (1, 0, 0))


def main():
    parts = [
        "// The configurator's compiled-in pictures: tool bar, setup lists and the\n"
        "// power dialog.  Written by scripts/draw-pictures.py; do not edit by hand.\n\n",
        raw("toolbar0_rgb", help_page()),
        raw("toolbar1_rgb", open_folder()),
        xpm("toolbar2_xpm", floppy(), 21, keep=(GREY,)),
        raw("toolbar3_rgb", arrow_up()),
        raw("toolbar4_rgb", printer(False)),
        xpm("toolbar5_xpm", arrow_right(), 17),
        raw("toolbar6_rgb", printer(True)),
        xpm("imagelist2_0_xpm", setup_ring(False), 12, keep=(WHITE,)),
        xpm("imagelist2_1_xpm", setup_ring(True), 17, keep=(WHITE, (0, 0, 0))),
        raw("imagelist0_rgb", round_button("bar")),
        raw("imagelist1_rgb", round_button("triangle")),
        xpm("dialog0_xpm", high_voltage(), 16, keep=((0, 0, 0),)),
        raw("dialog1_rgb", warning_small()),
    ]
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "configurator", "picturedata.inc")
    with open(target, "w", newline="\n") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    main()
