#!/usr/bin/env python3
"""The project's own commands, run as a user runs them (make and its variables), each a test case
of its own: a command that rots fails `make test`.

  run.py <junit.xml> <case> ...      cases, run one after the other:
    release        `make release` unsigned (it must say so), then `make sign SIGN_FILE=<copy>` and
                   `make release` with a key made at test time inside a SoftHSM token, time-stamped
                   by a local RFC 3161 server (tests/release/token_fixture.py): the files of
                   dist/release/, their SHA256SUMS, the signature and its time stamp verified, the
                   SBOM against its schema and the installed packages (tests/sbom/check-sbom.mjs)
    reproducible   `make reproducible`; when nothing is uncommitted, in its short form against the
                   tree's own dist/DarviaAssistenza.exe (one build instead of two)
    demo           `make demo`, whole and headless: it must reach the done screen and say that it
                   answered the program's confirmation box
    bench          `make bench BENCH_ARGS="--runs 1 --quick"`: every measurement made once, none failed
    wait:<done>[:<ok>]  waits (up to 30 minutes) until the file <done> exists; fails the next
                   cases when <ok> (default <done>) does not (make test: the win-test build's
                   marks, before the demo)
Each case's output: <junit folder>/commands-<case>.log.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "release"))
import token_fixture  # noqa: E402

EXE = os.path.join(ROOT, "dist", "DarviaAssistenza.exe")
RELEASE = os.path.join(ROOT, "dist", "release")


class Failed(Exception):
    pass


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Case:
    def __init__(self, log):
        self.log = log

    def make(self, *args, env=None, timeout=1800):
        """Runs make in the repository; returns its output (stdout and stderr), fails on status."""
        environment = {k: v for k, v in os.environ.items() if not k.startswith("DARVIA_SIGN_")}
        environment.pop("DISPLAY", None)  # headless, as on a server
        environment.pop("MAKEFLAGS", None)
        environment.pop("MAKELEVEL", None)
        environment.update(env or {})
        self.log.write("$ make %s\n" % " ".join(args))
        self.log.flush()
        result = subprocess.run(["make", "--no-print-directory", "-C", ROOT, *args], env=environment,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=timeout)
        out = result.stdout.decode(errors="replace")
        self.log.write(out + "(status %d)\n" % result.returncode)
        self.log.flush()
        if result.returncode != 0:
            raise Failed("make %s: status %d\n%s" % (" ".join(args), result.returncode, tail(out)))
        return out


def tail(text, lines=25):
    return "\n".join(text.strip().splitlines()[-lines:])


def expect(condition, message):
    if not condition:
        raise Failed(message)


def release_files(signed):
    names = sorted(os.listdir(RELEASE))
    want = ["DarviaAssistenza.exe", "RELEASE.txt", "SHA256SUMS", "sbom.cdx.json"] + (["unsigned"] if signed else [])
    expect(names == sorted(want), "dist/release holds %s, not %s" % (names, sorted(want)))
    check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=RELEASE, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    expect(check.returncode == 0, "sha256sum -c SHA256SUMS: %s" % check.stdout.decode(errors="replace"))
    with open(os.path.join(RELEASE, "SHA256SUMS")) as f:
        sums = dict(reversed(line.split("  ", 1)) for line in f.read().splitlines())
    unsigned = "unsigned/DarviaAssistenza.exe" if signed else "DarviaAssistenza.exe"
    expect(sums.get(unsigned) == sha256(EXE), "SHA256SUMS does not give the build's hash for %s" % unsigned)
    expect(set(sums) == {"DarviaAssistenza.exe", unsigned}, "SHA256SUMS names %s" % sorted(sums))
    with open(os.path.join(RELEASE, "RELEASE.txt"), encoding="utf-8") as f:
        text = f.read()
    with open(os.path.join(ROOT, "settings", "deployment.conf"), encoding="utf-8") as f:
        host = re.search(r"^serverHost\s*=\s*(\S+)", f.read(), re.M).group(1)
    expect("Server: %s\n" % host in text, "RELEASE.txt does not name the server %s:\n%s" % (host, text))
    digest = sha256(os.path.join(ROOT, "settings", "deployment.conf"))
    expect(digest in text, "RELEASE.txt does not give the settings' SHA-256 %s:\n%s" % (digest, text))
    sbom = subprocess.run(["node", "check-sbom.mjs", os.path.join(RELEASE, "sbom.cdx.json"), EXE],
                          cwd=os.path.join(ROOT, "tests", "sbom"), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    expect(sbom.returncode == 0, sbom.stdout.decode(errors="replace"))
    return text


def npm_ci(folder):
    installed = os.path.join(folder, "node_modules", ".package-lock.json")
    lock = os.path.join(folder, "package-lock.json")
    if not os.path.exists(installed) or os.path.getmtime(lock) > os.path.getmtime(installed):
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund"], cwd=folder, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def case_release(c):
    npm_ci(os.path.join(ROOT, "tests", "sbom"))
    out = c.make("release")
    expect("UNSIGNED" in out, "make release without a key does not say the release is unsigned")
    text = release_files(signed=False)
    expect("Signature: none" in text, "RELEASE.txt of an unsigned release:\n" + text)

    with tempfile.TemporaryDirectory(prefix="darvia-token.") as folder:
        env = token_fixture.make_token(folder)
        tsa = token_fixture.TimestampServer(folder)
        with tsa as url:
            env.update(DARVIA_SIGN_TIMESTAMP_URL=url, DARVIA_SIGN_CA_FILE=os.path.join(folder, "ca.pem"),
                       DARVIA_SIGN_TSA_CA_FILE=os.path.join(folder, "tsa-ca.pem"))
            copy = os.path.join(folder, "copy.exe")
            shutil.copyfile(EXE, copy)
            out = c.make("sign", "SIGN_FILE=" + copy, env=env)
            expect(out.strip().splitlines()[-1] == "%s  %s" % (sha256(copy), copy),
                   "make sign: the last line is not the signed file's SHA-256")
            expect(sha256(copy) != sha256(EXE), "make sign left the file as it was")
            expect(tsa.requests == 1, "make sign asked the time-stamp server %d times" % tsa.requests)
            out = c.make("release", env=env)
            expect(tsa.requests == 2, "make release asked the time-stamp server %d times" % (tsa.requests - 1))
        expect("signature verifies" in out and "time-stamped" in out, "make release: " + tail(out))
        text = release_files(signed=True)
        expect("Signature: signed by /CN=Darvia Test Token Publisher" in text, "RELEASE.txt:\n" + text)
        # The release's signature is checked by the release itself: one from another CA is refused.
        env["DARVIA_SIGN_CA_FILE"] = env["DARVIA_SIGN_TSA_CA_FILE"]
        with token_fixture.TimestampServer(folder) as url:
            env["DARVIA_SIGN_TIMESTAMP_URL"] = url
            try:
                c.make("release", env=env)
            except Failed:
                pass
            else:
                raise Failed("make release accepted a signature that does not verify against DARVIA_SIGN_CA_FILE")
    for left in (RELEASE, RELEASE + ".partial"):
        expect(not os.path.exists(left), "a failed make release left %s behind" % left)


def case_reproducible(c):
    dirty = subprocess.run(["git", "-C", ROOT, "status", "--porcelain"], stdout=subprocess.PIPE,
                           check=True).stdout.strip()
    out = c.make("reproducible", *([] if dirty else ["REPRODUCIBLE_AGAINST=" + EXE]))
    expect("reproducible: both builds are identical" in out, "make reproducible: " + tail(out))


def case_demo(c):
    out = c.make("demo", timeout=900)
    expect("the done screen was reached" in out.splitlines()[-1], "make demo: " + tail(out))
    expect(re.search(r'^confirmation .* → yes', out, re.M), "make demo did not say it answered the confirmation box")


def case_bench(c):
    out = c.make("bench", 'BENCH_ARGS=--runs 1 --quick', timeout=1800)
    with open(os.path.join(ROOT, "build", "bench", "results.json")) as f:
        data = json.load(f)
    errors = {k: v for k, v in data.items() if k.endswith("_error")}
    expect(not errors, "make bench could not measure: %s" % errors)
    for name in ("size", "install", "download", "page", "startup"):
        expect(name in data, "make bench: no %s measurement in build/bench/results.json" % name)
    expect("measured in" in out, "make bench: " + tail(out))


CASES = {"release": ("make release", case_release), "reproducible": ("make reproducible", case_reproducible),
         "demo": ("make demo", case_demo), "bench": ("make bench", case_bench)}


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    junit = os.path.abspath(argv[1])
    os.makedirs(os.path.dirname(junit), exist_ok=True)
    suite = ET.Element("testsuite", name="commands")
    blocked = None
    status = 0
    for name in argv[2:]:
        if name.startswith("wait:"):
            done, _, ok = name[len("wait:"):].partition(":")
            deadline = time.time() + 1800
            while not os.path.exists(done) and time.time() < deadline:
                time.sleep(2)
            blocked = None if os.path.exists(ok or done) else "%s is not there (the build it needs failed)" % (ok or done)
            continue
        title, run = CASES[name]
        case = ET.SubElement(suite, "testcase", name=title, classname="commands")
        started = time.time()
        log_path = os.path.join(os.path.dirname(junit), "commands-%s.log" % name)
        with open(log_path, "w") as log:
            try:
                if blocked:
                    raise Failed(blocked)
                run(Case(log))
                print("%s: passed (%.0f s)" % (title, time.time() - started), flush=True)
            except (Failed, subprocess.SubprocessError, OSError) as e:
                status = 1
                message = str(e)
                ET.SubElement(case, "failure", message=message.splitlines()[0] if message else "failed").text = message
                print("%s: FAILED (%.0f s): %s\n  log: %s" % (title, time.time() - started, message, log_path),
                      flush=True)
        case.set("time", "%.1f" % (time.time() - started))
    ET.ElementTree(suite).write(junit, encoding="utf-8", xml_declaration=True)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
