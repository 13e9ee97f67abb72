#!/usr/bin/env python3
"""Checks the release executable against its size ceiling.

  check-size.py <DarviaAssistenza.exe> <its link map> [--ceiling BYTES] [--junit FILE]

The program is meant to stay at or under 0.55 MB (550,000 bytes), and the ceiling sits just above
that goal: 550,400 bytes, the first 512-byte file-alignment step past it. The release is 545,792
bytes (the program's own code 397 KB, the page and its fonts 62 KB, libstdc++ 34 KB, the icons
and manifest 16 KB): its own readers instead of the TOML and JSON libraries, its own number texts
instead of the C library's printf and strtod, no RTTI, no exception support where no caught exception passes, its own
Win32 threads and locks against the win32 thread model's runtime (no POSIX threads library), the
page minified, clang -Oz with a section per function and constant, linked with lld. Over the ceiling, the largest contributors from
the link map are printed (scripts/size-map.py), and of the largest archive its largest members.
Exit status 0 when the executable is at or under the ceiling.
"""
import argparse
import collections
import os
import re
import sys
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
size_map = __import__("size-map")

CEILING = 550_400  # goal 550_000 (0.55 MB); see above


def contributors(map_path):
    by_origin, by_member = collections.Counter(), collections.defaultdict(collections.Counter)
    for _, size, origin in size_map.contributions(map_path):
        archive = re.match(r"(.*/)?([^/]+\.a)\((.*)\)$", origin)
        name = archive.group(2) if archive else origin.split("/")[-1]
        by_origin[name] += size
        if archive:
            by_member[name][archive.group(3)] += size
    return by_origin, by_member


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("map")
    parser.add_argument("--ceiling", type=int, default=CEILING)
    parser.add_argument("--junit")
    args = parser.parse_args()
    size = os.path.getsize(args.exe)
    over = size > args.ceiling
    verdict = f"{size:,} bytes, ceiling {args.ceiling:,}"
    print(f"release size: {os.path.basename(args.exe)} {verdict}" + (" (over)" if over else ""))
    message = ""
    if over:
        by_origin, by_member = contributors(args.map)
        lines = [f"{os.path.basename(args.exe)} is {size - args.ceiling:,} bytes over its ceiling "
                 f"({verdict}); the largest contributors:"]
        lines += [f"{n:>9}  {name}" for name, n in by_origin.most_common(8)]
        for archive, _ in by_origin.most_common(3):
            if by_member.get(archive):
                lines.append(f"the largest parts of {archive}:")
                lines += [f"{n:>9}  {name}" for name, n in by_member[archive].most_common(8)]
        message = "\n".join(lines)
        print(message, file=sys.stderr)
    if args.junit:
        os.makedirs(os.path.dirname(os.path.abspath(args.junit)), exist_ok=True)
        with open(args.junit, "w", encoding="utf-8") as f:
            f.write('<testsuite name="release_size">\n<testcase name="release_size">')
            if over:
                f.write(f"<failure message={quoteattr(message)}/>")
            f.write("</testcase>\n</testsuite>\n")
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
