#!/usr/bin/env python3
"""Generates the C++ rows of the property table from properties/PropertyTable.tsv.

The TSV is the one description of every property (its header documents the columns); this
script checks it and writes <build>/generated/properties/PropertyTable.inc, which
properties/PropertyTable.cpp includes.  Checks: row 0 is the undefined row, names are unique,
every flag token is known, the keyword cell is present exactly when the 'enum' flag is, the
prefix is one of the known ones, trait rows carry the trait prefix and nothing else does, and
every keyword is a name (so that the static name table holds it: the keyword lists are written
as name codes and need no interning at load).

Usage: gen_property_table.py --out FILE [--root SOURCE_DIR] TSV
"""

import argparse
import os
import re
import sys

# One token a bit, bit 0 first (PropertyDefinition.h names the same bits).
FLAG_TOKENS = ["enum", "list", "csv", "csv2", "int", "num", "len", "range", "cond", "bpip",
               "space", "keep", "angle", "time", "freq", "color", "char", "str", "name", "id",
               "lang", "uri", "dpi", "nonneg", "inherit", "pct", "shorthand", "ext", "trait",
               "positive", "meta"]
PREFIXES = {"-": "KN_NULL", "qvr": "KN_qvr", "xml": "KN_xml", "trait": "KN_trait"}
COLUMNS = ["*name", "*prefix", "*initial", "*keywords", "flags", "*trait", "group"]
MANGLE_RE = re.compile(r"[^A-Za-z0-9_]")
NAME_RE = re.compile(r"^[a-z][a-z0-9-]*$")
# What tools/gen_names.py takes from a name column as one name.
KEYWORD_RE = re.compile(r"^[A-Za-z_#][A-Za-z0-9_.:#-]*$")


class TableError(Exception):
    pass


def enumerator(name):
    return "KN_" + MANGLE_RE.sub("_", name)


def c_string(text):
    if text == "-":
        return "nullptr"
    if any(ord(ch) < 0x20 or ord(ch) > 0x7E for ch in text):
        raise TableError(f"non-ASCII or control character in {text!r}")
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_rows(path):
    header = None
    rows = []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            cells = line.split("\t")
            if header is None:
                if cells != COLUMNS:
                    raise TableError(f"{path}:{lineno}: header must be {COLUMNS}, is {cells}")
                header = cells
                continue
            if len(cells) != len(COLUMNS):
                raise TableError(f"{path}:{lineno}: {len(cells)} cells, {len(COLUMNS)} expected")
            rows.append((lineno, cells))
    if header is None:
        raise TableError(f"{path}: no header line")
    return rows


def build(path):
    rows = read_rows(path)
    if not rows or rows[0][1] != ["-"] * len(COLUMNS):
        raise TableError(f"{path}: the first row must be the undefined row (all cells '-')")
    seen = {}
    traits = ["-"]
    groups = ["-"]
    out = []
    keyword_codes = []
    keyword_starts = []
    for index, (lineno, (name, prefix, initial, keywords, flags, trait, group)) in enumerate(rows):
        where = f"{path}:{lineno}"
        bits = 0
        if index > 0:
            if not NAME_RE.match(name):
                raise TableError(f"{where}: bad property name {name!r}")
            if name in seen:
                raise TableError(f"{where}: {name} already defined on line {seen[name]}")
            seen[name] = lineno
            if prefix not in PREFIXES:
                raise TableError(f"{where}: unknown prefix {prefix!r}")
            tokens = [] if flags == "-" else flags.split()
            for token in tokens:
                if token not in FLAG_TOKENS:
                    raise TableError(f"{where}: unknown flag {token!r}")
                bits |= 1 << FLAG_TOKENS.index(token)
            if ("enum" in tokens) != (keywords != "-"):
                raise TableError(f"{where}: keywords must be given exactly with the enum flag")
            if ("trait" in tokens) != (prefix == "trait"):
                raise TableError(f"{where}: the trait flag goes with the trait prefix only")
            if prefix == "qvr" and "ext" not in tokens:
                raise TableError(f"{where}: a qvr row must carry the ext flag")
        keyword_starts.append(len(keyword_codes))
        if keywords != "-":
            for token in keywords.split(" "):
                if not token:
                    continue
                if not KEYWORD_RE.match(token):
                    raise TableError(f"{where}: keyword {token!r} is not a name")
                keyword_codes.append(enumerator(token))
        if trait not in traits:
            traits.append(trait)
        if group not in groups:
            groups.append(group)
        out.append("    {%s, %s, %s, %s, 0x%08Xu, %d, %d}, // %d" % (
            "KN_NULL" if index == 0 else enumerator(name), PREFIXES.get(prefix, "KN_NULL"),
            c_string(initial), c_string(keywords), bits, traits.index(trait),
            groups.index(group), index))
    keyword_starts.append(len(keyword_codes))
    return out, traits, groups, keyword_codes, keyword_starts


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    ap = argparse.ArgumentParser(description="Generate the property table rows.")
    ap.add_argument("--out", required=True, help="the .inc file to write")
    ap.add_argument("--root", default=None, help="source folder the input is named from")
    ap.add_argument("tsv")
    args = ap.parse_args(argv)
    shown = os.path.relpath(args.tsv, args.root) if args.root else args.tsv
    try:
        rows, traits, groups, keyword_codes, keyword_starts = build(args.tsv)
    except (TableError, OSError, UnicodeDecodeError) as e:
        print(f"gen_property_table.py: error: {e}", file=sys.stderr)
        return 1

    def wrapped(items):
        lines, line = [], "   "
        for item in items:
            if len(line) + len(item) + 2 > 100:
                lines.append(line)
                line = "   "
            line += " " + item + ","
        lines.append(line)
        return "\n".join(lines)

    def texts(values):
        return "\n".join(f"    {c_string(v) if v != '-' else 'nullptr'}," for v in values)

    text = (
        "// Generated by tools/gen_property_table.py --out <build>/generated/properties/"
        f"PropertyTable.inc {shown}; do not edit.\n"
        "// Included by properties/PropertyTable.cpp, which defines PropertyRowData.\n"
        f"static constexpr int32_t kPropertyRowCount = {len(rows)};\n"
        f"static constexpr int32_t kTraitMappingCount = {len(traits)};\n"
        f"static constexpr int32_t kGroupCount = {len(groups)};\n"
        "// Trait-mapping and group texts, index 0 = none; interned at load.\n"
        "static constexpr const char* kTraitMappingTexts[kTraitMappingCount] = {\n" +
        texts(traits) + "\n};\n"
        "static constexpr const char* kGroupTexts[kGroupCount] = {\n" + texts(groups) + "\n};\n"
        "// {local name, prefix, initial value, keywords, flags, trait mapping, group}\n"
        "static constexpr PropertyRowData kPropertyRows[kPropertyRowCount] = {\n" +
        "\n".join(rows) + "\n};\n"
        "// The keywords of row r as name codes: kKeywordCodes[kKeywordStarts[r]] up to\n"
        "// kKeywordCodes[kKeywordStarts[r + 1]], in the order of the keyword cell.\n"
        f"static constexpr int32_t kKeywordCodeCount = {len(keyword_codes)};\n"
        "static constexpr KvNameEnum kKeywordCodes[kKeywordCodeCount + 1] = {\n" +
        wrapped(keyword_codes + ["KN_NULL"]) + "\n};\n"
        "static constexpr int32_t kKeywordStarts[kPropertyRowCount + 1] = {\n" +
        wrapped([str(n) for n in keyword_starts]) + "\n};\n")
    write_if_changed(args.out, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
