#!/usr/bin/env python3
"""Checks that scripts/needed-commands.txt names every Debian package the project calls into.

A command found on this machine can hide a missing install step: it may have been installed by
hand. This check looks at what is really used and where it really comes from:

1. every entry of the list must be present, and the Debian package that owns it (found with the
   package database, following symbolic links and alternatives) must be one the list installs;
2. every word of the build's scripts, CMake files, Makefile and test suites that names a command
   on PATH owned by a Debian package must come from a package the list installs, unless that
   package is part of every Debian system (priority required or important) or comes with a
   listed package (its Depends, not its Recommends). Words that only look like commands are
   listed with "-" as their package.

Commands that no Debian package owns (a Node.js or Python installed elsewhere) are accepted: the
bootstrap installs the Debian package only when the command is missing.

Usage: check-needed-commands.py [--list FILE] [--junit FILE] [--root DIR]
Exit status 0 when nothing is missing; otherwise each finding is printed on its own line.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))

# Where commands are called from: build and test scripts, CMake code, the Makefile, test suites,
# the benchmarks.
SCANNED = [
    "Makefile", "CMakeLists.txt", ".ci/run", "bench/*.sh", "bench/*.py", "bench/*.mjs",
    "scripts/*.sh", "scripts/*.py", "scripts/*.in",
    "cmake/*", "*/*.cmake", "tests/**/*.sh", "tests/**/*.py", "tests/**/*.cmake",
    "tests/**/CMakeLists.txt", "tests/**/*.mjs", "tests/**/*.js", "tests/**/*.json",
]
SELF = os.path.join("scripts", os.path.basename(__file__))  # its prose names no command it runs
SKIPPED_DIRS = ("node_modules", "build", "dist")
NOT_A_COMMAND = "-"  # list entries "<word> -": a word the files use that is not a command
WORD = re.compile(r"[A-Za-z0-9][A-Za-z0-9_.+-]*")


def read_list(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) < 2:
                raise SystemExit(f"{path}:{number}: expected '<command> <package>'")
            entries.append((parts[0], parts[1]))
    return entries


def package_owners():
    """Maps every path a Debian package installed to that package."""
    owners = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[:-5].split(":")[0]
        try:
            with open(listing, encoding="utf-8", errors="replace") as f:
                for path in f:
                    owners.setdefault(path.rstrip("\n"), package)
        except OSError:
            continue
    return owners


def package_database():
    """(packages on every Debian system, installed package -> the packages it depends on)."""
    out = subprocess.run(["dpkg-query", "-W",
                          "-f=${Package}\t${Priority}\t${Essential}\t${Pre-Depends}, ${Depends}\n"],
                         capture_output=True, text=True, check=False).stdout
    always, depends = set(), {}
    for line in out.splitlines():
        name, priority, essential, deps = (line.split("\t") + ["", "", ""])[:4]
        if priority in ("required", "important") or essential == "yes":
            always.add(name)
        # "a (>= 1) | b, c:any": every alternative counts, versions and architectures do not.
        depends[name] = {re.split(r"[ :(]", alt.strip())[0]
                         for alt in re.split(r"[,|]", deps) if alt.strip()}
    return always, depends


def installed_with(packages, depends):
    """The packages and everything they pull in through Depends (not Recommends)."""
    closure, todo = set(), list(packages)
    while todo:
        p = todo.pop()
        if p in closure:
            continue
        closure.add(p)
        todo.extend(depends.get(p, ()))
    return closure


def owner_of(path, owners):
    """The package owning path or, along its chain of links, the first owned one."""
    seen = set()
    while path and path not in seen:
        seen.add(path)
        if path in owners:
            return owners[path]
        # /usr/bin may be reached through the merged /bin, and the other way round.
        for alias in (path.replace("/usr/bin/", "/bin/", 1), path.replace("/bin/", "/usr/bin/", 1)):
            if alias in owners:
                return owners[alias]
        if not os.path.islink(path):
            return None
        target = os.readlink(path)
        path = os.path.normpath(os.path.join(os.path.dirname(path), target))
    return None


def strip_comments(text, name):
    lines = []
    js = name.endswith((".mjs", ".js"))
    for line in text.splitlines():
        stripped = line.lstrip()
        if js and stripped.startswith("//"):
            continue
        if not js and stripped.startswith("#") and not stripped.startswith("#!"):
            continue
        lines.append(line)
    return "\n".join(lines)


def scanned_files(root):
    found = set()
    for pattern in SCANNED:
        for path in glob.glob(os.path.join(root, pattern), recursive=True):
            rel = os.path.relpath(path, root)
            if any(part in SKIPPED_DIRS for part in rel.split(os.sep)):
                continue
            if rel == SELF or rel.endswith("package-lock.json"):
                continue
            if os.path.isfile(path):
                found.add(rel)
    return sorted(found)


def findings(root, list_path):
    entries = read_list(list_path)
    words = {what for what, package in entries if package == NOT_A_COMMAND}
    entries = [(what, package) for what, package in entries if package != NOT_A_COMMAND]
    always, depends = package_database()
    listed = installed_with({package for _, package in entries}, depends)
    owners = package_owners()
    problems = []

    for what, package in entries:
        path = what if what.startswith("/") else shutil.which(what)
        if not path or not os.path.exists(path):
            problems.append(f"{what}: not on this machine (the bootstrap installs {package} for it)")
            continue
        owner = owner_of(path, owners)
        if owner is not None and owner not in listed:
            problems.append(f"{what}: provided by Debian package {owner}, which the bootstrap does "
                            f"not install (the list names {package})")

    used = {}
    for rel in scanned_files(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read(), rel)
        for word in set(WORD.findall(text)):
            used.setdefault(word, rel)
    for word in sorted(used):
        if word in words:
            continue
        path = shutil.which(word)
        if not path:
            continue
        owner = owner_of(path, owners)
        if owner is None or owner in listed or owner in always:
            continue
        problems.append(f"{word} (used in {used[word]}): provided by Debian package {owner}, "
                        f"which the bootstrap does not install")
    return problems


def write_junit(path, problems):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write('<testsuite name="needed_commands">\n<testcase name="needed_commands">')
        if problems:
            f.write(f"<failure message={quoteattr('; '.join(problems))}/>")
        f.write("</testcase>\n</testsuite>\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", default=os.path.join(HERE, "needed-commands.txt"))
    parser.add_argument("--junit")
    parser.add_argument("--root", default=os.path.dirname(HERE))
    args = parser.parse_args()
    problems = findings(args.root, args.list)
    if args.junit:
        write_junit(args.junit, problems)
    for p in problems:
        print(f"needed-commands: {p}", file=sys.stderr)
    if not problems:
        print("needed-commands: every command used comes from a package the bootstrap installs")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
