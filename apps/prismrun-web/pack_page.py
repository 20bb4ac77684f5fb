#!/usr/bin/env python3
"""Stores the page's wasm gzipped: takes the base64 wasm that a single-file link inlines in
the script out of it, and puts it, gzipped and in base64, in the page's prism-wasm element,
which the page's loader unpacks with the browser's DecompressionStream.
Usage: pack_page.py PAGE.html (rewritten in place)."""
import base64
import gzip
import os
import re
import sys
import tempfile

INLINE = re.compile(r'(wasmBinaryFile\s*=\s*")data:application/octet-stream;base64,([A-Za-z0-9+/=]+)(")')
SLOT = '<script id="prism-wasm" type="application/octet-stream"></script>'


def main(path):
    with open(path, encoding='utf-8') as f:
        page = f.read()
    found = INLINE.findall(page)
    if len(found) != 1 or page.count(SLOT) != 1:
        sys.exit(f'pack_page: {path}: expected one inlined wasm and one empty prism-wasm element')
    wasm = base64.b64decode(found[0][1], validate=True)
    if wasm[:4] != b'\0asm':
        sys.exit(f'pack_page: {path}: the inlined data is not a wasm module')
    packed = base64.b64encode(gzip.compress(wasm, compresslevel=9, mtime=0)).decode('ascii')
    # The loader never reads the inlined copy once the page gives its own.
    page = INLINE.sub(lambda m: m.group(1) + 'data:application/octet-stream;base64,' + m.group(3), page, count=1)
    page = page.replace(SLOT, SLOT.replace('></script>', '>' + packed + '</script>'), 1)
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
    print(f'pack_page: wasm {len(wasm)} bytes, packed {len(packed)}; page {len(page.encode("utf-8"))} bytes')


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: pack_page.py PAGE.html')
    main(sys.argv[1])
