#!/usr/bin/env python3
"""Writes the Unicode-to-keysym table of the key encoder from X11's keysymdef.h.

Only the legacy keysym ranges are taken, and only the keysyms whose Unicode
correspondence the header gives plainly ("/* U+xxxx ... */"; the parenthesised
ones are approximate). Where several keysyms stand for one code point the lowest
one is kept. Output: sorted {code point, keysym} pairs as a C++ initialiser.
"""
import re
import sys

RANGES = [(0x1A1, 0x1FF), (0x2A1, 0x2FE), (0x3A2, 0x3FE), (0x4A1, 0x4DF), (0x590, 0x5FE),
          (0x680, 0x6FF), (0x7A1, 0x7F9), (0x8A4, 0x8FE), (0x9DF, 0x9F8), (0xAA1, 0xAFE),
          (0xCDF, 0xCFA), (0xDA1, 0xDF9), (0xEA0, 0xEFF), (0x12A1, 0x12FE), (0x13BC, 0x13BE),
          (0x14A1, 0x14FF), (0x15D0, 0x15F6), (0x16A0, 0x16F6), (0x1E9F, 0x1EFF), (0x20A0, 0x20AC)]

LINE = re.compile(r"^#define XK_\w+\s+0x([0-9a-fA-F]+)\s*/\*\s*U\+([0-9A-Fa-f]{4,6})\s")


def main(header, out):
    table = {}
    with open(header, encoding="latin-1") as f:
        for line in f:
            m = LINE.match(line)
            if not m:
                continue
            keysym, cp = int(m.group(1), 16), int(m.group(2), 16)
            if not any(lo <= keysym <= hi for lo, hi in RANGES):
                continue
            if cp not in table or keysym < table[cp]:
                table[cp] = keysym
    with open(out, "w") as f:
        f.write("// Generated from X11/keysymdef.h by make_keysym_table.py.\n")
        for cp in sorted(table):
            f.write("{0x%04X, 0x%04X},\n" % (cp, table[cp]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
