#!/usr/bin/env python3
"""Writes the level images of assets/levels and their list, levels.txt.

The designs below are the source of the levels: edit them here and run

    python3 tools/make_levels.py            # write every PNG and levels.txt
    python3 tools/make_levels.py --check    # only check that the files are up to date
    python3 tools/make_levels.py --show 03  # print a level as text (top row = tunnel end)

Python 3 standard library only. docs/level-images.md describes the format.

HOW A LEVEL IS WRITTEN

A level is a list of sections from the start of the tunnel to the finish. Each section is
one string with up to four side descriptions separated by "|":

    "floor | left wall | ceiling | right wall"

Sides left out (or written "-") take the level's `walls`, its default for sides 1, 2, 3.
A side description is a list of row groups from the near end of the section to the far
end, eight rows in all. A row group is a count followed by either one letter (the whole
row) or eight letters (column 0 to 7, as the runner standing on that side sees them,
left to right):

    "3B 2. 3B"          three blue rows, a two-row gap, three blue rows
    "2B 4BB....BB 2B"   a hole in the middle of four rows: steer around it
    "1B 1g 6G"          a green pad across the floor, then green

Letters: B blue, R red, G green, N neutral (no effect on the runner), . hole.
Lower case b r g n: the same tile with a colour pad on it (a translucent pixel); the pad
takes the tile's colour (a neutral tile carries a blue pad).
A section string may end in "*N" to repeat it N times.

A picture drawn by hand goes into LEVELS as Drawn("file.png") at its place in the order:
it is listed in levels.txt but never written or checked here.
"""

import argparse
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "assets", "levels")

SIDES = 4
ROWS = 8
COLS = 8
WIDTH = SIDES * COLS
MIN_SECTIONS, MAX_SECTIONS = 5, 40
MAX_JUMP_ROWS = 4     # a jump carries about 12 units, 6 rows of 2 units: 4 leaves a margin
PAD_ALPHA = 128

OPAQUE = {
    "B": (0, 0, 255),
    "R": (255, 0, 0),
    "G": (0, 255, 0),
    "N": (255, 0, 255),
    ".": (0, 0, 0),
}
LETTERS = set(OPAQUE) | {c.lower() for c in "BRGN"}


class Level:
    def __init__(self, name, walls, sections):
        self.name = name
        self.walls = walls        # default descriptions of sides 1, 2, 3
        self.sections = sections


class Drawn:
    """A picture drawn by hand (PNG in assets/levels): listed in its place, never written."""
    def __init__(self, file_name):
        self.file_name = file_name


# ---------------------------------------------------------------------------------------
# The levels, in playing order. The runner starts blue.
# ---------------------------------------------------------------------------------------

LEVELS = [
    Level("01-first-steps", walls=("8R", "8G", "8R"), sections=[
        "8B",
        "8B",
        "3B 2. 3B",
        "8B",
        "2B 3. 3B",
        "8B",
    ]),

    Level("02-stepping-stones", walls=("8G", "8R", "8G"), sections=[
        "8B",
        "8B",
        "2B 1. 2B 2. 1B",
        "2B 3. 3B",
        "2B 1r 5R",
        "2R 2. 2R 1. 1R",
        "1R 3. 4R",
        "8R",
    ]),

    Level("03-colour-shift", walls=("4R 4G", "8B", "4G 4R"), sections=[
        "8B",
        "8B",
        "3B 1g 4G",
        "2G 2. 4G",
        "2G 1r 5R",
        "3R 2. 3R",
        "1R 3. 1b 3B",
        "2B 1. 5B",
        "2B 1g 2G 2. 1G",
        "8G",
    ]),

    Level("04-side-step", walls=("8R", "8G", "8R"), sections=[
        "8B",
        "8B",
        "2B 3....BBBB 3B",
        "2B 3BBBB.... 3B",
        "1B 4..BBBB.. 3B",
        "2B 2BB....BB 2B 2.",
        "2. 1b 5B",
        "1B 2.BBBBBB. 2B 2..BB.... 1B",
        "2B 2B.B.B.B. 4B",
        "8B",
    ]),

    Level("05-wall-run", walls=("8B", "8G", "8R"), sections=[
        "8B",
        "8B",
        "3B 2. 3B",
        "6B 2. | 8B",
        "8. | 8B",
        "8. | 8B | 4G 4. | 4. 4R",
        "4. 4B | 3B 1b 4B",
        "2B 1. 5B",
        "3B 1bbbb.... 4B",
        "1B 3. 4B",
        "4B 2. 2B",
        "8B",
    ]),

    Level("06-prism", walls=("4R 4G", "4G 4R", "8R"), sections=[
        "8B",
        "8B",
        "2B 1N 2. 3B",
        "1B 1r 6R | 8R",
        "2R 2RR....RR 4R",
        "1R 1g 2G 2. 2G | 8G",
        "3G 1N 4G | 8G",
        "1G 3. 1b 3B",
        "2B 1r 1RRRRNNNN 4R",
        "2R 2. 1g 3G",
        "3G 2. 3G | - | - | 8G",
        "1G 1b 2B 2. 2B",
        "2B 1.BBBBBB. 2B 3.",
        "8B",
    ]),

    Level("07-checkerboard", walls=("8G", "4R 4B", "8G"), sections=[
        "8B",
        "8B",
        "2B 1.B.B.B.B 1B.B.B.B. 1.B.B.B.B 3B",
        "2B 2BB..BB.. 2..BB..BB 2B",
        "1B 1r 2R..RR..R 2.RR..RR. 2R",
        "2R 1..RRRR.. 1RR....RR 1..RRRR.. 3R",
        "2R 3. 3R",
        "1R 1g 1GG.GG.GG 1G.GG.GG. 1.GG.GG.G 3G",
        "2G 2....GGGG 2GGGG.... 2G",
        "3G 2. 1b 2B",
        "2B 2B...B... 4B",
        "8B",
    ]),

    Level("08-ribbon", walls=("4R 4B", "8G", "4B 4R"), sections=[
        "8B",
        "8B",
        "2B 6...BB...",
        "3...BB... 2..BB.... 3B",
        "2B 6BB......",
        "2B 1. 5......BB",
        "3B 1b 4B",
        "2B 4.BB..BB. 2B",
        "1B 1r 6R | 8R",
        "4...RR... 4R",
        "2R 6RR...... | 8R",
        "2R 2. 1b 3B",
        "3B 2. 3B",
        "1B 5....BB.. 2B",
        "2B 1g 5G",
        "8G",
    ]),

    Level("09-twist", walls=("8B", "8G", "8R"), sections=[
        "8B",
        "8B",
        "3B 2. 3B",
        "8B",
        "8.",
        "8. | 3B 2. 3B",
        "4. 4R",
        "8R | 3B 1r 4B | - | 8.",
        "8R | 8. | 8. | 8G",
        "3R 2. 3R | 8. | - | 8G",
        "1R 1b 6B | - | - | 8G",
        "2B 2. 4B | 1B 1g 6G | - | 8G",
        "8. | 8G | 8B | 4G 2. 2G",
        "8. | 3G 2. 3G | 8B | 8G",
        "4. 4G | 8G | 8B | 8.",
        "3G 1. 4G | 8G | 8B | 8G",
        "2G 1b 2B 2. 1B",
        "8B",
    ]),

    Level("10-pad-alley", walls=("4R 4G", "8N", "4G 4R"), sections=[
        "8B",
        "8B",
        "2B 1rrrrgggg 5B",
        "1RRRRGGGG 3RRRRGGGG 2. 2R",
        "1R 1bbbbrrrr 6BBBBRRRR",
        "2BBBBRRRR 2. 1gggggggg 3G",
        "2G 1bbggbbgg 5B",
        "3B 2. 3B",
        "1B 1rrrrrrrr 2R 2. 2R",
        "2R 1rggggggr 5G",
        "2G 1. 1gggg.... 4G",
        "3G 1bbbbbbbb 4B",
        "2B 2. 1rrrrbbbb 3BBBBBBBB",
        "4B 1gggbbggg 3G",
        "1G 3. 4G",
        "2G 1rrr..bbb 5R",
        "2R 1bbbbbbbb 3B 2.",
        "1. 7B",
        "2B 1gggggggg 5G",
        "8G",
    ]),

    Level("11-gauntlet", walls=("4G 4R", "8B", "4R 4G"), sections=[
        "8B",
        "8B",
        "2B 2. 2B 2.",
        "2B 3....BBBB 3B",
        "1B 1r 2R 3. 1R",
        "2R 4RR..RR.. 2R",
        "3R 4. 1R | 8R",
        "1R 1g 1G 2. 3G",
        "2G 4.GG..GG. 2G",
        "1G 3. 2G 2.",
        "2G 1b 3B 2.",
        "2B 2BBBB.... 2B 2.",
        "1. 1B 4....BBBB 2B",
        "8. | 8B | 8G | 8B",
        "4. 4B | 8B",
        "2B 1r 2R 3.",
        "2R 6RR....RR",
        "1R 3. 1g 3G",
        "2G 2GG.GG.GG 2G 2.",
        "2G 3. 3G",
        "1G 1b 2B.BB.BB. 4B",
        "2B 4. 2B | 8B",
        "1B 1N 2. 4B",
        "8B",
    ]),

    # The longest level: 40 sections, 320 rows (also what the build benchmark plays).
    Level("12-marathon", walls=("4R 4G", "4G 4B", "4B 4R"), sections=[
        "8B",
        "8B",
        "3B 2. 3B",
        "2B 3....BBBB 3B",
        "2B 3BBBB.... 3B",
        "3B 1. 2B 2.",
        "2. 1r 5R",
        "2R 2. 4R",
        "2R 4RR....RR 2R",
        "1R 1g 6G",
        "3G 3. 2G",
        "2G 4..GGGG.. 2G",
        "1G 1b 2B 2. 2B *2",
        "2B 2.B.B.B.B 2B.B.B.B. 2B",
        "8. | 8B",
        "8. | 4B 2. 2B | 8G | 8R",
        "4. 4B",
        "1B 1r 2R 2. 2R",
        "2R 2RRR..RRR 2R 2.",
        "2R 1g 5G",
        "2G 3. 3G",
        "1G 1bbbbgggg 6BBBBGGGG",
        "3BBBBGGGG 2. 3B",
        "2B 1N 1. 4B",
        "1B 1r 3R 3.",
        "1. 1R 6..RRRR..",
        "3R 2. 3R *2",
        "1R 1g 2G 2. 2G",
        "2G 4GG....GG 2G",
        "8. | 8G | 8R | 8G",
        "8. | - | - | 8G",
        "4. 4G | - | - | 8G",
        "2G 1b 5B",
        "2B 2. 2B 2.",
        "1B 1rrrrbbbb 2RRRRBBBB 2. 2B",
        "3B 3. 2B",
        "2B 1g 5G",
        "8G",
    ]),
]


# ---------------------------------------------------------------------------------------
# Parsing and checking
# ---------------------------------------------------------------------------------------

class DesignError(Exception):
    pass


def parse_side(text, where):
    """One side description -> 8 rows (near to far) of 8 letters."""
    rows = []
    for token in text.split():
        split = 0
        while split < len(token) and token[split].isdigit():
            split += 1
        digits, body = token[:split], token[split:]
        if not digits or int(digits) < 1:
            raise DesignError(f"{where}: '{token}' needs a row count first")
        if len(body) == 1:
            body = body * COLS
        if len(body) != COLS:
            raise DesignError(f"{where}: '{token}' must give 1 or 8 letters")
        bad = [c for c in body if c not in LETTERS]
        if bad:
            raise DesignError(f"{where}: unknown letter '{bad[0]}' in '{token}'")
        rows.extend([body] * int(digits))
    if len(rows) != ROWS:
        raise DesignError(f"{where}: '{text}' gives {len(rows)} rows, not {ROWS}")
    return rows


def expand_sections(level):
    """The level's sections as lists of four sides, each 8 rows of 8 letters."""
    out = []
    for index, text in enumerate(level.sections):
        repeat = 1
        body = text.strip()
        if "*" in body:
            body, count = body.rsplit("*", 1)
            if not count.strip().isdigit() or int(count) < 1:
                raise DesignError(f"{level.name} section {index + 1}: bad repeat '*{count}'")
            repeat = int(count)
        parts = [p.strip() for p in body.split("|")]
        if len(parts) > SIDES:
            raise DesignError(f"{level.name} section {index + 1}: more than four sides")
        parts += ["-"] * (SIDES - len(parts))
        sides = []
        for side, part in enumerate(parts):
            if part in ("", "-"):
                if side == 0:
                    raise DesignError(f"{level.name} section {index + 1}: the floor must be given")
                part = level.walls[side - 1]
            sides.append(parse_side(part, f"{level.name} section {index + 1} side {side}"))
        out.extend([sides] * repeat)
    return out


def longest_gap(rows):
    """The longest run of rows that are holes from edge to edge."""
    longest = run = 0
    for row in rows:
        run = run + 1 if row == "." * COLS else 0
        longest = max(longest, run)
    return longest


def check_level(level, sections):
    """The rules every shipped level keeps; raises DesignError when one is broken."""
    count = len(sections)
    if not MIN_SECTIONS <= count <= MAX_SECTIONS:
        raise DesignError(f"{level.name}: {count} sections, not {MIN_SECTIONS} to {MAX_SECTIONS}")
    for s in (0, 1, count - 1):
        for side in range(SIDES):
            if any("." in row for row in sections[s][side]):
                what = "finish" if s == count - 1 else f"start section {s + 1}"
                raise DesignError(f"{level.name}: the {what} must be solid (side {side} has a hole)")
    if any(c not in "Bb" for row in sections[0][0] for c in row):
        raise DesignError(f"{level.name}: the runner starts blue, so the first floor is blue")
    # On every side, a gap across the whole side is either short enough to jump, or a
    # neighbouring side can be run along it (and a little before): turn onto that one.
    rows = {side: [row for sec in sections for row in sec[side]] for side in range(SIDES)}
    total = count * ROWS
    for side in range(SIDES):
        y = 0
        while y < total:
            if rows[side][y] != "." * COLS:
                y += 1
                continue
            start = y
            while y < total and rows[side][y] == "." * COLS:
                y += 1
            length = y - start
            if length <= MAX_JUMP_ROWS:
                continue
            lo = max(0, start - MAX_JUMP_ROWS)
            if not any(longest_gap(rows[n][lo:y]) <= MAX_JUMP_ROWS
                       for n in ((side + 1) % SIDES, (side + 3) % SIDES)):
                raise DesignError(f"{level.name}: side {side} has a {length}-row gap from row {start} "
                                  f"with no solid neighbouring side to turn onto")


def image_rows(sections):
    """RGBA rows of the picture, top row first (the tunnel's end at the top)."""
    rows = []
    for sec in sections:
        for r in range(ROWS):
            row = bytearray()
            for side in range(SIDES):
                for letter in sec[side][r]:
                    rgb = OPAQUE[letter.upper()]
                    alpha = 255 if letter in OPAQUE else PAD_ALPHA
                    row += bytes(rgb) + bytes([alpha])
            rows.append(bytes(row))
    rows.reverse()
    return rows


def png_bytes(width, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def list_text(names):
    lines = ["# The level images in playing order: level n plays entry n mod (number of entries).",
             "# Names are relative to this folder. Written by tools/make_levels.py.", ""]
    return "\n".join(lines + names) + "\n"


def build_all():
    """{file name: bytes} for every designed level image and the list."""
    files = {}
    names = []
    for level in LEVELS:
        if isinstance(level, Drawn):
            if not os.path.isfile(os.path.join(OUT_DIR, level.file_name)):
                raise DesignError(f"the drawn level {level.file_name} is not in {OUT_DIR}")
            file_name = level.file_name
        else:
            sections = expand_sections(level)
            check_level(level, sections)
            file_name = level.name + ".png"
            files[file_name] = png_bytes(WIDTH, image_rows(sections))
        if file_name in names:
            raise DesignError(f"{file_name} is listed twice")
        names.append(file_name)
    files["levels.txt"] = list_text(names).encode()
    return files


def show(level):
    sections = expand_sections(level)
    print(f"{level.name}: {len(sections)} sections (top = finish; sides 0 | 1 | 2 | 3)")
    for s in range(len(sections) - 1, -1, -1):
        for r in range(ROWS - 1, -1, -1):
            print(f"{s:2d}.{r} " + " | ".join(sections[s][side][r] for side in range(SIDES)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="only check that the files are up to date")
    parser.add_argument("--show", metavar="NAME", help="print a level (a name or its number prefix)")
    args = parser.parse_args()
    try:
        if args.show:
            matches = [lv for lv in LEVELS if isinstance(lv, Level) and lv.name.startswith(args.show)]
            if not matches:
                raise DesignError(f"no level starts with '{args.show}'")
            for lv in matches:
                show(lv)
            return 0
        files = build_all()
    except DesignError as e:
        print(f"make_levels: {e}", file=sys.stderr)
        return 1

    stale = []
    for name, data in files.items():
        path = os.path.join(OUT_DIR, name)
        current = open(path, "rb").read() if os.path.exists(path) else None
        if current != data:
            stale.append(name)
            if not args.check:
                os.makedirs(OUT_DIR, exist_ok=True)
                with open(path + ".tmp", "wb") as f:
                    f.write(data)
                os.replace(path + ".tmp", path)
    if args.check:
        if stale:
            print("make_levels: out of date: " + ", ".join(stale), file=sys.stderr)
            return 1
        print(f"make_levels: {len(LEVELS)} levels up to date")
    else:
        print(f"make_levels: {len(LEVELS)} levels, {len(stale)} files written to {OUT_DIR}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
