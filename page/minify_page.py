#!/usr/bin/env python3
"""Writes the page as the program carries it: the same document without its comments and layout.

  minify_page.py <page.html> <output>

Only what no reader of the page sees is removed, so every text, attribute and line of code stays
exactly as written:
- in the style sheet, the comments, each line's leading and trailing blanks, and empty lines;
- in the script, each line's leading and trailing blanks, empty lines and lines that hold only a
  // comment (line breaks are kept, so that no statement joins the next);
- in the markup, each line's leading and trailing blanks and empty lines (the page has no element
  that shows blanks as written).
A page this cannot cut safely stops the build: a script with a template literal or a line that goes
on on the next one (their text could hold line-leading blanks), a comment in the style sheet that
does not end, an element that keeps its blanks (pre, textarea) or an HTML comment.
The output is written only when it changes, so that a reconfiguration rebuilds nothing.
"""
import re
import sys

BLOCK = re.compile(r"(<style>)(.*?)(</style>)|(<script>)(.*?)(</script>)", re.S)


class Unsafe(Exception):
    pass


def lines(text, keep=lambda line: True):
    kept = [line.strip() for line in text.split("\n")]
    return "\n".join(line for line in kept if line and keep(line))


def style(text):
    # Strings are copied whole: a comment mark inside one is text.
    out, at = [], 0
    for m in re.finditer(r"/\*.*?\*/|\"(?:[^\"\\\n]|\\.)*\"|'(?:[^'\\\n]|\\.)*'|/\*", text, re.S):
        if m.group() == "/*":
            raise Unsafe("a comment in the style sheet does not end")
        out.append(text[at : m.start()] + (m.group() if m.group()[0] in "'\"" else ""))
        at = m.end()
    out.append(text[at:])
    return lines("".join(out))


def script(text):
    if "`" in text:
        raise Unsafe("the script holds a template literal")
    if re.search(r"\\[ \t]*\n", text):
        raise Unsafe("a line of the script goes on on the next one")
    return lines(text, keep=lambda line: not line.startswith("//"))


def markup(text):
    if re.search(r"<(pre|textarea)\b|<!--", text, re.I):
        raise Unsafe("the markup holds an element that keeps its blanks, or an HTML comment")
    return lines(text)


def minify(page):
    out, at = [], 0
    for m in BLOCK.finditer(page):
        out.append(markup(page[at : m.start()]))
        if m.group(1):
            out += [m.group(1), style(m.group(2)), m.group(3)]
        else:
            out += [m.group(4), script(m.group(5)), m.group(6)]
        at = m.end()
    out.append(markup(page[at:]))
    return "\n".join(part for part in out if part) + "\n"


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8", newline="") as f:
        page = f.read()
    try:
        result = minify(page)
    except Unsafe as e:
        sys.stderr.write(f"minify_page.py: {argv[1]}: cannot cut the page safely: {e}\n")
        return 1
    try:
        with open(argv[2], encoding="utf-8", newline="") as f:
            if f.read() == result:
                return 0
    except FileNotFoundError:
        pass
    with open(argv[2], "w", encoding="utf-8", newline="") as f:
        f.write(result)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
