#!/usr/bin/env python3
"""Every command the README names is exercised by make test, and the Makefile's header names the
same commands.

  check-commands.py [--junit <out.xml>] <report.xml or folder> ...

The commands are the `make` invocations the README names (in code spans and code blocks) and the
ones the Makefile's header comment lists. Each must be in EXERCISED below with the test case that
runs it, and that test case must be in the reports of this run (JUnit files, or folders of them):
a command the README names that no test runs, or a test that stopped running it, fails here. A
failing run of the command is the test case's own failure, counted by its suite.
"""
import argparse
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

# command -> the test case (by name) of make test that runs it
EXERCISED = {
    "make": "make",                            # scripts/test-all.sh builds the release with it
    "make test": None,                         # this run: its Makefile rule is checked below
    "make demo": "make demo",                  # tests/commands/run.py, whole
    "make fuzz": "fuzz_targets",               # ctest (asan), FUZZ_SECONDS=5
    "make bench": "make bench",                # tests/commands/run.py, --runs 1 --quick
    "make reproducible": "make reproducible",  # tests/commands/run.py, one build when committed
    "make sign": "make release",               # tests/commands/run.py, with a SoftHSM token
    "make release": "make release",            # tests/commands/run.py, unsigned and signed
    "make windows-kit": "windows_kit",         # scripts/check-windows-kit.sh, after the win-test build
}


def commands_in(text):
    found = set()
    spans = re.findall(r"`([^`\n]+)`", text) + re.findall(r"```[a-z]*\n(.*?)```", text, re.S)
    for span in spans:
        for line in span.splitlines():
            for m in re.finditer(r"(?:^|&&|;)\s*(make(?: [a-z][a-z-]*)?)(?=\s|$|#)", line):
                found.add(m.group(1))
    return found


def makefile_header():
    found = set()
    with open(os.path.join(ROOT, "Makefile"), encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                break
            m = re.match(r"#\s*(make(?: [a-z][a-z-]*)?)\s+→", line)
            if m:
                found.add(m.group(1))
    return found


def test_cases(paths):
    names = set()
    for path in paths:
        files = [os.path.join(path, n) for n in sorted(os.listdir(path)) if n.endswith(".xml")] \
            if os.path.isdir(path) else [path]
        for file in files:
            try:
                root = ET.parse(file).getroot()
            except (ET.ParseError, OSError):
                continue
            for tc in root.iter("testcase"):
                if tc.find("skipped") is None and tc.get("status") != "notrun":
                    names.add(tc.get("name"))
    return names


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--junit")
    parser.add_argument("reports", nargs="*")
    args = parser.parse_args(argv[1:])
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        readme = commands_in(f.read())
    header = makefile_header()
    ran = test_cases([r[len("ctest:"):] if r.startswith("ctest:") else r for r in args.reports])
    problems = []
    for command in sorted(readme | header):
        if command not in readme:
            problems.append("%s: in the Makefile's header, not in the README" % command)
        if command not in header:
            problems.append("%s: named in the README, not in the Makefile's header" % command)
        if command not in EXERCISED:
            problems.append("%s: named, but no test of make test runs it (scripts/check-commands.py)" % command)
        elif EXERCISED[command] and EXERCISED[command] not in ran:
            problems.append("%s: its test case %r did not run" % (command, EXERCISED[command]))
    rule = subprocess.run(["make", "-n", "--no-print-directory", "-C", ROOT, "test"], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if "scripts/test-all.sh" not in rule.stdout:
        problems.append("make test: its rule does not run scripts/test-all.sh")
    for p in problems:
        print("commands: " + p)
    if not problems:
        print("commands: each of %s is exercised" % ", ".join(sorted(readme)))
    if args.junit:
        suite = ET.Element("testsuite", name="readme_commands")
        case = ET.SubElement(suite, "testcase", name="readme_commands", classname="checks")
        if problems:
            ET.SubElement(case, "failure", message=problems[0]).text = "\n".join(problems)
        ET.ElementTree(suite).write(args.junit, encoding="utf-8", xml_declaration=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
