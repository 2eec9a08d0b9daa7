#!/usr/bin/env python3
"""Draws the link icons of both modules and writes them as .ico files.

Every icon shows a page going into a word processor: an incoming page on the
left, an arrow, and the word processor on the right. The groups differ in
the word processor's colour and shape, in what its page shows and in the
incoming page. Each group holds a 32x32 and a 16x16 image with 16 colours;
group 221 adds a 32x32 image with 256 colours.

    icongen.py --out icons/res                 the modules' icon groups
    icongen.py --fixtures tests/icons/fixtures icons for the test library
    icongen.py --png DIR                       enlarged previews of everything

Only the standard library is used, so the build host needs nothing else.
"""

import argparse
import os
import struct
import sys
import zlib

# The 16-colour palette, in the order of the classic system palette.
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


class Canvas:
    """A square of palette indices; None is transparent."""

    def __init__(self, size):
        self.size = size
        self.px = [[None] * size for _ in range(size)]

    def set(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def box(self, x0, y0, x1, y1, inside, edge=BLACK):
        self.fill(x0, y0, x1, y1, inside)
        self.frame(x0, y0, x1, y1, edge)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def polygon(self, points, inside, edge=BLACK):
        """Fills the pixels whose centres lie inside, then strokes the edge."""
        n = len(points)
        for y in range(self.size):
            cy = y + 0.5
            for x in range(self.size):
                cx = x + 0.5
                hit = False
                for i in range(n):
                    (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
                    if (ya > cy) != (yb > cy):
                        if cx < xa + (cy - ya) * (xb - xa) / (yb - ya):
                            hit = not hit
                if hit:
                    self.set(x, y, inside)
        if edge is not None:
            for i in range(n):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
                self.line(round(xa), round(ya), round(xb), round(yb), edge)


# ---------------------------------------------------------------------------
# The parts of a link icon. Each takes the canvas and draws at its size
# (32 or 16); the small forms are laid out by hand, not scaled.

def draw_incoming_page(cv, style, accent):
    big = cv.size == 32
    x0, y0, x1, y1 = (1, 1, 12, 16) if big else (0, 0, 6, 8)
    fold = 3 if big else 2
    if style == "stack":
        cv.box(x0 + 2, y0 + 2, x1 + 2 - (0 if big else 1), y1 + 2 - (0 if big else 1), SILVER)
    cv.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)],
               WHITE, None)
    cv.frame(x0, y0, x1, y1, BLACK)
    for i in range(fold + 1):  # the folded corner
        for j in range(fold + 1 - i):
            cv.set(x1 - fold + i + j, y0 + i - 0, None if j > fold - i else WHITE)
    cv.line(x1 - fold, y0, x1, y0 + fold, BLACK)
    cv.line(x1 - fold, y0, x1 - fold, y0 + fold, GREY)
    cv.line(x1 - fold, y0 + fold, x1, y0 + fold, GREY)
    for i in range(fold):  # the cut-off corner is transparent
        for j in range(fold - i):
            cv.set(x1 - j, y0 + i, None if style != "stack" else cv.get(x1 - j, y0 + i))
    cv.line(x1 - fold, y0, x1, y0 + fold, BLACK)
    if style == "picture":
        if big:
            cv.fill(x0 + 2, y0 + 5, x1 - 2, y1 - 3, AQUA)
            cv.polygon([(x0 + 2, y1 - 2), (x0 + 5, y0 + 8), (x0 + 8, y1 - 2)], GREEN, None)
            cv.set(x1 - 3, y0 + 6, YELLOW)
            cv.set(x1 - 4, y0 + 6, YELLOW)
        else:
            cv.fill(x0 + 1, y0 + 3, x1 - 1, y1 - 1, AQUA)
            cv.set(x0 + 2, y1 - 2, GREEN)
            cv.set(x0 + 3, y1 - 2, GREEN)
            cv.set(x0 + 3, y1 - 3, GREEN)
    else:
        step = 2
        first = y0 + (4 if big else 3)
        for y in range(first, y1 - 1, step):
            end = x1 - 2 if (y // step) % 3 else x1 - 4
            cv.line(x0 + 2 if big else x0 + 1, y, end if big else x1 - 1, y, GREY)


def draw_arrow(cv, colour):
    if cv.size == 32:
        pts = [(3, 19), (11, 19), (11, 16), (17, 21.5), (11, 27), (11, 24), (3, 24)]
    else:
        pts = [(1, 9.5), (4, 9.5), (4, 8), (8, 11), (4, 14), (4, 12.5), (1, 12.5)]
    cv.polygon(pts, colour, BLACK)


def window_rect(cv, shape):
    if cv.size == 32:
        return {"window": (14, 6, 31, 30), "pad": (14, 5, 31, 31),
                "monitor": (13, 7, 31, 26), "tablet": (15, 4, 30, 31)}[shape]
    return {"window": (7, 3, 15, 15), "pad": (7, 3, 15, 15),
            "monitor": (6, 4, 15, 13), "tablet": (8, 2, 15, 15)}[shape]


def draw_word_processor(cv, shape, accent, glyph):
    big = cv.size == 32
    x0, y0, x1, y1 = window_rect(cv, shape)
    if shape == "window":
        cv.box(x0, y0, x1, y1, WHITE)
        bar = 3 if big else 2
        cv.fill(x0 + 1, y0 + 1, x1 - 1, y0 + bar, accent)
        cv.set(x1 - 2, y0 + 1 + (1 if big else 0), WHITE)
        if big:
            cv.set(x1 - 2, y0 + 2, WHITE)
            cv.set(x1 - 4, y0 + 2, WHITE)
        body = (x0 + 2, y0 + bar + 2, x1 - 2, y1 - 2)
    elif shape == "pad":
        cv.box(x0, y0 + 2, x1, y1, WHITE)
        cv.fill(x0 + 1, y0 + 3, x1 - 1, y0 + (5 if big else 4), accent)
        rings = range(x0 + 2, x1 - 1, 3) if big else range(x0 + 1, x1, 2)
        for x in rings:
            cv.set(x, y0, GREY)
            cv.set(x, y0 + 1, GREY)
            cv.set(x, y0 + 2, BLACK)
        body = (x0 + 2, y0 + (7 if big else 6), x1 - 2, y1 - 2)
    elif shape == "monitor":
        cv.box(x0, y0, x1, y1, accent)
        if big:
            cv.box(x0 + 2, y0 + 2, x1 - 2, y1 - 2, WHITE)
        else:
            cv.fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, WHITE)
        mid = (x0 + x1) // 2
        if big:
            cv.fill(mid - 1, y1 + 1, mid + 1, y1 + 2, GREY)
            cv.box(mid - 6, y1 + 3, mid + 6, y1 + 4, SILVER)
        else:
            cv.set(mid, y1 + 1, GREY)
            cv.fill(mid - 3, y1 + 2, mid + 3, y1 + 2, BLACK)
        body = (x0 + 4, y0 + 4, x1 - 4, y1 - 3) if big else (x0 + 2, y0 + 2, x1 - 2, y1 - 2)
    else:  # tablet: a rounded slab with the accent all round
        cv.box(x0, y0, x1, y1, accent)
        for (x, y) in ((x0, y0), (x1, y0), (x0, y1), (x1, y1)):
            cv.set(x, y, None)
        if big:
            cv.fill(x0 + 2, y0 + 3, x1 - 2, y1 - 4, WHITE)
        else:
            cv.fill(x0 + 1, y0 + 2, x1 - 1, y1 - 2, WHITE)
        cv.set((x0 + x1) // 2, y1 - (2 if big else 1), WHITE)
        body = (x0 + 3, y0 + 4, x1 - 3, y1 - 5) if big else (x0 + 2, y0 + 3, x1 - 2, y1 - 3)
    draw_glyph(cv, glyph, accent, body)


def draw_glyph(cv, glyph, accent, body):
    bx0, by0, bx1, by1 = body
    big = cv.size == 32
    step = 3 if big else 2
    if glyph == "lines":
        for n, y in enumerate(range(by0, by1 + 1, step)):
            end = bx1 if n % 3 != 2 else bx1 - (4 if big else 2)
            cv.line(bx0, y, end, y, BLACK)
        return
    if glyph == "letter":  # a large serif A
        mx = (bx0 + bx1) // 2
        top, bottom = by0, by1
        cv.line(mx, top, bx0 + 1, bottom, accent)
        cv.line(mx, top, bx1 - 1, bottom, accent)
        if big:
            cv.line(mx + 1, top, bx1, bottom, accent)
            cv.line(bx0, bottom, bx0 + 3, bottom, BLACK)
            cv.line(bx1 - 3, bottom, bx1 + 1, bottom, BLACK)
        mid = (top + bottom) // 2 + 1
        cv.line(mx - (bottom - mid) // 2 - 1, mid, mx + (bottom - mid) // 2 + 1, mid, BLACK)
        return
    if glyph == "pilcrow":  # paragraph mark beside short lines
        w = 4 if big else 2
        cv.fill(bx0, by0, bx0 + w - 1, by0 + w - 1, accent)
        cv.line(bx0 + w - 1, by0, bx0 + w - 1, by1, BLACK)
        cv.line(bx0 + w + (0 if big else 0), by0, bx0 + w, by1, BLACK)
        cv.line(bx0, by0, bx0 + w + 1, by0, BLACK)
        for y in range(by0 + (step if big else 1), by1 + 1, step):
            cv.line(bx0 + w + 2, y, bx1, y, GREY)
        return
    if glyph == "columns":
        mid = (bx0 + bx1) // 2
        for y in range(by0, by1 + 1, 2 if big else 2):
            cv.line(bx0, y, mid - 1, y, BLACK)
            cv.line(mid + 1, y, bx1, y, accent if big else BLACK)
        return
    if glyph == "table":
        cv.frame(bx0, by0, bx1, by1, BLACK)
        cv.fill(bx0 + 1, by0 + 1, bx1 - 1, by0 + (1 if not big else 2), accent)
        mid = (bx0 + bx1) // 2
        cv.line(mid, by0, mid, by1, BLACK)
        for y in range(by0 + (3 if big else 2), by1, 3 if big else 2):
            cv.line(bx0, y, bx1, y, BLACK)
        return
    if glyph == "pen":  # a few lines and a pen writing the last one
        for y in range(by0, by1 - (4 if big else 2), step):
            cv.line(bx0, y, bx1, y, GREY)
        if big:
            cv.polygon([(bx1 - 1, by0 + 2), (bx1 + 1, by0 + 4), (bx0 + 4, by1), (bx0 + 2, by1 - 2)],
                       accent, BLACK)
            cv.set(bx0 + 2, by1, BLACK)
        else:
            cv.line(bx1, by0 + 1, bx0 + 1, by1, accent)
            cv.set(bx0, by1, BLACK)
        return
    if glyph == "bullets":
        for y in range(by0, by1 + 1, step + (1 if big else 0)):
            cv.fill(bx0, y, bx0 + (1 if big else 0), y + (1 if big else 0), accent)
            cv.line(bx0 + (3 if big else 2), y, bx1, y, BLACK)
        return
    raise ValueError(glyph)


def draw_link_icon(size, design):
    cv = Canvas(size)
    draw_word_processor(cv, design["shape"], design["accent"], design["glyph"])
    draw_incoming_page(cv, design["page"], design["accent"])
    draw_arrow(cv, design["arrow"])
    return cv


# Group 200 is the default link icon: the plain word processor in navy.
LINK_GROUPS = {
    200: dict(accent=NAVY, shape="window", glyph="lines", page="single", arrow=YELLOW),
    201: dict(accent=BLUE, shape="window", glyph="letter", page="single", arrow=YELLOW),
    202: dict(accent=RED, shape="window", glyph="pilcrow", page="single", arrow=YELLOW),
    203: dict(accent=GREEN, shape="pad", glyph="lines", page="single", arrow=RED),
    204: dict(accent=PURPLE, shape="monitor", glyph="lines", page="single", arrow=YELLOW),
    206: dict(accent=TEAL, shape="window", glyph="columns", page="stack", arrow=YELLOW),
    207: dict(accent=MAROON, shape="pad", glyph="letter", page="stack", arrow=AQUA),
    208: dict(accent=OLIVE, shape="monitor", glyph="table", page="single", arrow=LIME),
    209: dict(accent=FUCHSIA, shape="tablet", glyph="lines", page="single", arrow=YELLOW),
    213: dict(accent=BLUE, shape="monitor", glyph="pen", page="picture", arrow=RED),
    214: dict(accent=RED, shape="tablet", glyph="bullets", page="stack", arrow=LIME),
    215: dict(accent=GREEN, shape="window", glyph="table", page="picture", arrow=YELLOW),
    216: dict(accent=GREY, shape="pad", glyph="columns", page="picture", arrow=AQUA),
    217: dict(accent=TEAL, shape="tablet", glyph="pen", page="single", arrow=RED),
    218: dict(accent=PURPLE, shape="window", glyph="bullets", page="picture", arrow=LIME),
    219: dict(accent=MAROON, shape="monitor", glyph="pilcrow", page="stack", arrow=YELLOW),
    220: dict(accent=NAVY, shape="tablet", glyph="table", page="picture", arrow=AQUA),
    221: dict(accent=BLUE, shape="window", glyph="pen", page="stack", arrow=YELLOW),
}
RICH_GROUPS = {221}

# The test library's groups: stand-ins for a word processor's own icons.
FIXTURE_ICONS = {
    "program128": (dict(accent=OLIVE, shape="window", glyph="letter", page="picture",
                        arrow=FUCHSIA), (32, 16)),
    "wordicon": (dict(accent=AQUA, shape="pad", glyph="pen", page="single", arrow=RED),
                 (32, 16)),
    "only32": (dict(accent=LIME, shape="monitor", glyph="bullets", page="stack", arrow=BLUE),
               (32,)),
}


# ---------------------------------------------------------------------------
# The 256-colour image: the 16-colour drawing with shaded surfaces.

def rich_palette(accent):
    pal = list(VGA)
    ar, ag, ab = VGA[accent]
    for i in range(32):  # 16..47: the accent fading towards white
        t = i / 31 * 0.75
        pal.append((round(ar + (255 - ar) * t), round(ag + (255 - ag) * t),
                    round(ab + (255 - ab) * t)))
    for i in range(32):  # 48..79: white to a light grey, for paper
        v = 255 - i * 2
        pal.append((v, v, min(255, v + 4)))
    for i in range(32):  # 80..111: yellow to orange, for the arrow
        pal.append((255, 255 - i * 3, 0))
    while len(pal) < 256:
        pal.append((0, 0, 0))
    return pal


def shade(cv, accent):
    out = Canvas(cv.size)
    for y in range(cv.size):
        for x in range(cv.size):
            c = cv.get(x, y)
            if c == accent:
                c = 16 + min(31, x)
            elif c == WHITE:
                c = 48 + min(31, (x + y) // 2)
            elif c == YELLOW:
                c = 80 + min(31, y)
            out.px[y][x] = c
    return out


# ---------------------------------------------------------------------------
# File formats.

def dib_image(cv, bpp, palette):
    """A BITMAPINFOHEADER, colour table, colour bits and mask, as an .ico holds it."""
    size = cv.size
    colours = 1 << bpp
    row = ((size * bpp + 31) // 32) * 4
    mask_row = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # bottom-up
        bits = bytearray(row)
        mbits = bytearray(mask_row)
        for x in range(size):
            c = cv.get(x, y)
            if c is None:
                mbits[x // 8] |= 0x80 >> (x % 8)
                c = 0
            if bpp == 4:
                bits[x // 2] |= c << (4 if x % 2 == 0 else 0)
            else:
                bits[x] = c
        xor += bits
        mask += mbits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette[:colours])
    return header + table + bytes(xor) + bytes(mask)


def ico_file(images):
    """images: list of (size, bpp, dib bytes)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, bpp, data in images:
        count = 16 if bpp == 4 else 0
        out += struct.pack("<BBBBHHII", size % 256, size % 256, count, 0, 1, bpp, len(data),
                           offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in images)


def png_file(rgba_rows, width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + bytes(r) for r in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6,
                                                              0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def preview_rows(canvases, scale=8, gap=8):
    """Canvases side by side, enlarged, on a light checker for transparency."""
    height = max(cv.size for cv, _ in canvases) * scale
    rows = []
    for py in range(height):
        row = bytearray()
        for cv, pal in canvases:
            for px in range(cv.size * scale):
                y, x = py // scale, px // scale
                c = cv.get(x, y) if y < cv.size else None
                if c is None:
                    v = 235 if ((px // 4) + (py // 4)) % 2 else 250
                    row += bytes((v, v, v, 255))
                else:
                    row += bytes(pal[c]) + b"\xff"
            row += bytes((255, 255, 255, 255)) * gap
        rows.append(row)
    width = len(rows[0]) // 4
    return rows, width, height


# ---------------------------------------------------------------------------

def link_group_images(group):
    design = LINK_GROUPS[group]
    images = []
    for size in (32, 16):
        images.append((size, 4, draw_link_icon(size, design), VGA))
    if group in RICH_GROUPS:
        pal = rich_palette(design["accent"])
        images.append((32, 8, shade(draw_link_icon(32, design), design["accent"]), pal))
    return images


def fixture_images(name):
    design, sizes = FIXTURE_ICONS[name]
    return [(size, 4, draw_link_icon(size, design), VGA) for size in sizes]


def write_ico(path, images):
    data = ico_file([(size, bpp, dib_image(cv, bpp, pal)) for size, bpp, cv, pal in images])
    with open(path, "wb") as f:
        f.write(data)


def write_preview(path, images):
    rows, width, height = preview_rows([(cv, pal) for _, _, cv, pal in images])
    with open(path, "wb") as f:
        f.write(png_file(rows, width, height))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="directory for link200.ico ... link221.ico")
    parser.add_argument("--fixtures", help="directory for the test library's icons")
    parser.add_argument("--png", help="directory for enlarged previews")
    args = parser.parse_args(argv)
    if not (args.out or args.fixtures or args.png):
        parser.error("nothing to do")
    for directory in (args.out, args.fixtures, args.png):
        if directory:
            os.makedirs(directory, exist_ok=True)
    for group in LINK_GROUPS:
        images = link_group_images(group)
        if args.out:
            write_ico(os.path.join(args.out, "link%d.ico" % group), images)
        if args.png:
            write_preview(os.path.join(args.png, "link%d.png" % group), images)
    for name in FIXTURE_ICONS:
        images = fixture_images(name)
        if args.fixtures:
            write_ico(os.path.join(args.fixtures, name + ".ico"), images)
        if args.png:
            write_preview(os.path.join(args.png, name + ".png"), images)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
