#!/usr/bin/env python3
"""Lists every include in the product's folders that points up a layer or across one.

The folders form layers; a file may include from its own folder and from lower layers only:
  core  <-  platform, page  <-  acquire, rustdesk, clipboard  <-  pipeline  <-  bridge  <-  app

Usage: check-layers.py [--junit FILE] [--root DIR]. Exit status 0 when every include points down.
"""
import argparse
import os
import re
import sys
from xml.sax.saxutils import quoteattr

LAYERS = {
    "core": 0,
    "platform": 1, "page": 1,
    "acquire": 2, "rustdesk": 2, "clipboard": 2,
    "pipeline": 3,
    "bridge": 4,
    "app": 5,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)


def findings(root):
    problems = []
    for folder, layer in sorted(LAYERS.items()):
        base = os.path.join(root, folder)
        for dirpath, _, names in os.walk(base):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    target = match.group(1)
                    if target == folder or target not in LAYERS:
                        continue
                    if LAYERS[target] >= layer:
                        line = text.count("\n", 0, match.start()) + 1
                        way = "up" if LAYERS[target] > layer else "across"
                        problems.append(f"{os.path.relpath(path, root)}:{line}: includes "
                                        f"{match.group(0).split(chr(34))[1]} ({way} a layer)")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--junit")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    problems = findings(args.root)
    if args.junit:
        os.makedirs(os.path.dirname(os.path.abspath(args.junit)), exist_ok=True)
        with open(args.junit, "w", encoding="utf-8") as f:
            f.write('<testsuite name="include_layers">\n<testcase name="include_layers">')
            if problems:
                f.write(f"<failure message={quoteattr('; '.join(problems))}/>")
            f.write("</testcase>\n</testsuite>\n")
    for p in problems:
        print(f"layers: {p}", file=sys.stderr)
    if not problems:
        print("layers: every include points down")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
