#!/usr/bin/env python3
"""Reference for the kit's 32-bit FNV hash, written from its algorithm: FNV-1
over UTF-16 code units, then five shift-and-mix steps, all modulo 2^32 with
arithmetic right shifts. Checks every line "hash<TAB>text" of the table that
the C++ test reads, and the two values the algorithm's description gives."""
import sys

M = 0xFFFFFFFF


def sar(v, n):
    s = v - (1 << 32) if v & 0x80000000 else v
    return (s >> n) & M


def fnv(text):
    data = text.encode("utf-16-le")
    h = 2166136261
    for i in range(0, len(data), 2):
        u = data[i] | data[i + 1] << 8
        h = ((h ^ u) * 16777619) & M
    h = (h + (h << 13)) & M
    h ^= sar(h, 7)
    h = (h + (h << 3)) & M
    h ^= sar(h, 17)
    h = (h + (h << 5)) & M
    return h - (1 << 32) if h & 0x80000000 else h


def main():
    assert fnv("abc") == -34757373, fnv("abc")
    assert fnv("") == -1494218850, fnv("")
    bad = 0
    with open(sys.argv[1], encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line:
                continue
            value, text = line.split("\t", 1)
            if fnv(text) != int(value):
                print(f"table says {value} for {text!r}, reference gives {fnv(text)}")
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--print":
        print(fnv(sys.argv[2]))
        sys.exit(0)
    sys.exit(main())
