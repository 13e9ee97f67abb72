#!/usr/bin/env python3
"""Where the executable's bytes come from, from a GNU ld or an lld link map.

  size-map.py <file.map> [<archive or object name> [<count>]]

Without a name: the bytes each archive or object file contributes (sections kept after
--gc-sections, debug sections left out), largest first. With a name (e.g. libstdc++.a): the
members of that archive, largest first. The release build writes its map to
build/win-release/DarviaAssistenza.map. lld's map names an archive member without its archive:
the archive is read from the symbol map that lld writes beside it (<file>.publics.map, the
Lib:Object field of each public and static symbol).
"""
import collections
import os
import re
import sys


LLD_HEADER = re.compile(r"^Address +Size +Align +Out +In +Symbol")
LLD_INPUT = re.compile(r"^[0-9a-f]+ ([0-9a-f]+) +\d+ {9}(\S.*):\(([^)]+)\)$")


def archives_of_members(path):
    """From lld's symbol map: member name -> archive file name (libstdc++:guard.o -> libstdc++.a)."""
    archives = {}
    if not os.path.exists(path):
        return archives
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    for line in lines:
        m = re.match(r"^ [0-9a-f]{4}:[0-9a-f]{8} +\S+ +[0-9a-f]{16} .*?(\S+):(\S+)\s*$", line)
        if m:
            archives.setdefault(m.group(2), m.group(1) + ".a")
    return archives


def lld_contributions(path, lines):
    archives = archives_of_members(re.sub(r"\.map$", "", path) + ".publics.map")
    for line in lines:
        m = LLD_INPUT.match(line)
        if not m:
            continue
        size, origin, section = int(m.group(1), 16), m.group(2), m.group(3)
        if size == 0 or section.startswith(".debug"):
            continue
        if "/" not in origin and origin in archives:
            origin = f"{archives[origin]}({origin})"
        yield section, size, origin


def contributions(path):
    """Yields (section, size, origin) for every input section in the map's memory map."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    if lines and LLD_HEADER.match(lines[0]):
        yield from lld_contributions(path, lines)
        return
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
