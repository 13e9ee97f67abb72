#!/usr/bin/env python3
"""make release: the built program made into what a maker publishes, in dist/release/:

  DarviaAssistenza.exe            signed when signing is configured (scripts/sign.sh's variables,
                                  README, Signing), its signature verified; else the unsigned build
  unsigned/DarviaAssistenza.exe   the unsigned build, when the one above is signed: the file that
                                  `make reproducible` gives anyone who builds the same commit
  SHA256SUMS                      both files' SHA-256, as sha256sum writes it (`sha256sum -c`)
  RELEASE.txt                     the commit, the server the build is bound to, the settings' digest
  sbom.cdx.json                   a CycloneDX 1.6 SBOM of what went into the executable: the
                                  compiler and linker, MinGW-w64's runtime and the C++ runtime
                                  libraries (from the link map, with their Debian packages'
                                  versions), the fonts with their licence, the page

  release.py [--exe dist/DarviaAssistenza.exe] [--build build/win-release] [--out dist/release]

DARVIA_SIGN_CA_FILE names the roots the signature is verified against (PEM; default: the system's,
/etc/ssl/certs/ca-certificates.crt), DARVIA_SIGN_TSA_CA_FILE the time-stamp server's (default: the
same). Exit status 0 when the release was written (signed and verified, or said to be unsigned).
"""
import argparse
import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import uuid

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
size_map = __import__("size-map")
NAME = "DarviaAssistenza.exe"
SIGNING = ("DARVIA_SIGN_PKCS11_MODULE", "DARVIA_SIGN_KEY_URI", "DARVIA_SIGN_PKCS12", "DARVIA_SIGN_KEY")
MINGW_LIB = "/usr/x86_64-w64-mingw32/lib"


class Failure(Exception):
    pass


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def output(*args):
    return subprocess.run(list(args), check=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True).stdout.strip()


def debian_package(path):
    """The installed Debian package that owns `path` (through links), and its version."""
    real = os.path.realpath(path)
    for candidate in (real, path):
        found = subprocess.run(["dpkg-query", "-S", candidate], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        if found.returncode == 0:
            package = found.stdout.splitlines()[0].split(":")[0].strip()
            arch = output("dpkg-query", "-W", "-f", "${Architecture}", package)
            return package, output("dpkg-query", "-W", "-f", "${Version}", package), arch
    raise Failure("no installed Debian package owns %s" % path)


def purl(package, version, arch):
    return "pkg:deb/debian/%s@%s?arch=%s" % (package, version.replace(":", "%3A").replace("+", "%2B"), arch)


def settings(path):
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^\s*([A-Za-z]+)\s*=\s*(.*?)\s*$", line)
            if m and not line.lstrip().startswith("#"):
                values[m.group(1)] = m.group(2)
    return values


def cache_value(build, name):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise Failure("%s is not in %s/CMakeCache.txt (configure the win-release preset)" % (name, build))


def is_signed(path):
    probe = path + ".signature"
    signed = subprocess.run(["osslsigncode", "extract-signature", "-in", path, "-out", probe],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if os.path.exists(probe):
        os.remove(probe)
    return signed


def pe_checksum_offset(data):
    return int.from_bytes(data[0x3C:0x40], "little") + 24 + 64


def verify(signed, unsigned):
    """The signature verifies (chain and, when asked for, time stamp), and the signed file is the
    build: without its signature it has the build's bytes but for the header checksum and the zero
    padding to 8 bytes that the signature table needs."""
    ca = os.environ.get("DARVIA_SIGN_CA_FILE") or "/etc/ssl/certs/ca-certificates.crt"
    tsa = os.environ.get("DARVIA_SIGN_TSA_CA_FILE") or ca
    result = subprocess.run(["osslsigncode", "verify", "-in", signed, "-CAfile", ca, "-TSA-CAfile", tsa],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    report = result.stdout
    if result.returncode != 0 or "Signature verification: ok" not in report:
        raise Failure("the signature does not verify against %s:\n%s" % (ca, report))
    stamped = bool(os.environ.get("DARVIA_SIGN_TIMESTAMP_URL"))
    if stamped and "Timestamp Server Signature verification: ok" not in report:
        raise Failure("the signature's time stamp does not verify against %s:\n%s" % (tsa, report))
    removed = signed + ".removed"
    try:
        output("osslsigncode", "remove-signature", "-in", signed, "-out", removed)
        with open(removed, "rb") as f:
            back = f.read()
    finally:
        if os.path.exists(removed):
            os.remove(removed)
    with open(unsigned, "rb") as f:
        build = f.read()
    at = pe_checksum_offset(build)
    same = lambda b: b[:at] + b[at + 4:len(build)]  # noqa: E731
    if same(back) != same(build) or back[len(build):].strip(b"\0") or len(back) > (len(build) + 7) // 8 * 8:
        raise Failure("the signed file, without its signature, is not the build")
    subject = re.search(r"Signer #0:\s*\n\s*Subject: (.*)", report)
    return (subject.group(1).strip() if subject else "?"), stamped


def link_inputs(build):
    """The archives and objects the link took code from (the link map), each resolved to its file:
    libstdc++ and libgcc from MinGW-w64's GCC folder, the rest from MinGW-w64's library folder."""
    map_file = os.path.join(build, "DarviaAssistenza.map")
    if not os.path.exists(map_file):
        raise Failure("no link map %s (build the win-release preset)" % map_file)
    model = cache_value(build, "DARVIA_THREAD_MODEL")
    gcc_dir = os.path.dirname(output("x86_64-w64-mingw32-g++-" + model, "-print-libgcc-file-name"))
    sizes = {}
    for _, size, origin in size_map.contributions(map_file):
        archive = re.match(r"(.*/)?([^/]+\.a)\((.*)\)$", origin)
        member = re.match(r"lib64_(lib\w+)_a-", origin)  # a member lld named without its archive
        name = archive.group(2) if archive else member.group(1) + ".a" if member else origin
        sizes[name] = sizes.get(name, 0) + size
    inputs = {}
    for name, size in sizes.items():
        if name.endswith((".obj", ".res")) or os.path.basename(name).startswith("libdarvia_"):
            continue  # the program's own code
        if name.startswith("/"):
            inputs[os.path.basename(name)] = (name, size)
            continue
        for folder in (gcc_dir, MINGW_LIB):
            path = os.path.join(folder, name)
            if os.path.exists(path):
                inputs[name] = (path, size)
                break
        else:
            if name.endswith(".a"):
                raise Failure("the link map names %s, found in neither %s nor %s" % (name, gcc_dir, MINGW_LIB))
    return inputs, gcc_dir


LICENCES = {  # the licences of the runtime code that lands in the program
    "mingw-w64": {"license": {"name": "MinGW-w64 runtime: ZPL-2.1, BSD and public-domain parts "
                                      "(/usr/share/doc/mingw-w64-x86-64-dev/copyright)"}},
    "gcc": {"expression": "GPL-3.0-or-later WITH GCC-exception-3.1"},
}


def component(kind, name, version, role, package=None, path=None, licence=None, extra=None):
    c = {"type": kind, "bom-ref": "%s:%s" % (role, name), "name": name, "version": version}
    if licence:
        c["licenses"] = [licence if isinstance(licence, dict) else {"expression": licence}]
    if path:
        c["hashes"] = [{"alg": "SHA-256", "content": sha256(path)}]
    properties = [{"name": "darvia:role", "value": role}]
    if package:
        pkg, ver, arch = package
        c["purl"] = purl(pkg, ver, arch)
        properties.append({"name": "darvia:debian-package", "value": pkg})
        properties.append({"name": "darvia:debian-version", "value": ver})
    if path:
        properties.append({"name": "darvia:file", "value": path})
    c["properties"] = properties + (extra or [])
    return c


def sbom(exe, build, commit, when):
    components = []
    for tool, role in (("clang++", "compiler"), ("ld.lld", "linker")):
        path = shutil.which(tool)
        if not path:
            raise Failure("%s is not on PATH" % tool)
        package = debian_package(path)
        components.append(component("application", package[0], package[1], role, package,
                                    extra=[{"name": "darvia:command", "value": tool}]))
    inputs, gcc_dir = link_inputs(build)
    for name, (path, size) in sorted(inputs.items()):
        package = debian_package(path)
        runtime = path.startswith(gcc_dir)
        components.append(component("library", name, package[1], "c++-runtime" if runtime else "mingw-w64-runtime",
                                    package, path, LICENCES["gcc" if runtime else "mingw-w64"],
                                    [{"name": "darvia:bytes-in-executable", "value": str(size)}]))
    fonts = os.path.join(ROOT, "page", "fonts")
    with open(os.path.join(fonts, "README.md"), encoding="utf-8") as f:
        found = re.search(r"npm package `geist` version ([0-9.]+)", f.read())
    if not found:
        raise Failure("page/fonts/README.md names no version of the fonts")
    for font in sorted(n for n in os.listdir(fonts) if n.endswith(".woff2")):
        components.append(component("file", font, found.group(1), "font", path=os.path.join(fonts, font),
                                    licence="OFL-1.1", extra=[{"name": "darvia:cut-by", "value": "pyftsubset"}]))
    subsetter = debian_package(shutil.which("pyftsubset") or "/usr/bin/pyftsubset")
    components.append(component("application", subsetter[0], subsetter[1], "font-subsetter", subsetter))
    page = os.path.join(ROOT, "page", "page.html")
    components.append(component("file", "page.html", commit, "page", path=page, licence="LicenseRef-Darvia"))
    product = {"type": "application", "bom-ref": "darvia-assistenza", "name": NAME, "version": commit,
               "hashes": [{"alg": "SHA-256", "content": sha256(exe)}]}
    return {
        "bomFormat": "CycloneDX", "specVersion": "1.6",
        "serialNumber": "urn:uuid:%s" % uuid.uuid5(uuid.NAMESPACE_URL, "darvia-assistenza:" + sha256(exe)),
        "version": 1,
        "metadata": {"timestamp": when, "component": product,
                     "tools": {"components": [{"type": "application", "name": "scripts/release.py"}]}},
        "components": components,
        "dependencies": [{"ref": "darvia-assistenza", "dependsOn": [c["bom-ref"] for c in components]}],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", default=os.path.join(ROOT, "dist", NAME))
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "win-release"))
    parser.add_argument("--out", default=os.path.join(ROOT, "dist", "release"))
    args = parser.parse_args()
    if not os.path.exists(args.exe):
        raise Failure("%s does not exist (run make first)" % args.exe)
    if is_signed(args.exe):
        raise Failure("%s is signed already; a release starts from the unsigned build (rm %s && make)"
                      % (args.exe, args.exe))
    # Written aside and put in place whole: a release that fails half-way leaves no folder that
    # looks like a release, neither its own nor an earlier one.
    final, out = args.out, args.out + ".partial"
    shutil.rmtree(final, ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    try:
        write(args, out)
    except BaseException:
        shutil.rmtree(out, ignore_errors=True)
        raise
    os.rename(out, final)
    for name in sorted(os.listdir(final)):
        print("release: %s" % os.path.relpath(os.path.join(final, name), ROOT))
    with open(os.path.join(final, "SHA256SUMS")) as f:
        sys.stdout.write(f.read())


def write(args, out):
    commit = output("git", "-C", ROOT, "rev-parse", "HEAD")
    if output("git", "-C", ROOT, "status", "--porcelain", "--untracked-files=no"):
        commit += "-modified"
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or output("git", "-C", ROOT, "log", "-1", "--format=%ct"))
    when = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")

    release = os.path.join(out, NAME)
    shutil.copyfile(args.exe, release)
    sums = []
    signer = None
    if any(os.environ.get(v) for v in SIGNING):
        unsigned = os.path.join(out, "unsigned", NAME)
        os.makedirs(os.path.dirname(unsigned))
        shutil.copyfile(args.exe, unsigned)
        signed = subprocess.run(["sh", os.path.join(ROOT, "scripts", "sign.sh"), release], stdin=subprocess.DEVNULL)
        if signed.returncode != 0:
            raise Failure("signing failed (scripts/sign.sh, status %d)" % signed.returncode)
        signer, stamped = verify(release, unsigned)
        print("release: signed by %s%s; the signature verifies" % (signer, ", time-stamped" if stamped else ""))
        sums.append((sha256(unsigned), "unsigned/" + NAME))
    else:
        print("release: UNSIGNED: no signing key is configured (DARVIA_SIGN_*, README, Signing); Windows will "
              "name the publisher \"Unknown\"")
    sums.insert(0, (sha256(release), NAME))
    with open(os.path.join(out, "SHA256SUMS"), "w") as f:
        f.writelines("%s  %s\n" % s for s in sums)

    settings_file = cache_value(args.build, "DARVIA_SETTINGS_FILE")
    values = settings(settings_file)
    with open(os.path.join(out, "RELEASE.txt"), "w", encoding="utf-8") as f:
        f.write("Darvia Assistenza, commit %s (%s)\n" % (commit, when))
        f.write("Server: %s\n" % values.get("serverHost", "?"))
        f.write("API server: %s\n" % values.get("apiServer", "?"))
        f.write("Server key: %s\n" % values.get("serverKey", "?"))
        f.write("Settings: %s, SHA-256 %s\n" % (os.path.relpath(settings_file, ROOT), sha256(settings_file)))
        f.write("Signature: %s\n" % ("signed by %s" % signer if signer else "none (unsigned)"))
        for digest, name in sums:
            f.write("SHA-256 %s: %s\n" % (name, digest))

    with open(os.path.join(out, "sbom.cdx.json"), "w", encoding="utf-8") as f:
        json.dump(sbom(args.exe, args.build, commit, when), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    try:
        main()
    except (Failure, subprocess.CalledProcessError) as e:
        sys.stderr.write("release: %s\n" % (e.stderr.strip() if isinstance(e, subprocess.CalledProcessError) and e.stderr
                                            else e))
        sys.exit(1)
