#!/usr/bin/env python3
"""Writes the Unicode-to-keysym table of the key encoder from X11's keysymdef.h.

Only the legacy keysym ranges are taken. The header gives each keysym's
character as "/* U+xxxx ... */" where the two correspond one to one and as
"/*(U+xxxx ...)*/" where they correspond only loosely; both belong to the
correspondence. Where several keysyms stand for one code point, a one-to-one
row wins over a loose one, then the lowest keysym.

The header defines the legacy currency keysyms only by their Unicode keysyms
(0x10020A0 and on); the legacy ones carry the code point itself (0x20A0 for
U+20A0 up to 0x20AC for U+20AC), and are written from that rule.

Output: sorted {code point, keysym} pairs as a C++ initialiser.
"""
import re
import sys

RANGES = [(0x1A1, 0x1FF), (0x2A1, 0x2FE), (0x3A2, 0x3FE), (0x4A1, 0x4DF), (0x590, 0x5FE),
          (0x680, 0x6FF), (0x7A1, 0x7F9), (0x8A4, 0x8FE), (0x9DF, 0x9F8), (0xAA1, 0xAFE),
          (0xCDF, 0xCFA), (0xDA1, 0xDF9), (0xEA0, 0xEFF), (0x12A1, 0x12FE), (0x13BC, 0x13BE),
          (0x14A1, 0x14FF), (0x15D0, 0x15F6), (0x16A0, 0x16F6), (0x1E9F, 0x1EFF), (0x20A0, 0x20AC)]
CURRENCY = (0x20A0, 0x20AC)

LINE = re.compile(r"^#define XK_\w+\s+0x([0-9a-fA-F]+)\s*/\*\s*(\(?)U\+([0-9A-Fa-f]{4,6})\s")


def main(header, out):
    table = {}  # code point -> (loose, keysym); the smallest wins

    def add(cp, keysym, loose):
        rank = (loose, keysym)
        if cp not in table or rank < table[cp]:
            table[cp] = rank

    with open(header, encoding="latin-1") as f:
        for line in f:
            m = LINE.match(line)
            if not m:
                continue
            keysym, loose, cp = int(m.group(1), 16), m.group(2) == "(", int(m.group(3), 16)
            if any(lo <= keysym <= hi for lo, hi in RANGES):
                add(cp, keysym, loose)
    for keysym in range(CURRENCY[0], CURRENCY[1] + 1):
        add(keysym, keysym, False)
    with open(out, "w") as f:
        f.write("// Generated from X11/keysymdef.h by make_keysym_table.py.\n")
        for cp in sorted(table):
            f.write("{0x%04X, 0x%04X},\n" % (cp, table[cp][1]))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
