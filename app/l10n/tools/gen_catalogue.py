#!/usr/bin/python3
"""Turns catalogue.tsv into the compiled locale tables and the members of the accessor S.

Usage: gen_catalogue.py CATALOGUE [WINDOW_TEXTS...] OUTDIR

CATALOGUE makes the locale tables and the members of S. Further files (same columns) hold the
texts the windows need beyond the catalogue: they make tables of their own, so that a locale
table holds the catalogue's keys and nothing else, and their members belong to WindowTexts
(accessor column "W"), so that S has the catalogue's members alone. A key may appear in only one
of the files.

Writes OUTDIR/app/l10n/catalogue_tables.cpp, OUTDIR/app/l10n/s_members.inc (declarations
included inside class S), OUTDIR/app/l10n/window_text_members.inc (declarations included inside
class WindowTexts) and OUTDIR/app/l10n/s_members.cpp (the definitions of both). Any malformed
row stops the build with its line number, so a bad edit never reaches the program.
"""

import os
import re
import sys

COLUMNS = ["key", "kind", "tables", "accessor", "args", "en", "zh"]
ARG_KINDS = {"int": "std::int64_t", "text": "std::string_view"}
CPP_KEYWORDS = set(
    """alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
    char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue
    co_await co_return co_yield decltype default delete do double dynamic_cast else enum explicit
    export extern false float for friend goto if inline int long mutable namespace new noexcept not
    not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires
    return short signed sizeof static static_assert static_cast struct switch template this
    thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
    wchar_t while xor xor_eq""".split())
# Names the accessor already uses for itself.
RESERVED = {"of", "maybeOf", "current", "load", "message"}


class CatalogueError(Exception):
    pass


def unescape(field, line):
    out = []
    i = 0
    while i < len(field):
        c = field[i]
        if c == "\\":
            if i + 1 >= len(field):
                raise CatalogueError(f"line {line}: lone backslash at the end of a field")
            n = field[i + 1]
            if n not in "nt\\":
                raise CatalogueError(f"line {line}: unknown escape \\{n}")
            out.append({"n": "\n", "t": "\t", "\\": "\\"}[n])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse_template(text, argc, line):
    """Splits a template into literal pieces and 0-based argument indices."""
    parts = []
    lit = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "{":
            if text.startswith("{{", i):
                lit.append("{")
                i += 2
                continue
            m = re.match(r"\{(\d)\}", text[i:])
            if not m:
                raise CatalogueError(f"line {line}: bad placeholder in {text!r}")
            idx = int(m.group(1))
            if idx < 1 or idx > argc:
                raise CatalogueError(f"line {line}: placeholder {{{idx}}} out of range")
            if lit:
                parts.append("".join(lit))
                lit = []
            parts.append(idx - 1)
            i += len(m.group(0))
        elif c == "}":
            if not text.startswith("}}", i):
                raise CatalogueError(f"line {line}: stray '}}' in {text!r}")
            lit.append("}")
            i += 2
        else:
            lit.append(c)
            i += 1
    if lit:
        parts.append("".join(lit))
    used = {p for p in parts if isinstance(p, int)}
    if used != set(range(argc)):
        raise CatalogueError(f"line {line}: template {text!r} does not use every argument")
    return parts


def read_catalogue(path, member_accessor="S"):
    """The rows of a file whose member rows name `member_accessor` in the accessor column."""
    entries = []
    seen = {}
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            raw = raw.rstrip("\n")
            if not raw or raw.startswith("#"):
                continue
            cols = raw.split("\t")
            if len(cols) != len(COLUMNS):
                raise CatalogueError(f"line {n}: {len(cols)} columns, expected {len(COLUMNS)}")
            e = dict(zip(COLUMNS, cols))
            e["line"] = n
            key = e["key"]
            if not re.fullmatch(r"[A-Za-z0-9_]{3,54}", key):
                raise CatalogueError(f"line {n}: bad key {key!r}")
            if key.lower() in seen:
                raise CatalogueError(f"line {n}: key {key} repeats line {seen[key.lower()]}")
            seen[key.lower()] = n
            if e["kind"] not in ("text", "func"):
                raise CatalogueError(f"line {n}: kind must be text or func")
            if e["tables"] not in ("both", "en"):
                raise CatalogueError(f"line {n}: tables must be both or en")
            if e["accessor"] not in (member_accessor, "-"):
                raise CatalogueError(f"line {n}: accessor must be {member_accessor} or -")
            if e["tables"] == "en" and (e["accessor"] != "-" or e["zh"]):
                raise CatalogueError(f"line {n}: an English-only key has no Chinese text or member")
            args = []
            if e["args"]:
                for a in e["args"].split(","):
                    kind, _, name = a.partition(" ")
                    if kind not in ARG_KINDS or not re.fullmatch(r"[a-z][a-zA-Z0-9]*", name):
                        raise CatalogueError(f"line {n}: bad argument {a!r}")
                    args.append((kind, name))
            if (e["kind"] == "func") != bool(args):
                raise CatalogueError(f"line {n}: a func takes arguments, a text none")
            e["args"] = args
            e["en"] = unescape(e["en"], n)
            e["zh"] = unescape(e["zh"], n)
            if e["kind"] == "func":
                e["en_parts"] = parse_template(e["en"], len(args), n)
                if e["tables"] == "both":
                    e["zh_parts"] = parse_template(e["zh"], len(args), n)
            if e["accessor"] == "S" and (key in RESERVED):
                raise CatalogueError(f"line {n}: key {key} clashes with a member of S")
            e["member"] = e["accessor"] != "-"
            entries.append(e)
    return entries


def cpp_string(s):
    out = ['"']
    for ch in s:
        o = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif o < 0x20 or o == 0x7F:
            out.append("\\%03o" % o)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def member_name(key):
    return key + "_" if key in CPP_KEYWORDS else key


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def gen_tables(entries, window_entries):
    lines = ["// Generated from app/l10n/catalogue.tsv by gen_catalogue.py; edit the catalogue.",
             '#include "app/l10n/catalogue_tables.h"', "", "namespace l10n_tables {",
             "namespace {", ""]
    parts = []

    def add_parts(p):
        start = len(parts)
        parts.extend(p)
        return start, len(p)

    def table_rows(of):
        rows = {"en": [], "zh": []}
        for e in of:
            for lang in ("en", "zh"):
                if lang == "zh" and e["tables"] != "both":
                    continue
                text = e[lang]
                if e["kind"] == "func":
                    start, count = add_parts(e[lang + "_parts"])
                    rows[lang].append("  {%s, MessageKind::kFunction, %s, %d, %d, %d}," % (
                        cpp_string(e["key"]), cpp_string(text), start, count, len(e["args"])))
                else:
                    rows[lang].append("  {%s, MessageKind::kText, %s, 0, 0, 0}," % (
                        cpp_string(e["key"]), cpp_string(text)))
        return rows

    tables = {"": table_rows(entries), "Window": table_rows(window_entries)}
    lines.append("constexpr TemplatePart kParts[] = {")
    for p in parts:
        if isinstance(p, int):
            lines.append("  {{}, %d}," % p)
        else:
            lines.append("  {%s, -1}," % cpp_string(p))
    lines.append("};")
    accessors = []
    for suffix, rows in tables.items():
        for lang, name, getter in (("en", "kEnglish", "english"), ("zh", "kChinese", "chinese")):
            lines.append("")
            # C++ has no empty array: a table without rows holds a placeholder its span omits.
            body = rows[lang] or ['  {"", MessageKind::kText, "", 0, 0, 0},']
            lines.append("constexpr CatalogueEntry %s%s[] = {" % (name, suffix))
            lines.extend(body)
            lines.append("};")
            accessors.append(
                "std::span<const CatalogueEntry> %s%sEntries() { return std::span(%s%s).first(%d); }"
                % (getter, suffix, name, suffix, len(rows[lang])))
    lines += ["", "}  // namespace", "",
              "std::span<const TemplatePart> templateParts() { return kParts; }"]
    lines += accessors
    lines += ["", "}  // namespace l10n_tables", ""]
    return "\n".join(lines)


def params(e):
    return ", ".join("%s %s" % (ARG_KINDS[k], n) for k, n in e["args"])


def default_expr(e):
    pieces = []
    for p in e["en_parts"]:
        if isinstance(p, int):
            kind, name = e["args"][p]
            pieces.append("std::to_string(%s)" % name if kind == "int" else "std::string(%s)" % name)
        else:
            pieces.append("std::string(%s)" % cpp_string(p))
    return " + ".join(pieces)


def gen_members(entries, window_entries):
    head = "// Generated from app/l10n/catalogue.tsv by gen_catalogue.py; edit the catalogue."
    decl = [head, "// Included inside class S: one member per catalogue key that the app reads."]
    window_decl = [head,
                   "// Included inside class WindowTexts: one member per window text read."]
    defs = [head, '#include "app/l10n/s.h"', "", "#include <string>", "",
            '#include "app/l10n/window_text.h"', ""]
    # The catalogue's keys answer from the locale tables as members of S, the window texts from
    # their own tables as members of WindowTexts.
    members = ([(e, "S", "message", decl) for e in entries] +
               [(e, "WindowTexts", "windowTextOf", window_decl) for e in window_entries])
    for e, owner, lookup, out in members:
        if not e["member"]:
            continue
        name = member_name(e["key"])
        if e["kind"] == "text":
            out.append("std::string %s() const;" % name)
            defs.append("std::string %s::%s() const { return %s(%s, %s, {}); }" % (
                owner, name, lookup, cpp_string(e["en"]), cpp_string(e["key"])))
        else:
            out.append("std::string %s(%s) const;" % (name, params(e)))
            argl = ", ".join(
                "MessageArg(std::string(%s))" % n if k == "text" else "MessageArg(%s)" % n
                for k, n in e["args"])
            defs.append("std::string %s::%s(%s) const {" % (owner, name, params(e)))
            defs.append("  const MessageArg args[] = {%s};" % argl)
            defs.append("  return %s(%s, %s, args);" % (lookup, default_expr(e),
                                                        cpp_string(e["key"])))
            defs.append("}")
    return ("\n".join(decl) + "\n", "\n".join(window_decl) + "\n", "\n".join(defs) + "\n")


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    entries = []
    window_entries = []
    origin = {}
    for n, path in enumerate(argv[1:-1]):
        try:
            more = read_catalogue(path, "W" if n else "S")
        except CatalogueError as err:
            sys.stderr.write("%s: %s\n" % (path, err))
            return 1
        for e in more:
            if e["key"].lower() in origin:
                sys.stderr.write("%s: line %d: key %s is also in %s\n" % (
                    path, e["line"], e["key"], origin[e["key"].lower()]))
                return 1
            origin[e["key"].lower()] = path
        (window_entries if n else entries).extend(more)
    out = os.path.join(argv[-1], "app", "l10n")
    write_if_changed(os.path.join(out, "catalogue_tables.cpp"), gen_tables(entries, window_entries))
    decl, window_decl, defs = gen_members(entries, window_entries)
    write_if_changed(os.path.join(out, "s_members.inc"), decl)
    write_if_changed(os.path.join(out, "window_text_members.inc"), window_decl)
    write_if_changed(os.path.join(out, "s_members.cpp"), defs)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
