#!/usr/bin/env python3
"""Writes the C++ tables of full lower-casing from the Unicode Character Database.

lower_table.py <folder with UnicodeData.txt, SpecialCasing.txt, DerivedCoreProperties.txt> <out>

The tables: single mappings (UnicodeData.txt's simple lower-case field), multi mappings
(SpecialCasing.txt's unconditional lower-case mappings that differ from the code point), and the
ranges of the Cased and Case_Ignorable properties for the Final_Sigma rule.
"""
import os
import sys


def lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def main():
    folder, out = sys.argv[1], sys.argv[2]
    single = {}
    version = "unknown"
    for fields in lines(os.path.join(folder, "UnicodeData.txt")):
        if fields[13]:
            single[int(fields[0], 16)] = int(fields[13], 16)
    multi = {}
    with open(os.path.join(folder, "SpecialCasing.txt"), encoding="utf-8") as f:
        first = f.readline()
        if first.startswith("# SpecialCasing-"):
            version = first[len("# SpecialCasing-"):].split(".txt")[0]
    for fields in lines(os.path.join(folder, "SpecialCasing.txt")):
        if len(fields) > 4 and fields[4]:
            continue  # conditional: language or context
        code = int(fields[0], 16)
        lower = [int(x, 16) for x in fields[1].split()]
        if lower != [code]:
            single.pop(code, None)
            multi[code] = lower
    props = {"Cased": [], "Case_Ignorable": []}
    for fields in lines(os.path.join(folder, "DerivedCoreProperties.txt")):
        if fields[1] in props:
            lo, _, hi = fields[0].partition("..")
            props[fields[1]].append((int(lo, 16), int(hi or lo, 16)))
    with open(out, "w", encoding="utf-8") as f:
        f.write("// Written by lower_table.py from the Unicode Character Database %s; do not edit.\n" % version)
        f.write("inline constexpr char kUnicodeVersion[] = \"%s\";\n" % version)
        f.write("inline constexpr std::pair<char32_t, char32_t> kLowerSingle[] = {\n")
        for code in sorted(single):
            f.write("    {0x%X, 0x%X},\n" % (code, single[code]))
        f.write("};\n")
        f.write("struct LowerMulti { char32_t code; char32_t to[3]; };\n")
        f.write("inline constexpr LowerMulti kLowerMulti[] = {\n")
        for code in sorted(multi):
            to = multi[code] + [0] * (3 - len(multi[code]))
            f.write("    {0x%X, {0x%X, 0x%X, 0x%X}},\n" % (code, *to))
        f.write("};\n")
        for name, table in (("kCased", props["Cased"]), ("kCaseIgnorable", props["Case_Ignorable"])):
            f.write("inline constexpr std::pair<char32_t, char32_t> %s[] = {\n" % name)
            for lo, hi in sorted(table):
                f.write("    {0x%X, 0x%X},\n" % (lo, hi))
            f.write("};\n")


if __name__ == "__main__":
    main()
