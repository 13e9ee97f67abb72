#!/usr/bin/env python3
"""Prints the one summary line over every suite: "N passed, N failed".

Arguments: JUnit/GoogleTest XML files or folders holding them, and ctest JUnit reports given as
"ctest:<file>". A ctest entry with a GoogleTest XML of the same name counts that program's cases;
a ctest entry without one (a check script, or a program that crashed before writing its XML)
counts as one test; a shard of a GoogleTest program ("<program>_<n>") counts as the program does; a failed ctest entry whose XML shows no failure (a crash after the XML,
a sanitizer report at exit) adds one failure.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET


GTEST_PROGRAM = re.compile(r"_(win)?tests(_[0-9]+)?$")  # a GoogleTest program or one of its shards


def cases(path):
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError):
        return None
    passed = failed = 0
    for tc in root.iter("testcase"):
        if tc.find("failure") is not None or tc.find("error") is not None:
            failed += 1
        elif tc.find("skipped") is not None or tc.get("status") == "notrun":
            continue
        else:
            passed += 1
    return passed, failed


def main(args):
    passed = failed = 0
    gtest_files = {}
    ctest_reports = []
    for a in args:
        if a.startswith("ctest:"):
            ctest_reports.append(a[len("ctest:"):])
        elif os.path.isdir(a):
            for name in sorted(os.listdir(a)):
                if name.endswith(".xml"):
                    gtest_files[os.path.join(a, name)] = name[:-4]
        elif os.path.exists(a):
            gtest_files[a] = os.path.basename(a)[:-4]
    counted = set()
    for report in ctest_reports:
        folder = os.path.join(os.path.dirname(report), "test-results")
        try:
            root = ET.parse(report).getroot()
        except (ET.ParseError, OSError):
            failed += 1
            continue
        for tc in root.iter("testcase"):
            name = tc.get("name")
            ok = tc.find("failure") is None and tc.find("error") is None and tc.get("status") != "fail"
            xml = os.path.join(folder, name + ".xml")
            got = cases(xml) if os.path.exists(xml) else None
            counted.add(os.path.abspath(xml))
            if got is None and GTEST_PROGRAM.search(name):
                failed += 1  # a GoogleTest program that wrote no report did not finish its run
            elif got is None:
                passed, failed = (passed + 1, failed) if ok else (passed, failed + 1)
            else:
                passed += got[0]
                failed += got[1]
                if not ok and got[1] == 0:
                    failed += 1
    for path in gtest_files:
        if os.path.abspath(path) in counted:
            continue
        got = cases(path)
        if got is None:
            failed += 1
        else:
            passed += got[0]
            failed += got[1]
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
