#!/usr/bin/env python3
"""Where the executable's bytes come from, from a GNU ld link map.

  size-map.py <file.map> [<archive or object name> [<count>]]

Without a name: the bytes each archive or object file contributes (sections kept after
--gc-sections, debug sections left out), largest first. With a name (e.g. libstdc++.a): the
members of that archive, largest first. The release build writes its map to
build/win-release/DarviaAssistenza.map.
"""
import collections
import re
import sys


def contributions(path):
    """Yields (section, size, origin) for every input section in the map's memory map."""
    lines = open(path, encoding="utf-8", errors="replace").read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("Linker script and memory map"))
    pending = None
    for line in lines[start:]:
        m = re.match(r"^ (\.[\w.$]+)\s*$", line)  # a long section name, its numbers on the next line
        if m:
            pending = m.group(1)
            continue
        m = re.match(r"^ (\.[\w.$]+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if not m:
            continue
        section, pending = m.group(1) or pending, None
        size = int(m.group(3), 16)
        if section is None or size == 0 or section.startswith(".debug"):
            continue
        yield section, size, m.group(4)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    by_origin, by_member = collections.Counter(), collections.Counter()
    for _, size, origin in contributions(argv[1]):
        archive = re.match(r"(.*/)?([^/]+\.a)\((.*)\)$", origin)
        name = archive.group(2) if archive else origin.split("/")[-1]
        by_origin[name] += size
        if len(argv) > 2 and archive and archive.group(2) == argv[2]:
            by_member[archive.group(3)] += size
    total = sum(by_origin.values())
    print(f"{total:>9}  in all")
    shown = by_member if len(argv) > 2 else by_origin
    for name, size in shown.most_common(int(argv[3]) if len(argv) > 3 else 25):
        print(f"{size:>9}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
