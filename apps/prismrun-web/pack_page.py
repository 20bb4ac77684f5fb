#!/usr/bin/env python3
"""Stores the page's wasm gzipped: takes the base64 wasm that a single-file link inlines in
the script out of it, and puts it, gzipped and in base64, in the page's prism-wasm element,
which the page's loader unpacks with the browser's DecompressionStream. The interface font
goes, in base64, in the prism-font element: the page's boot card draws with it and the game
reads its font file from there.
Usage: pack_page.py PAGE.html FONT.ttf (the page is rewritten in place)."""
import base64
import gzip
import os
import re
import sys
import tempfile

INLINE = re.compile(r'(wasmBinaryFile\s*=\s*")data:application/octet-stream;base64,([A-Za-z0-9+/=]+)(")')
SLOT = '<script id="prism-wasm" type="application/octet-stream"></script>'
FONT_SLOT = '<script id="prism-font" type="application/octet-stream"></script>'
FONT_LIMIT = 1 << 20  # the subset is some ten kilobytes; anything near this is the wrong file


def fill(page, slot, text):
    return page.replace(slot, slot.replace('></script>', '>' + text + '</script>'), 1)


def main(path, font_path):
    with open(path, encoding='utf-8') as f:
        page = f.read()
    found = INLINE.findall(page)
    if len(found) != 1 or page.count(SLOT) != 1 or page.count(FONT_SLOT) != 1:
        sys.exit(f'pack_page: {path}: expected one inlined wasm and one empty prism-wasm and prism-font element each')
    if os.path.getsize(font_path) > FONT_LIMIT:
        sys.exit(f'pack_page: {font_path}: larger than {FONT_LIMIT} bytes')
    with open(font_path, 'rb') as f:
        font = f.read()
    if font[:4] not in (b'\0\1\0\0', b'OTTO', b'true'):
        sys.exit(f'pack_page: {font_path}: not a TrueType or OpenType font')
    wasm = base64.b64decode(found[0][1], validate=True)
    if wasm[:4] != b'\0asm':
        sys.exit(f'pack_page: {path}: the inlined data is not a wasm module')
    packed = base64.b64encode(gzip.compress(wasm, compresslevel=9, mtime=0)).decode('ascii')
    # The loader never reads the inlined copy once the page gives its own.
    page = INLINE.sub(lambda m: m.group(1) + 'data:application/octet-stream;base64,' + m.group(3), page, count=1)
    page = fill(page, SLOT, packed)
    page = fill(page, FONT_SLOT, base64.b64encode(font).decode('ascii'))
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix='.pack-')
    try:
        with os.fdopen(fd, 'w', encoding='utf-8') as f:
            f.write(page)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
    print(f'pack_page: wasm {len(wasm)} bytes, packed {len(packed)}; font {len(font)} bytes; page {len(page.encode("utf-8"))} bytes')


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit('usage: pack_page.py PAGE.html FONT.ttf')
    main(sys.argv[1], sys.argv[2])
