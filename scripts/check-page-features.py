#!/usr/bin/env python3
"""The page against the oldest WebView2 runtime the program accepts.

The loader accepts per-machine runtimes from kMinRuntimeVersion (platform/runtime_version.h) on; a
runtime's major version is its Chromium's. Each web-platform feature in the table below is looked
for in the page (page/page.html); the check fails when the page uses one that first shipped in a
Chromium newer than that floor, and prints every feature found with its first version.

Usage: check-page-features.py [--junit FILE] [--root DIR]. Exit status 0 when the floor carries
every feature the page uses.
"""
import argparse
import os
import re
import sys
from xml.sax.saxutils import quoteattr

# (feature, first Chromium version, where it is looked for, pattern). Patterns look for the
# feature's own spelling: in the page's style sheets (css), its scripts (js) or its markup (html).
FEATURES = [
    ("optional chaining ?.", 80, "js", r"\?\.[\w\[(]"),
    ("nullish coalescing ??", 80, "js", r"\?\?(?!=)"),
    ("String.prototype.replaceAll", 85, "js", r"\.replaceAll\("),
    ("logical assignment ??= ||= &&=", 85, "js", r"(\?\?=|\|\|=|&&=)"),
    ("CSS :focus-visible", 86, "css", r":focus-visible"),
    ("CSS inset", 87, "css", r"(?<![-\w])inset\s*:"),
    ("CSS :is()", 88, "css", r":is\("),
    ("CSS :where()", 88, "css", r":where\("),
    ("CSS aspect-ratio", 88, "css", r"(?<![-\w])aspect-ratio\s*:"),
    ("CSS overflow: clip", 90, "css", r"overflow(-[xy])?\s*:\s*clip"),
    ("Array.prototype.at / String.prototype.at", 92, "js", r"\.at\(-?\w"),
    ("Object.hasOwn", 93, "js", r"\bObject\.hasOwn\("),
    ("CSS accent-color", 93, "css", r"(?<![-\w])accent-color\s*:"),
    ("CSS scrollbar-gutter", 94, "css", r"(?<![-\w])scrollbar-gutter\s*:"),
    ("Array.prototype.findLast", 97, "js", r"\.findLast(Index)?\("),
    ("structuredClone", 98, "js", r"\bstructuredClone\("),
    ("HTML inert", 102, "html", r"<[^>]*\sinert[\s>=]"),
    ("HTMLElement.inert", 102, "js", r"\.inert\b"),
    ("CSS :has()", 105, "css", r":has\("),
    ("CSS container queries", 105, "css", r"@container|(?<![-\w])container(-type|-name)?\s*:"),
    ("CSS dvh/svh/lvh units", 108, "css", r"\d(dvh|svh|lvh|dvw|svw|lvw)\b"),
    ("CSS color-mix()", 111, "css", r"color-mix\("),
    ("CSS nesting", 112, "css", r"\{[^{}]*&[\s:.\w]"),
    ("CSS text-wrap: balance", 114, "css", r"text-wrap\s*:\s*balance"),
    ("Promise.withResolvers", 119, "js", r"Promise\.withResolvers"),
]


def floor(root):
    text = open(os.path.join(root, "platform", "runtime_version.h"), encoding="utf-8").read()
    m = re.search(r"kMinRuntimeVersion\{(\d+),", text)
    if not m:
        raise SystemExit("page features: kMinRuntimeVersion not found in platform/runtime_version.h")
    return int(m.group(1))


def page_parts(root):
    text = open(os.path.join(root, "page", "page.html"), encoding="utf-8").read()
    # Inlined data (fonts) is not code.
    text = re.sub(r"data:[\w/+.-]+;base64,[A-Za-z0-9+/=]+", "data:", text)
    block = r"<{0}\b[^>]*>(.*?)</{0}>"
    css = "\n".join(re.findall(block.format("style"), text, re.S))
    js = "\n".join(re.findall(block.format("script"), text, re.S))
    html = re.sub(block.format("style"), "", re.sub(block.format("script"), "", text, flags=re.S), flags=re.S)
    return {"css": css, "js": js, "html": html}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--junit")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args()
    oldest = floor(args.root)
    parts = page_parts(args.root)
    used = [(name, version) for name, version, where, pattern in FEATURES if re.search(pattern, parts[where])]
    problems = [f"{name} needs Chromium {version}, the runtime floor is {oldest}" for name, version in used
                if version > oldest]
    for name, version in used:
        print(f"page features: {name:45} Chromium {version}")
    if args.junit:
        os.makedirs(os.path.dirname(os.path.abspath(args.junit)), exist_ok=True)
        with open(args.junit, "w", encoding="utf-8") as f:
            f.write('<testsuite name="page_features">\n<testcase name="page_features">')
            if problems:
                f.write(f"<failure message={quoteattr('; '.join(problems))}/>")
            f.write("</testcase>\n</testsuite>\n")
    for p in problems:
        print(f"page features: {p}", file=sys.stderr)
    if not problems:
        print(f"page features: the runtime floor (Chromium {oldest}) has every feature the page uses")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
