#!/usr/bin/env python3
"""Generates the static name table of the engine from its name lists.

Inputs:
  *.names  one name per line; '#' at the start of a line or after white space begins a
           comment; blank lines are ignored; a name that itself begins with '#' is written
           with a backslash in front ("\\#text").
  *.tsv    tab-separated data; the first line that is neither blank nor a '#' comment is the
           header, and every column whose header starts with '*' holds names: its cells are
           split on white space, '|' and ',', and every token that looks like a name
           (^[A-Za-z_#][A-Za-z0-9_.:#-]*$) is taken.

Outputs (in --out):
  KvNameEnum.h     enum KvNameEnum : int32_t { KN_NULL = 0, KN_<name> = 1, ..., KN__COUNT };
  KvNameTable.inc  the names as UTF-16 literals, in the same order.

Names are sorted by their UTF-8 bytes (code point order) and deduplicated.  Every character
outside [A-Za-z0-9_] of a name is written as '_' in its enumerator; two names that come out
alike stop the build.

Usage: gen_names.py --out DIR [--root SOURCE_DIR] FILE...
"""

import argparse
import os
import re
import sys

TOKEN_RE = re.compile(r"^[A-Za-z_#][A-Za-z0-9_.:#-]*$")
TSV_SPLIT_RE = re.compile(r"[\s|,]+")
MANGLE_RE = re.compile(r"[^A-Za-z0-9_]")
RESERVED = {"KN_NULL": "the null name", "KN__COUNT": "the name count"}


class NameError_(Exception):
    pass


def strip_comment(line):
    """Removes a '#' comment: one that starts the line or follows white space."""
    for i, ch in enumerate(line):
        if ch == "#" and (i == 0 or line[i - 1].isspace()):
            return line[:i]
    return line


def read_names_file(path):
    names = []
    with open(path, encoding="utf-8-sig") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n")
            escaped_hash = line.lstrip().startswith("\\#")
            if escaped_hash:
                line = line.lstrip()[1:]
                body = line[:1] + strip_comment(line[1:])
            else:
                body = strip_comment(line)
            name = body.strip()
            if not name:
                continue
            if any(ch.isspace() or ord(ch) < 0x20 or ord(ch) == 0x7F for ch in name):
                raise NameError_(f"{path}:{lineno}: a name may not hold white space or "
                                 f"control characters: {name!r}")
            names.append((name, f"{path}:{lineno}"))
    return names


def read_tsv_file(path):
    names = []
    with open(path, encoding="utf-8-sig") as f:
        lines = f.read().split("\n")
    header = None
    columns = []
    for lineno, raw in enumerate(lines, 1):
        line = raw.rstrip("\r")
        if header is None:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            header = line.split("\t")
            columns = [i for i, h in enumerate(header) if h.strip().startswith("*")]
            if not columns:
                return names
            continue
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        cells = line.split("\t")
        for i in columns:
            if i >= len(cells):
                continue
            for token in TSV_SPLIT_RE.split(cells[i]):
                if token and TOKEN_RE.match(token):
                    names.append((token, f"{path}:{lineno}"))
    return names


def c_literal(name):
    out = []
    for ch in name:
        cp = ord(ch)
        if ch in "\\\"?":
            out.append("\\" + ch)
        elif 0x20 <= cp < 0x7F:
            out.append(ch)
        elif cp <= 0xFFFF:
            out.append(f"\\u{cp:04X}")
        else:
            out.append(f"\\U{cp:08X}")
    return 'u"' + "".join(out) + '"'


def utf16_length(name):
    return sum(2 if ord(ch) > 0xFFFF else 1 for ch in name)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8-sig") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def collect(files):
    origin = {}
    for path in files:
        if path.endswith(".names"):
            found = read_names_file(path)
        elif path.endswith(".tsv"):
            found = read_tsv_file(path)
        else:
            raise NameError_(f"{path}: not a .names or .tsv file")
        for name, where in found:
            origin.setdefault(name, where)
    names = sorted(origin, key=lambda s: s.encode("utf-8"))

    enumerators = {}
    for name in names:
        ident = "KN_" + MANGLE_RE.sub("_", name)
        if ident in RESERVED:
            raise NameError_(f"{origin[name]}: name {name!r} would be {ident}, which is "
                             f"{RESERVED[ident]}")
        if ident in enumerators:
            other = enumerators[ident]
            raise NameError_(f"names {other!r} ({origin[other]}) and {name!r} "
                             f"({origin[name]}) both become {ident}")
        enumerators[ident] = name
    return names


def main(argv):
    ap = argparse.ArgumentParser(description="Generate the static name table.")
    ap.add_argument("--out", required=True, help="output folder")
    ap.add_argument("--root", default=None, help="source folder the inputs are named from")
    ap.add_argument("files", nargs="*")
    args = ap.parse_args(argv)

    root = os.path.abspath(args.root) if args.root else None

    def shown(path):
        p = os.path.abspath(path)
        return os.path.relpath(p, root) if root else p

    files = sorted(args.files, key=shown)
    try:
        names = collect(files)
    except (NameError_, OSError, UnicodeDecodeError) as e:
        print(f"gen_names.py: error: {e}", file=sys.stderr)
        return 1

    inputs = "".join(f"//   {shown(p)}\n" for p in files) or "//   (none)\n"
    banner = ("// Generated by tools/gen_names.py --out <build>/generated/common <name lists>; "
              "do not edit.\n// Inputs:\n" + inputs)

    enum_lines = ["    KN_NULL = 0,"]
    enum_lines += [f"    KN_{MANGLE_RE.sub('_', n)} = {i},"
                   for i, n in enumerate(names, 1)]
    enum_lines.append(f"    KN__COUNT = {len(names) + 1}")
    enum_h = (banner + "#pragma once\n\n#include <cstdint>\n\n"
              "// Codes of the static name table, in code point order of the names.\n"
              "enum KvNameEnum : int32_t {\n" + "\n".join(enum_lines) + "\n};\n")

    rows = ["    {u\"\", 0},"]
    rows += [f"    {{{c_literal(n)}, {utf16_length(n)}}}," for n in names]
    table_inc = (banner +
                 "// Included by KvName.cpp, which defines KvStaticNameEntry {const char16_t* text;"
                 " int32_t length;}.\n"
                 f"static constexpr int32_t kStaticNameCount = {len(names) + 1};\n"
                 "static constexpr KvStaticNameEntry kStaticNames[kStaticNameCount] = {\n" +
                 "\n".join(rows) + "\n};\n")

    os.makedirs(args.out, exist_ok=True)
    write_if_changed(os.path.join(args.out, "KvNameEnum.h"), enum_h)
    write_if_changed(os.path.join(args.out, "KvNameTable.inc"), table_inc)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
