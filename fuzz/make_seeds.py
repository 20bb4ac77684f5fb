#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Seeds are the files we ship (the level images and their list) and small handmade cases
that reach the other paths of each parser: every PNG colour type, bit depths, interlacing;
save records of each kind the reader tells apart; list, configuration and script texts
with comments, odd spacing and refusals. Python 3 standard library only.

    python3 fuzz/make_seeds.py
"""

import os
import shutil
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, color_type, depth, rows, interlace=0, extra=b""):
    """rows: the raw image data with filter bytes, as bytes."""
    header = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def plain_rows(width, height, bits_per_pixel, pixel):
    row_bytes = (width * bits_per_pixel + 7) // 8
    return b"".join(b"\x00" + bytes(pixel(x, y) for x in range(row_bytes)) for y in range(height))


def level_images():
    for name in sorted(os.listdir(os.path.join(ROOT, "assets", "levels"))):
        if name.endswith(".png"):
            shutil.copy(os.path.join(ROOT, "assets", "levels", name), os.path.join(CORPUS, "level_image", name))
    stripes = lambda x, y: (x * 37 + y * 11) & 0xFF
    put("level_image", "gray8.png", png(32, 8, 0, 8, plain_rows(32, 8, 8, stripes)))
    put("level_image", "gray1.png", png(32, 8, 0, 1, plain_rows(32, 8, 1, stripes)))
    put("level_image", "gray-alpha.png", png(32, 8, 4, 8, plain_rows(32, 8, 16, stripes)))
    put("level_image", "rgb.png", png(32, 16, 2, 8, plain_rows(32, 16, 24, stripes), extra=chunk(b"gAMA", struct.pack(">I", 45455))))
    put("level_image", "rgba16.png", png(32, 8, 6, 16, plain_rows(32, 8, 64, stripes)))
    palette = chunk(b"PLTE", bytes([0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0])) + chunk(b"tRNS", bytes([255, 128, 255, 0]))
    put("level_image", "palette.png", png(32, 8, 3, 2, plain_rows(32, 8, 2, stripes), extra=palette))
    # Adam7 of 33 x 9: seven passes of odd sizes.
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in passes:
        w = max(0, (33 - x0 + dx - 1) // dx)
        h = max(0, (9 - y0 + dy - 1) // dy)
        if w and h:
            raw += plain_rows(w, h, 32, stripes)
    put("level_image", "interlaced.png", png(33, 9, 6, 8, raw, interlace=1))


def save_records():
    def record(version=1, build=1, level=7, play_time=12.5, flags=(1, 1, 0)):
        body = b"PRSV" + struct.pack("<I", version) + struct.pack("<iiiii", build, 3, 12, 2, 10)
        body += bytes(flags[:2]) + struct.pack("<iifi", 0, 0, play_time, level) + bytes(flags[2:])
        return body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)
    put("save_record", "valid", record())
    put("save_record", "older-build", record(build=0, level=0))
    put("save_record", "newer-format", record(version=2))
    put("save_record", "bad-flag", record(flags=(2, 1, 0)))
    put("save_record", "truncated", record()[:20])
    good = bytearray(record())
    good[40] ^= 1
    put("save_record", "bad-checksum", bytes(good))
    put("save_record", "text", "level=7\n")


def level_lists():
    shutil.copy(os.path.join(ROOT, "assets", "levels", "levels.txt"), os.path.join(CORPUS, "level_list", "shipped.txt"))
    put("level_list", "handmade.txt", "\ufeffa.png\n# a comment\n\n  sub/b.png   # the second\r\n../outside.png\n/etc/passwd\n"
        "link.png\nmissing.png\na\\b.png\nsub/\n./a.png\nsub/../a.png\n\tsub/./b.png\n")
    put("level_list", "one.txt", "a.png")


def remote_configs():
    put("remote_config", "pairs.txt", "{a=1;b=2}")
    put("remote_config", "spaced.txt", '{\n  "interstitial" = "30";\n  "banner" = 1;\n}\n')
    put("remote_config", "json.txt", '{"key": "value", "n": "3"}')
    put("remote_config", "malformed.txt", "{x=1=2;;=;k=;=v}")
    put("remote_config", "short.txt", "ab")


def input_scripts():
    put("input_script", "drag.txt", "# a drag then a release\n0.1 down 100 200\n0.2 move 150 200\n\n0.3 up 150 200\n0.3 key R\n")
    put("input_script", "keys.txt", "0 key S\n1.5 key R\n1.5 key S\n")
    put("input_script", "drags.txt", "0.1 down 270 400\n0.2 drag -120 0 0.4\n0.5 drag 60 10 0\n0.9 up 0 0\n")
    put("input_script", "numbers.txt", "0.1 down 1e3 -2.5e-2\n0.25 move 3.4e38 0\n0.5 up 0x10 7\n")
    put("input_script", "bad.txt", "0.2 up 1 1\n0.1 up 1 1\n")
    put("input_script", "recording.txt",
        "# recorded input: <seconds> down|move|up <x> <y>, key R|S, press NAME, start; replay with --input\n"
        "format 2\nlevel 5\nlevel-mode generator\ndt 0.0166666675\n"
        "1.008333334 press ButtonSettings\n2.941666820 start\n3.041666825 down 270 480\n3.058333493 move 235.53949 480\n")
    put("input_script", "header-varying.txt", "format 2\ndt varying\nlevel-mode image\n0 start\n0.5 key S\n")
    put("input_script", "header-bad.txt", "format 2\nlevel 1\nlevel 2\n")


def key_value_stores():
    def store(rows):
        text = "prismrun keyvalue 1\n" + "".join("\t".join(r) + "\n" for r in rows)
        return text + "crc %08x\n" % (zlib.crc32(text.encode()) & 0xFFFFFFFF)
    put("key_value_store", "reminders.txt", store([["notification_id_0", "3"], ["notification_id_1", "-2147483648"]]))
    put("key_value_store", "escapes.txt", store([["a\\tb\\\\c", "1"], [""], ["x", "y", "z"]]))
    put("key_value_store", "empty.txt", store([]))
    put("key_value_store", "bad-checksum.txt", "prismrun keyvalue 1\nk\t1\ncrc 00000000\n")


if __name__ == "__main__":
    for target in ("level_image", "save_record", "level_list", "remote_config", "input_script", "key_value_store"):
        os.makedirs(os.path.join(CORPUS, target), exist_ok=True)
    level_images()
    save_records()
    level_lists()
    remote_configs()
    input_scripts()
    key_value_stores()
