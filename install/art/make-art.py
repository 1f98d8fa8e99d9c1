#!/usr/bin/env python3
"""Draws the program's pictures: the hand pointer (HAND-M.CUR), the list's reorder
pointer (drag.ico) and the program icon (brindlework-32/48/128/256.png, and brindlework.svg
for any other size).

Plain Python (no imaging library): shapes are sampled 4x4 per pixel for smooth edges.
Run from anywhere; writes next to the installation files: python3 install/art/make-art.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
INSTALL = os.path.dirname(HERE)


def render(size, shade):
    """shade(x, y) -> (r, g, b, a) in 0..1 for a point in unit coordinates (0..1)."""
    px = []
    n = 4
    for j in range(size):
        row = []
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = shade((i + (sx + 0.5) / n) / size, (j + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            if a > 0:
                row.append((acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3], a))
            else:
                row.append((0.0, 0.0, 0.0, 0.0))
        px.append(row)
    return px


def to_bytes(c):
    return tuple(max(0, min(255, int(round(v * 255)))) for v in c)


def png(px):
    h = len(px)
    w = len(px[0])
    raw = b"".join(b"\0" + b"".join(bytes(to_bytes(c)) for c in row) for row in px)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(px, cursor_hotspot=None):
    """A one-image ICO (or CUR when a hotspot is given) with a 32-bit BMP and its AND mask."""
    h = len(px)
    w = len(px[0])
    xor = b"".join(
        b"".join(struct.pack("BBBB", *(lambda c: (c[2], c[1], c[0], c[3]))(to_bytes(c))) for c in row)
        for row in reversed(px))
    mask_row = ((w + 31) // 32) * 4
    mask = b""
    for row in reversed(px):
        bits = bytearray(mask_row)
        for i, c in enumerate(row):
            if c[3] < 0.5:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    kind = 2 if cursor_hotspot else 1
    hx, hy = cursor_hotspot if cursor_hotspot else (1, 32)
    directory = struct.pack("<HHH", 0, kind, 1) + struct.pack(
        "<BBBBHHII", w % 256, h % 256, 0, 0, hx, hy, len(image), 22)
    return directory + image


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def capsule(x, y, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= r * r


def hand_shape(x, y):
    """A pointing hand, finger up, in unit coordinates; 'outline' is the hand grown a little."""
    def body(x, y, grow):
        return (capsule(x, y, 0.34, 0.10, 0.34, 0.55, 0.075 + grow) or           # index finger
                capsule(x, y, 0.48, 0.42, 0.48, 0.62, 0.07 + grow) or            # middle
                capsule(x, y, 0.61, 0.45, 0.61, 0.64, 0.065 + grow) or           # ring
                capsule(x, y, 0.73, 0.50, 0.73, 0.66, 0.06 + grow) or            # little
                capsule(x, y, 0.14, 0.52, 0.27, 0.70, 0.065 + grow) or           # thumb
                inside_round_rect(x, y, 0.26 - grow, 0.52 - grow, 0.80 + grow, 0.92 + grow, 0.14 + grow))
    return body(x, y, 0.0), body(x, y, 0.045)


def hand(x, y):
    fill, outline = hand_shape(x, y)
    if fill:
        return (1.0, 1.0, 1.0, 1.0)
    if outline:
        return (0.0, 0.0, 0.0, 1.0)
    return (0, 0, 0, 0)


def drag(x, y):
    """The reorder pointer: a sheet with an up-and-down arrow."""
    if inside_round_rect(x, y, 0.16, 0.08, 0.84, 0.92, 0.06):
        inner = inside_round_rect(x, y, 0.21, 0.13, 0.79, 0.87, 0.04)
        arrow = (abs(x - 0.5) < 0.05 and 0.28 < y < 0.72) or \
                (y < 0.40 and abs(x - 0.5) < (y - 0.20) * 0.9) or \
                (y > 0.60 and abs(x - 0.5) < (0.80 - y) * 0.9)
        if inner and not arrow:
            return (1.0, 1.0, 1.0, 1.0)
        return (0.10, 0.20, 0.45, 1.0)
    return (0, 0, 0, 0)


TILE = (0.04, 0.04, 0.96, 0.96, 0.18)
PAGE = (0.28, 0.18, 0.72, 0.82, 0.03)
TAWNY = (0.78, 0.55, 0.28)
STRIPE = (0.52, 0.33, 0.16)
INK = (0.35, 0.24, 0.14)
PAPER = (1.0, 0.99, 0.96)


def text_lines():
    """The page's lines of text as (y, x0, x1): every third line ends short, as a paragraph does."""
    return [(0.30 + k * 0.085, 0.34, 0.66 if k % 3 != 2 else 0.55) for k in range(6)]


def stripe_phase(x, y):
    return (x * 1.0 + y * 0.55) * 38.0 + math.sin(y * 9.0) * 2.0


def icon(x, y):
    """A tawny tile with darker brindle stripes, carrying a white page with text lines."""
    if not inside_round_rect(x, y, *TILE):
        return (0, 0, 0, 0)
    if inside_round_rect(x, y, *PAGE):
        for ly, x0, x1 in text_lines():
            if abs(y - ly) < 0.018 and x0 < x < x1:
                return INK + (1.0,)
        return PAPER + (1.0,)
    base = TAWNY if math.sin(stripe_phase(x, y)) < 0.35 else STRIPE
    return base + (1.0,)


def svg_icon():
    """The same icon as vector shapes on a 256-unit canvas. A stripe is where the sine of the
    stripe phase reaches 0.35: the band between two phases, traced down the tile's height."""
    def colour(c):
        return "#%02x%02x%02x" % to_bytes(c)[:3]

    def rect(box, fill):
        x0, y0, x1, y1, r = (v * 256 for v in box)
        return ('<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" rx="%.2f" fill="%s"/>'
                % (x0, y0, x1 - x0, y1 - y0, r, fill))

    low = math.asin(0.35)
    high = math.pi - low
    ys = [i / 64 for i in range(65)]

    def x_at(phase, y):
        return (phase - math.sin(y * 9.0) * 2.0) / 38.0 - y * 0.55

    # Every stripe that crosses the unit square: the phase runs from stripe_phase(0, 0) - 2 to
    # stripe_phase(1, 1) + 2 there.
    first = math.floor((stripe_phase(0, 0) - 2 - high) / (2 * math.pi))
    last = math.ceil((stripe_phase(1, 1) + 2 - low) / (2 * math.pi))
    stripes = []
    for k in range(first, last + 1):
        left = [(x_at(low + 2 * math.pi * k, y), y) for y in ys]
        right = [(x_at(high + 2 * math.pi * k, y), y) for y in reversed(ys)]
        points = " ".join("%.2f,%.2f" % (x * 256, y * 256) for x, y in left + right)
        stripes.append('<polygon points="%s"/>' % points)
    lines = ['<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f"/>'
             % (x0 * 256, (ly - 0.018) * 256, (x1 - x0) * 256, 0.036 * 256)
             for ly, x0, x1 in text_lines()]
    return ("\n".join([
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        '<defs><clipPath id="tile">' + rect(TILE, "#000") + '</clipPath></defs>',
        rect(TILE, colour(TAWNY)),
        '<g clip-path="url(#tile)" fill="%s">' % colour(STRIPE),
        *stripes,
        '</g>',
        rect(PAGE, colour(PAPER)),
        '<g fill="%s">' % colour(INK),
        *lines,
        '</g>',
        '</svg>',
    ]) + "\n").encode()


def write(name, data):
    path = os.path.join(INSTALL, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    write("HAND-M.CUR", ico(render(32, hand), cursor_hotspot=(11, 2)))
    write("drag.ico", ico(render(32, drag)))
    for size in (32, 48, 128, 256):
        write(os.path.join("icons", "brindlework-%d.png" % size), png(render(size, icon)))
    write(os.path.join("icons", "brindlework.svg"), svg_icon())
