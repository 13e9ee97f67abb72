#!/usr/bin/env python3
"""page/minify_page.py: what it removes, what it must keep, and the pages it refuses to cut."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "page", "minify_page.py")
spec = importlib.util.spec_from_file_location("minify_page", SCRIPT)
minify_page = importlib.util.module_from_spec(spec)
spec.loader.exec_module(minify_page)


def page(style="", script="", body=""):
    parts = ["<head>", "<style>", style, "</style>", "</head>", "<body>", body, "<script>", script, "</script>", "</body>"]
    return "\n".join(part for part in parts if part) + "\n"


class Minify(unittest.TestCase):
    def test_removes_only_comments_and_layout(self):
        cases = [  # (style, script, body) in, the same out
            (("  a{b:c}  \n\n/* note\n   over lines */\nd{e:f} /* end */", "", ""),
             ("a{b:c}\nd{e:f}", "", "")),
            (("", "  const a = 1;\n\n  // a note\n\tif (a) {\n    go();  \n  }", ""),
             ("", "const a = 1;\nif (a) {\ngo();\n}", "")),
            (("", "", "<p>\n   one\n\n   two</p>\n\n<b>three</b>"), ("", "", "<p>\none\ntwo</p>\n<b>three</b>")),
        ]
        for given, expected in cases:
            with self.subTest(given=given):
                self.assertEqual(minify_page.minify(page(*given)), page(*expected))

    def test_keeps_text_that_looks_like_a_comment(self):
        cases = [
            page(style="a::before{content:'/* not a comment */'}"),
            page(style='a::before{content:"it\'s /* still text */"}'),
            page(script="const url = 'http://darvia.example'; // the // of the string stays"),
            page(script="x = 1 / 2 / 3;"),
            page(body="<p>a // b /* c */</p>"),
        ]
        for given in cases:
            with self.subTest(given=given):
                self.assertEqual(minify_page.minify(given), given)

    def test_refuses_what_it_cannot_cut_safely(self):
        cases = [
            page(script="const t = `line\n    indented`;"),
            page(script="const s = 'goes \\\n    on';"),
            page(style="a{b:c} /* never ends"),
            page(body="<pre>\n  kept\n</pre>"),
            page(body="<textarea>\n  kept</textarea>"),
            page(body="<!-- a note -->"),
        ]
        for given in cases:
            with self.subTest(given=given), self.assertRaises(minify_page.Unsafe):
                minify_page.minify(given)

    def test_writes_the_output_only_when_it_changes(self):
        with tempfile.TemporaryDirectory() as dir:
            source, output = os.path.join(dir, "in.html"), os.path.join(dir, "out.html")
            with open(source, "w", encoding="utf-8") as f:
                f.write(page(script="  go();"))
            run = lambda: subprocess.run([sys.executable, SCRIPT, source, output], check=True)  # noqa: E731
            run()
            with open(output, encoding="utf-8") as f:
                self.assertEqual(f.read(), page(script="go();"))
            os.utime(output, (1, 1))
            run()
            self.assertEqual(os.stat(output).st_mtime, 1)

    def test_stops_on_a_page_it_refuses(self):
        with tempfile.TemporaryDirectory() as dir:
            source = os.path.join(dir, "in.html")
            with open(source, "w", encoding="utf-8") as f:
                f.write(page(body="<pre> x</pre>"))
            done = subprocess.run([sys.executable, SCRIPT, source, os.path.join(dir, "out.html")],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 1)
            self.assertIn("cannot cut the page safely", done.stderr)
            self.assertFalse(os.path.exists(os.path.join(dir, "out.html")))


if __name__ == "__main__":
    unittest.main()
