#!/usr/bin/env python3
"""The layers of the modules' code, bottom to top, and the rule that holds
them together: a file includes only its own layer and the layers below it,
and the two modules, side by side at the top, never include each other.

  tools/layers/layers.py --check        exits 1 and names each include that
                                        breaks the rule
  tools/layers/layers.py --svg FILE     draws the layers with their units
                                        (the README's picture, docs/layers.svg)
"""
import argparse
import os
import re
import sys
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Bottom to top; the last row holds the modules side by side.
LAYERS = [
    ("frame", "exports, handshake, host service wrappers, trace channel"),
    ("catalog", "application locator; registry, association, profile and path helpers"),
    ("icons", "link icons and state bitmaps"),
    ("services", "the link-service core: record parts, capabilities, setup page, "
                 "format matching, SnapLinks, the service list and its in-use marks"),
    ("send", "the send steps: command line, extension, the edit check, "
             "temporary names, the watch core"),
]
MODULES = [
    ("ocrrelay", "records from the registry, send with image checks, 5 s tracker, trace"),
    ("profrelay", "records from VEVAZAZ.INI, send with its transfer box, 55 s process watch"),
]
RANK = {name: rank for rank, (name, _) in enumerate(LAYERS)}
TOP = len(LAYERS)
for name, _ in MODULES:
    RANK[name] = TOP

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def units(folder):
    """The file names of a folder's code without their extensions, in order."""
    path = os.path.join(ROOT, folder)
    stems = {os.path.splitext(f)[0] for f in os.listdir(path)
             if f.endswith((".h", ".cpp"))}
    return sorted(stems)


def violations():
    found = []
    for folder, rank in RANK.items():
        for unit in sorted(os.listdir(os.path.join(ROOT, folder))):
            if not unit.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(ROOT, folder, unit), encoding="latin-1") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match or match.group(1) not in RANK:
                        continue
                    target = match.group(1)
                    above = RANK[target] > rank
                    sibling = rank == TOP and RANK[target] == TOP and target != folder
                    if above or sibling:
                        found.append(f"{folder}/{unit}:{number}: includes {target}/, "
                                     f"which {'is a module beside it' if sibling else 'lies above it'}")
    return found


def wrap(words, width):
    lines, line = [], ""
    for word in words:
        candidate = f"{line}  {word}" if line else word
        if len(candidate) > width and line:
            lines.append(line)
            line = word
        else:
            line = candidate
    if line:
        lines.append(line)
    return lines


def box(x, y, w, title, about, names, chars):
    body = wrap(names, chars)
    h = 30 + 15 * len(body)
    parts = [
        f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="6" fill="#f4f6fa" stroke="#4a5a78"/>',
        f'<text x="{x + 10}" y="{y + 18}" font-weight="bold">{escape(title)}/</text>',
        f'<text x="{x + 10 + 9 * (len(title) + 2)}" y="{y + 18}" fill="#4a5a78">'
        f'{escape(about)}</text>',
    ]
    for i, line in enumerate(body):
        parts.append(f'<text x="{x + 10}" y="{y + 38 + 15 * i}" font-family="monospace" '
                     f'font-size="12">{escape(line)}</text>')
    return parts, h


def box_height(names, chars):
    return 30 + 15 * len(wrap(names, chars))


def svg():
    width, gap, margin = 980, 14, 16
    half = (width - 2 * margin - gap) // 2
    module_chars, layer_chars = 60, 125
    out = [f'<text x="{margin}" y="{margin + 10}" font-weight="bold">The modules\' code, '
           'bottom to top: each layer includes only those below it</text>']
    y = margin + 30
    # The modules side by side, their notes under the taller box.
    tallest = max(box_height(units(name), module_chars) for name, _ in MODULES)
    for i, (name, about) in enumerate(MODULES):
        x = margin + i * (half + gap)
        parts, _ = box(x, y, half, name, "", units(name), module_chars)
        out.extend(parts)
        out.append(f'<text x="{x + 10}" y="{y + tallest + 16}" font-size="12" '
                   f'fill="#4a5a78">{escape(about)}</text>')
    y += tallest + 30
    for name, about in reversed(LAYERS):
        parts, h = box(margin, y, width - 2 * margin, name, about, units(name), layer_chars)
        out.extend(parts)
        y += h + gap
    height = y + margin
    head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'font-family="sans-serif" font-size="13">'
            f'<rect width="{width}" height="{height}" fill="white"/>')
    return "\n".join([head] + out + ["</svg>", ""])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="check the include rule")
    parser.add_argument("--svg", metavar="FILE", help="draw the layers into FILE")
    args = parser.parse_args()
    if not args.check and not args.svg:
        parser.error("give --check, --svg FILE or both")
    status = 0
    if args.check:
        for line in violations():
            print(line)
            status = 1
    if args.svg:
        with open(args.svg, "w", encoding="utf-8") as out:
            out.write(svg())
    return status


if __name__ == "__main__":
    sys.exit(main())
