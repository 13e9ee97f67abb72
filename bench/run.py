#!/usr/bin/env python3
"""Measures what the program costs and prints one table; writes build/bench/results.json.

  bench/run.py [--runs N] [--quick] [--only size,install,download,page,startup]
  bench/run.py --table build/bench/results.json   (the table of an earlier run, measuring nothing)

Expects the builds that bench/bench.sh makes: the release (build/win-release, dist/) as make
builds it, and build/win-bench, the release preset's settings (MinSizeRel, static, stripped) with
the test fixtures, holding the harness darvia_bench.exe, the RustDesk simulator and trust_root.exe,
optimised as the product is, and
the end-to-end rig's stand-in WebView2 engine and window probe (for the start-up). The
harness also writes the page as the program hands it to the window (fonts inlined). The machine is shared and noisy,
so every timed figure is a ratio against a reference measured in the same run, and each is given
as min / median / max over several runs. Nothing here asserts: the goals are shown beside the
figures.
"""
import argparse
import base64
import hashlib
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
size_map = __import__("size-map")
OUT = os.path.join(ROOT, "build", "bench")
BENCH_BUILD = os.path.join(ROOT, "build", "win-bench")
PREFIX = os.path.join(OUT, "wineprefix")
HARNESS = os.path.join(BENCH_BUILD, "bin", "darvia_bench.exe")
TRUST_ROOT = os.path.join(BENCH_BUILD, "bin", "trust_root.exe")
RELEASE_BUILD = os.path.join(ROOT, "build", "win-release")  # the program as make builds it
EXE = os.path.join(ROOT, "dist", "DarviaAssistenza.exe")
DIST_EXE = EXE
PAGE = os.path.join(OUT, "pages", "assembled-page.html")
OBJDUMP = "x86_64-w64-mingw32-objdump"
CXXFILT = "x86_64-w64-mingw32-c++filt"
MIB = 1 << 20

sys.path.insert(0, os.path.join(ROOT, "tests", "acquire"))
import https_fixture  # noqa: E402  (certificates, the test CA's trust in the prefix)


def spread(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"min": min(values), "median": statistics.median(values), "max": max(values), "n": len(values)}


def wine_env():
    env = dict(os.environ, WINEPREFIX=PREFIX, WINEDEBUG="-all")
    env.pop("DISPLAY", None)
    return env


def harness(*args, timeout=900):
    """Runs the Windows harness once under Wine; returns its JSON answer."""
    result = subprocess.run(["/usr/lib/wine/wine64", HARNESS, *args], env=wine_env(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
    lines = [l for l in result.stdout.decode("utf-8", "replace").splitlines() if l.startswith("{")]
    if not lines:
        return {"ok": False, "error": "no answer from the harness (status %d)" % result.returncode}
    return json.loads(lines[-1])


def say(text):
    print(text, flush=True)


# ---- 1. The executable ----------------------------------------------------------------------------

def pe_sections(path):
    """(name, virtual size, raw size) of each section of a PE image, from its headers."""
    with open(path, "rb") as f:
        data = f.read(4096)
    pe = int.from_bytes(data[0x3C:0x40], "little")
    count = int.from_bytes(data[pe + 6:pe + 8], "little")
    optional = int.from_bytes(data[pe + 20:pe + 22], "little")
    table = pe + 24 + optional
    sections = []
    for i in range(count):
        s = data[table + 40 * i:table + 40 * (i + 1)]
        name = s[:8].rstrip(b"\0").decode()
        sections.append((name, int.from_bytes(s[8:12], "little"), int.from_bytes(s[16:20], "little")))
    return sections


def imports(path):
    text = subprocess.run([OBJDUMP, "-p", path], check=True, stdout=subprocess.PIPE).stdout.decode()
    table, dll = {}, None
    for line in text.splitlines():
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1).lower()
            table[dll] = []
        elif dll and re.match(r"\s+[0-9a-f]+\s+\d+\s+\S+", line) and "vma" not in line:
            table[dll].append(line.split()[-1])
        elif not line.strip():
            dll = None if dll and table[dll] else dll
    return table


def relink_with_map():
    """Links the executable once more from the release build's objects, with a link map (the same
    command and flags, so the same image). Returns the map's and the new image's paths."""
    commands = subprocess.run(["ninja", "-C", RELEASE_BUILD, "-t", "commands", "DarviaAssistenza"], check=True,
                              stdout=subprocess.PIPE).stdout.decode().strip().splitlines()
    link = commands[-1]
    exe = os.path.join(OUT, "DarviaAssistenza-map.exe")
    mapfile = os.path.join(OUT, "DarviaAssistenza.map")
    with_map = "-o %s -Wl,-Map=%s" % (exe, mapfile)
    if "-fuse-ld=lld" in link:  # lld's map names no archives: its symbol map beside it does
        with_map += " -Wl,--Xlink=-map:%s" % re.sub(r"\.map$", ".publics.map", mapfile)
    link, n = re.subn(r"-o \S+DarviaAssistenza\.exe", with_map, link)
    if n != 1:
        raise SystemExit("bench: cannot find the output in the release link command:\n" + link)
    subprocess.run(link, shell=True, check=True, cwd=RELEASE_BUILD)
    return mapfile, exe


# What a piece of the image comes from, by the object file that brought it.
def origin(obj):
    m = re.search(r"lib([\w+\-]+)\.a\(([^)]+)\)", obj)
    if m:
        lib, member = m.group(1), m.group(2)
        if lib == "darvia_core":
            return "darvia/" + member.split(".")[0], member
        if lib == "darvia_page":
            return "darvia/page", member
        return "lib" + lib, member
    m = re.search(r"\.dir/(.+?)\.(?:cpp|c|rc)\.(?:obj|res)$", obj)
    if m:
        return "darvia/" + m.group(1).split("/")[0], m.group(1)
    return os.path.basename(obj), obj


# What a function is part of, by its (demangled) name.
KINDS = [
    ("std::regex", r"std::__detail::|std::(__cxx11::)?(basic_regex|regex_traits|match_results|sub_match)|regex_"),
    ("nlohmann-json", r"nlohmann::"),
    ("iostreams/locale", r"std::(__cxx11::)?basic_(o|i|io)?(string)?stream|std::basic_(ostream|istream|ios)|"
                         r"std::ios_base|std::locale|std::(num|money|time)_(get|put)|std::(codecvt|ctype|moneypunct|"
                         r"numpunct|messages|collate)|std::basic_streambuf|std::basic_filebuf|std::__cxx11::basic_stringbuf"),
    ("std::format/to_chars", r"std::__format|std::format|std::vformat|std::to_chars|std::__detail::__to_chars"),
    ("std::function/thread/sync", r"std::function|std::_Function|std::thread|std::condition_variable|std::mutex"),
    ("std::string/containers", r"std::(__cxx11::)?basic_string|std::vector|std::map|std::_Rb_tree|std::deque|"
                               r"std::unordered|std::_Hashtable|std::__cxx11::list|std::optional"),
    ("darvia", r"darvia::"),
]


def kind_of(name):
    for kind, pattern in KINDS:
        if re.search(pattern, name):
            return kind
    return "other"


def parse_lld_map(path, lines):
    """parse_map for lld's map, the archives named from its symbol map (scripts/size-map.py)."""
    archives = size_map.archives_of_members(re.sub(r"\.map$", "", path) + ".publics.map")
    pieces, out_section = [], None
    for line in lines:
        m = re.match(r"^[0-9a-f]+ [0-9a-f]+ +\d+ (\.\S+)$", line)
        if m:
            out_section = m.group(1)
            continue
        m = size_map.LLD_INPUT.match(line)
        if m and int(m.group(1), 16) > 0:
            obj = m.group(2)
            if "/" not in obj and obj in archives:
                obj = "%s(%s)" % (archives[obj], obj)
            pieces.append((out_section, m.group(3), int(m.group(1), 16), obj))
    return pieces


def parse_map(path):
    """The input sections that went into the image: (output section, input section name, size, object)."""
    pieces = []
    with open(path, errors="replace") as f:
        lines = f.read().split("\n")
    if lines and size_map.LLD_HEADER.match(lines[0]):
        return parse_lld_map(path, lines)
    try:
        start = next(i for i, l in enumerate(lines) if l.startswith("Linker script and memory map"))
    except StopIteration:
        return pieces
    out_section = None
    pending = None
    for line in lines[start:]:
        m = re.match(r"^(\.\S+|\S+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+", line)
        if m and not line.startswith(" "):
            out_section = m.group(1)
            continue
        m = re.match(r"^(\.\S+|\S+)\s*$", line)
        if m and not line.startswith(" "):
            out_section = m.group(1)
            continue
        if pending is not None:
            m = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if m:
                pieces.append((out_section, pending, int(m.group(2), 16), m.group(3).strip()))
            pending = None
            continue
        m = re.match(r"^ (\.\S+|COMMON)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if m:
            pieces.append((out_section, m.group(1), int(m.group(3), 16), m.group(4).strip()))
            continue
        m = re.match(r"^ (\.\S+)\s*$", line)
        if m:
            pending = m.group(1)
    return [p for p in pieces if p[2] > 0]


def inclusion_chains(path):
    """Why each archive member is in the image: the map's first section names, for every member,
    the file whose reference brought it in and the symbol. Returns member -> (referrer, symbol)."""
    chains = {}
    with open(path, errors="replace") as f:
        lines = f.read().split("\n")
    member = None
    for line in lines[1:]:
        if not line.strip():
            continue
        if line.startswith("Discarded input sections") or line.startswith("Memory Configuration"):
            break
        if not line.startswith(" "):
            member = line.strip()
            continue
        m = re.match(r"^\s+(\S+) \((.*)\)\s*$", line)
        if member and m:
            chains[member] = (m.group(1), m.group(2))
            member = None
    return chains


def root_of(member, chains):
    """Follows the chain of references from an archive member to the program's own object that
    started it; returns (that object's origin, the symbol it asked for)."""
    seen = set()
    ref, sym = member, None
    while ref in chains and ref not in seen:
        seen.add(ref)
        ref, sym = chains[ref]
        who, _ = origin(ref)
        if who.startswith("darvia/") or not who.startswith("lib"):
            return who, sym
    return None, sym


def demangle(names):
    if not names:
        return {}
    result = subprocess.run([CXXFILT], input="\n".join(names).encode(), stdout=subprocess.PIPE, check=True)
    return dict(zip(names, result.stdout.decode().split("\n")))


def measure_size():
    say("== 1. executable: size by section, by content, by origin")
    size = os.path.getsize(EXE)
    sections = [{"name": n, "virtual": v, "raw": r} for n, v, r in pe_sections(EXE)]
    table = imports(EXE)
    page_html = os.path.join(BENCH_BUILD, "page", "page.html")
    built = lambda name: os.path.getsize(os.path.join(BENCH_BUILD, "page", name)) if os.path.exists(  # noqa: E731
        os.path.join(BENCH_BUILD, "page", name)) else None
    content = {
        "page (html, style, script)": os.path.getsize(page_html) if os.path.exists(page_html) else None,
        "font Geist, cut to the page's characters": built("Geist-subset.woff2"),
        "font Geist Mono, cut to the page's characters": built("GeistMono-subset.woff2"),
        "  (font Geist whole)": os.path.getsize(os.path.join(ROOT, "page", "fonts", "Geist-Variable.woff2")),
        "  (font Geist Mono whole)": os.path.getsize(os.path.join(ROOT, "page", "fonts", "GeistMono-Variable.woff2")),
        "icon and manifest (.rsrc)": next((s["raw"] for s in sections if s["name"] == ".rsrc"), None),
    }
    result = {"bytes": size, "dist_bytes": os.path.getsize(DIST_EXE) if os.path.exists(DIST_EXE) else None,
              "sections": sections, "content": content,
              "imports": {dll: len(fns) for dll, fns in table.items()}, "import_names": table}
    try:
        mapfile, mapped_exe = relink_with_map()
    except (subprocess.CalledProcessError, SystemExit, OSError) as e:
        result["map_error"] = str(e)
        return result
    result["map_exe_bytes"] = os.path.getsize(mapped_exe)
    pieces = parse_map(mapfile)
    mangled = sorted({p[1].split("$", 1)[1] for p in pieces if "$" in p[1] and p[1].split("$", 1)[1].startswith("_Z")})
    names = demangle(mangled)
    by_origin, by_kind, by_member, biggest = {}, {}, {}, []
    for out, sec, n, obj in pieces:
        if out not in (".text", ".rdata", ".data", ".xdata", ".pdata", ".bss", ".tls", ".CRT", ".rsrc"):
            continue
        who, member = origin(obj)
        key = who
        by_origin.setdefault(key, {}).setdefault(out, 0)
        by_origin[key][out] += n
        if who.startswith("lib"):
            by_member.setdefault(who + "(" + member + ")", {}).setdefault(out, 0)
            by_member[who + "(" + member + ")"][out] += n
        if out == ".text":
            sym = sec.split("$", 1)[1] if "$" in sec else ""
            name = names.get(sym, sym)
            kind = kind_of(name) if name else ("libstdc++ (whole members)" if who == "libstdc++" else "unnamed " + who)
            by_kind[kind] = by_kind.get(kind, 0) + n
            if name:
                biggest.append((n, name[:160], who))
    biggest.sort(reverse=True)
    # The libraries' share of the image by what in the program brought it in.
    chains = inclusion_chains(mapfile)
    members = {}
    for out, sec, n, obj in pieces:
        if out in (".text", ".rdata", ".data", ".xdata", ".pdata") and origin(obj)[0].startswith("lib"):
            members[obj] = members.get(obj, 0) + n
    pulled = {}
    for obj, n in members.items():
        who, _ = root_of(obj, chains)
        key = who or "the C/C++ runtime itself"
        pulled[key] = pulled.get(key, 0) + n
    result["library_bytes_by_first_user"] = dict(sorted(pulled.items(), key=lambda kv: -kv[1]))
    # Causes worth naming, in bytes of .text, .rdata, .data, .pdata and .xdata together.
    localeish = re.compile(r"locale|facets|stream|codecvt|ctype|time_members|monetary|numeric_members|collate|"
                           r"messages|ios[-_.]|wstring")

    def through_locale(obj):
        ref, seen = obj, set()
        while ref not in seen:
            seen.add(ref)
            if localeish.search(os.path.basename(ref)):
                return True
            if ref not in chains:
                return False
            ref = chains[ref][0]
        return False

    causes = {"std::regex: its code in the program": 0,
              "std::regex: the locale and iostream library it pulls in": 0,
              "nlohmann-json instantiations": 0,
              "terminate handler's demangler (cp-demangle)": 0,
              "winpthread (std::thread, mutex, condition_variable)": 0,
              "page and fonts (data)": 0}
    for out, sec, n, obj in pieces:
        if out not in (".text", ".rdata", ".data", ".xdata", ".pdata"):
            continue
        who, member = origin(obj)
        sym = sec.split("$", 1)[1] if "$" in sec else ""
        name = names.get(sym, "")
        if who == "libstdc++" and through_locale(obj):
            causes["std::regex: the locale and iostream library it pulls in"] += n
        elif who == "libstdc++" and "demangle" in member:
            causes["terminate handler's demangler (cp-demangle)"] += n
        elif who == "libpthread":
            causes["winpthread (std::thread, mutex, condition_variable)"] += n
        elif who == "darvia/page":
            causes["page and fonts (data)"] += n
        elif name and kind_of(name) == "std::regex":
            causes["std::regex: its code in the program"] += n
        elif name and kind_of(name) == "nlohmann-json":
            causes["nlohmann-json instantiations"] += n
    causes["unwind tables, all code (.pdata, .xdata; overlaps the rows above)"] = result["unwind_tables"] = sum(
        s["raw"] for s in sections if s["name"] in (".pdata", ".xdata"))
    result["causes"] = causes
    result["by_origin"] = by_origin
    result["text_by_kind"] = by_kind
    result["library_members"] = dict(sorted(by_member.items(), key=lambda kv: -sum(kv[1].values()))[:40])
    result["largest_functions"] = [{"bytes": n, "name": name, "origin": who} for n, name, who in biggest[:40]]
    return result


# ---- 2. Installation overhead ----------------------------------------------------------------------

def measure_install(runs):
    say("== 2. installation runs under Wine against the RustDesk simulator (%d of each)" % runs)
    installs, configures, spawns = [], [], []
    try:
        for i in range(runs):
            # The reference for the overhead: what one RustDesk command (a child process under Wine)
            # costs right now.
            spawn = harness("spawn", "5")
            one = statistics.median(spawn["seconds"]) if spawn.get("ok") else None
            spawns.append(one)
            for mode, into in (("install", installs), ("configure", configures)):
                r = harness(mode)
                if r.get("ok") and r.get("pause_s"):
                    r["ratio"] = r["wall_s"] / r["pause_s"]
                    if one:
                        r["one_command_s"] = one
                        r["overhead_per_command"] = (r["wall_s"] - r["pause_s"]) / r["rustdesk_calls"] / one
                say("   %s #%d: %s" % (mode, i + 1, (
                    "wall %.2f s, fixed pauses %.2f s, ratio %.3f; %d RustDesk commands, one takes %.2f s here" % (
                        r["wall_s"], r["pause_s"], r["ratio"], r["rustdesk_calls"], one or 0))
                    if "ratio" in r else "failed: %s" % r.get("error", r.get("last"))))
                into.append(r)
    finally:
        harness("cleanup", timeout=120)
    return {"install": installs, "configure": configures, "one_command_s": spawns}


# ---- 3. Download -----------------------------------------------------------------------------------

DOWNLOAD_BYTES = 200 * 1000 * 1000


def pattern_sha256(n):
    """The SHA-256 of the server's first n pattern bytes (bench/https_server.py's /big/<n>)."""
    block = https_fixture.pattern(1 << 20)
    digest = hashlib.sha256()
    for at in range(0, n, len(block)):
        digest.update(block[:min(len(block), n - at)])
    return digest.hexdigest()


def measure_download(runs):
    say("== 3. %d MB download from the local HTTPS server, the program (WinHTTP under Wine) and curl" % (
        DOWNLOAD_BYTES // 1000000))
    folder = os.path.join(OUT, "https")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    https_fixture.make_certificates(folder)
    log = open(os.path.join(folder, "server.log"), "w")
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "bench", "https_server.py"), "serve", folder],
                              stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    runner = os.path.join(OUT, "wine-run.sh")
    with open(runner, "w") as f:
        f.write("#!/bin/sh\nexport WINEPREFIX='%s' WINEDEBUG=-all\nunset DISPLAY\nexec /usr/lib/wine/wine64 \"$@\"\n" % PREFIX)
    os.chmod(runner, 0o755)
    temp = os.path.join(OUT, "downloads")
    samples = []
    trusted = False
    try:
        for _ in range(200):
            if os.path.exists(os.path.join(folder, "port")) or server.poll() is not None:
                break
            time.sleep(0.05)
        port = open(os.path.join(folder, "port")).read().strip()
        https_fixture.trust(folder, runner, TRUST_ROOT, "add")
        trusted = True
        base = "https://localhost:%s" % port
        prefix = base + https_fixture.PREFIX + "/"
        asset = prefix + "big/%d" % DOWNLOAD_BYTES
        # GitHub publishes each asset's SHA-256 digest: the program checks it, as it would there.
        release = {"tag_name": "1.4.2", "assets": [
            {"name": "rustdesk-1.4.2-x86_64.msi", "browser_download_url": asset, "size": DOWNLOAD_BYTES,
             "digest": "sha256:" + pattern_sha256(DOWNLOAD_BYTES)}]}
        route = base64.urlsafe_b64encode(json.dumps(release).encode()).decode().rstrip("=")
        api = base + "/json/" + route
        for i in range(runs):
            sample = {}
            # Alternate which goes first, so that a slow moment of the machine hits both alike.
            for who in (("program", "curl") if i % 2 == 0 else ("curl", "program")):
                shutil.rmtree(temp, ignore_errors=True)
                os.makedirs(temp)
                if who == "curl":
                    t0 = time.perf_counter()
                    subprocess.run(["curl", "-sS", "--fail", "--cacert", os.path.join(folder, "ca.pem"), "-o",
                                    os.path.join(temp, "curl.bin"), asset], check=True, stdin=subprocess.DEVNULL)
                    sample["curl_s"] = time.perf_counter() - t0
                    sample["curl_bytes"] = os.path.getsize(os.path.join(temp, "curl.bin"))
                else:
                    r = harness("download", api, prefix, "Z:" + temp.replace("/", "\\"))
                    sample["program"] = r
            shutil.rmtree(temp, ignore_errors=True)
            r = sample["program"]
            if r.get("ok") and r.get("bytes") == DOWNLOAD_BYTES and sample.get("curl_bytes") == DOWNLOAD_BYTES:
                sample["throughput_ratio"] = sample["curl_s"] / r["seconds"]
                raised = r["peak_ws_after"] > r["peak_ws_before"]
                top = r["peak_ws_after"] if raised else r["sampled_max_ws"]
                peak = max(top, r["sampled_max_ws"])
                sample["mem_above_idle_mb"] = (peak - r["idle_ws"]) / MIB
                sample["mem_above_warm_mb"] = (peak - r["warm_ws"]) / MIB
                sample["mem_ratio"] = peak / r["idle_ws"]
                if r.get("read_only_seconds"):
                    sample["read_only_ratio"] = sample["curl_s"] / r["read_only_seconds"]
                    sample["winhttp_ratio"] = r["read_only_seconds"] / r["seconds"]
                if r.get("sha256_only_seconds"):
                    sample["sha256_mbps"] = DOWNLOAD_BYTES / 1e6 / r["sha256_only_seconds"]
                say("   #%d: program %.2f s (%.0f MB/s), curl %.2f s (%.0f MB/s), ratio %.3f; memory +%.1f MiB "
                    "over idle %.1f MiB; %d progress reports" % (
                        i + 1, r["seconds"], DOWNLOAD_BYTES / 1e6 / r["seconds"], sample["curl_s"],
                        DOWNLOAD_BYTES / 1e6 / sample["curl_s"], sample["throughput_ratio"],
                        sample["mem_above_idle_mb"], r["idle_ws"] / MIB, r["reports"]))
            else:
                say("   #%d: failed: %s" % (i + 1, json.dumps(r)[:300]))
            samples.append(sample)
    finally:
        if trusted:
            try:
                https_fixture.trust(folder, runner, TRUST_ROOT, "remove")
            except SystemExit as e:
                say("   could not remove the test CA from the prefix: %s" % e)
        os.killpg(server.pid, signal.SIGTERM)
        server.wait()
        shutil.rmtree(temp, ignore_errors=True)
    return samples


# ---- 4. The page -----------------------------------------------------------------------------------

def measure_page(runs):
    say("== 4. the assembled page in headless Chromium (%d runs)" % runs)
    os.makedirs(os.path.dirname(PAGE), exist_ok=True)
    made = harness("page", "Z:" + PAGE.replace("/", "\\"), timeout=120)
    if not made.get("ok"):
        raise RuntimeError("no assembled page from the harness: %s" % made)
    result = subprocess.run(["node", os.path.join(ROOT, "bench", "page_bench.mjs"), PAGE, str(runs),
                             os.path.join(OUT, "pages")],
                            check=True, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=600)
    data = json.loads(result.stdout.decode().strip().splitlines()[-1])
    fcp = data["fcp"]
    data["fcp_diff_ms"] = [p - e for p, e in zip(fcp["page"], fcp["empty"])]
    data["fcp_ratio"] = [p / e for p, e in zip(fcp["page"], fcp["empty"])]
    frame = data["frame"]
    data["wave_ms"] = [w["ms_per_frame"] for w in frame["wave"]]
    data["wave_call_ms"] = [w["call_ms"] for w in frame["wave"] if w.get("call_ms") is not None]
    data["wave_ratio"] = [w["ms_per_frame"] / i["ms_per_frame"] for w, i in zip(frame["wave"], frame["idle"])
                          if i["ms_per_frame"] > 0]
    data["wave_over_idle_ms"] = [w["ms_per_frame"] - i["ms_per_frame"] for w, i in zip(frame["wave"], frame["idle"])]
    for p, e in zip(fcp["page"], fcp["empty"]):
        say("   first contentful paint: page %.1f ms, empty page %.1f ms" % (p, e))
    for w, i in zip(frame["wave"], frame["idle"]):
        say("   script per frame: wave %.4f ms (%d frames), empty frame loop %.4f ms (%d frames)" % (
            w["ms_per_frame"], w["frames"], i["ms_per_frame"], i["frames"]))
    return data


# ---- 5. Start of the real program to first paint ---------------------------------------------------

def measure_startup(runs):
    """The real program in the end-to-end rig (bench/startup.sh, bench/startup_bench.mjs): under
    Wine on an Xvfb display, its page in headless Chromium through the stand-in WebView2 engine.
      program: from starting DarviaAssistenza.exe to its page's first contentful paint;
      reference: the stand-in engine's driver alone, fed the same requests the program's engine
        sent (connection to first contentful paint of the same page), alternating with the program;
    program / reference is what the host adds. And the program's start to its engine's connection
    against an empty window program (tests/fixtures/startup_reference) started the same way under
    the same Wine to its own connection to the driver: what the program costs before its engine
    starts (goal 1.25). Runs in this run's prefix, after the measurements that use it without a
    display."""
    say("== 5. start of the real program to its page's first paint, in the end-to-end rig (%d runs)" % runs)
    proc = subprocess.Popen([os.path.join(ROOT, "bench", "startup.sh"), PREFIX, EXE, os.path.join(BENCH_BUILD, "bin"),
                             os.path.join(OUT, "startup"), str(runs)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    answer = None
    try:
        for raw in proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip()
            if line.startswith("{"):
                answer = json.loads(line)
            elif line.strip():
                say(line if line.startswith("   ") else "   " + line)
        proc.wait(timeout=600)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    if answer is None:
        raise RuntimeError("no answer from bench/startup.sh (status %s)" % proc.returncode)
    samples = answer["runs"]
    if answer.get("error") or not samples:
        raise RuntimeError(answer.get("error", "no runs"))
    pick = lambda key: [s[key] for s in samples]  # noqa: E731
    return {"measured": True, "ratio": pick("ratio"), "program_ms": pick("program_ms"), "engine_ms": pick("engine_ms"),
            "to_engine_ms": pick("to_engine_ms"), "engine_in_program_ms": pick("engine_in_program_ms"),
            "filled_ms": pick("filled_ms"), "reference_ms": pick("reference_ms"), "start_ratio": pick("start_ratio"),
            "clocks_agree": all(s["clocks_agree"] for s in samples),
            "warmup": answer["warmup"], "samples": samples}


# ---- The table -------------------------------------------------------------------------------------

def row(rows, item, what, values, goal, met, fmt="%.3f"):
    s = spread(values) if isinstance(values, list) else values
    if s is None:
        rows.append((item, what, "-", "-", "-", goal, "not measured"))
    elif isinstance(s, dict):
        rows.append((item, what, fmt % s["min"], fmt % s["median"], fmt % s["max"], goal,
                     "" if met is None else ("yes" if met(s) else "NO")))
    else:
        rows.append((item, what, "", fmt % s, "", goal, "" if met is None else ("yes" if met(s) else "NO")))


def table(results):
    rows = []
    size = results.get("size")
    if size:
        row(rows, "1 exe", "DarviaAssistenza.exe (MB)", size["bytes"] / 1e6, "<= 0.55 MB", lambda v: v <= 0.55)
        for s in size["sections"]:
            row(rows, "1 exe", "  section %s (KB)" % s["name"], s["raw"] / 1e3, "", None, "%.1f")
        for what, n in size["content"].items():
            if n is not None:
                row(rows, "1 exe", "  holds %s (KB)" % what, n / 1e3, "", None, "%.1f")
        for cause, n in size.get("causes", {}).items():
            row(rows, "1 exe", "  from %s (KB)" % cause, n / 1e3, "", None, "%.1f")
        for dll, n in size["imports"].items():
            row(rows, "1 exe", "  imports from %s (functions)" % dll, float(n), "", None, "%.0f")
    inst = results.get("install")
    if inst:
        for mode, label in (("install", "whole installation"), ("configure", "configuration only")):
            runs = inst[mode]
            row(rows, "2 run", "%s: wall / fixed pauses" % label, [r.get("ratio") for r in runs], "<= 1.10",
                lambda s: s["median"] <= 1.10)
            row(rows, "2 run", "  %s: wall (s)" % label, [r.get("wall_s") for r in runs if r.get("ok")], "", None, "%.2f")
            row(rows, "2 run", "  %s: fixed pauses (s)" % label, [r.get("pause_s") for r in runs if r.get("ok")], "",
                None, "%.2f")
            row(rows, "2 run", "  %s: RustDesk processes (commands, installer, service)" % label,
                [float(r["rustdesk_calls"]) for r in runs if r.get("ok")], "", None, "%.0f")
            row(rows, "2 run", "  %s: (wall - pauses) / processes / one command" % label,
                [r.get("overhead_per_command") for r in runs], "", None, "%.2f")
        row(rows, "2 run", "  one RustDesk command under Wine (s)", inst["one_command_s"], "", None, "%.2f")
    dl = results.get("download")
    if dl:
        ok = [s for s in dl if "throughput_ratio" in s]
        for s in ok:  # results of a run that did not yet keep this ratio
            if "winhttp_ratio" not in s and s["program"].get("read_only_seconds"):
                s["winhttp_ratio"] = s["program"]["read_only_seconds"] / s["program"]["seconds"]
        row(rows, "3 dl", "peak memory above idle (MiB)", [s["mem_above_idle_mb"] for s in ok], "<= 16 MiB",
            lambda s: s["max"] <= 16)
        row(rows, "3 dl", "  above the state after one small request (MiB)", [s["mem_above_warm_mb"] for s in ok], "",
            None)
        row(rows, "3 dl", "  peak / idle working set", [s["mem_ratio"] for s in ok], "", None)
        row(rows, "3 dl", "progress reports", [float(s["program"]["reports"]) for s in ok], "<= 21",
            lambda s: s["max"] <= 21, "%.0f")
        row(rows, "3 dl", "throughput / WinHTTP body read alone", [s.get("winhttp_ratio") for s in ok], ">= 0.95",
            lambda s: s["median"] >= 0.95)
        row(rows, "3 dl", "throughput / curl", [s["throughput_ratio"] for s in ok], ">= 0.9",
            lambda s: s["median"] >= 0.9)
        row(rows, "3 dl", "  program throughput (MB/s)", [DOWNLOAD_BYTES / 1e6 / s["program"]["seconds"] for s in ok],
            "", None, "%.0f")
        row(rows, "3 dl", "  curl throughput (MB/s)", [DOWNLOAD_BYTES / 1e6 / s["curl_s"] for s in ok], "", None, "%.0f")
        row(rows, "3 dl", "  WinHTTP body read alone / curl", [s.get("read_only_ratio") for s in ok], "", None)
        row(rows, "3 dl", "  SHA-256 alone (MB/s)", [s.get("sha256_mbps") for s in ok], "", None, "%.0f")
        row(rows, "3 dl", "  one small request: the release document read again (s)",
            [s["program"].get("document_seconds") for s in ok], "", None)
    page = results.get("page")
    if page:
        if "wave_over_idle_ms" not in page:
            page["wave_over_idle_ms"] = [w["ms_per_frame"] - i["ms_per_frame"]
                                         for w, i in zip(page["frame"]["wave"], page["frame"]["idle"])]
        row(rows, "4 page", "first paint: page / empty page", page["fcp_ratio"], "", None)
        row(rows, "4 page", "first paint: page - empty page (ms)", page["fcp_diff_ms"], "<= 60 ms",
            lambda s: s["median"] <= 60, "%.1f")
        row(rows, "4 page", "  first paint of the page (ms)", page["fcp"]["page"], "", None, "%.1f")
        row(rows, "4 page", "wave: script per frame (ms)", page["wave_ms"], "<= 0.15 ms", lambda s: s["median"] <= 0.15,
            "%.4f")
        row(rows, "4 page", "  wave / empty frame loop", page["wave_ratio"], "", None, "%.2f")
        if "wave_over_idle_ms" in page:
            row(rows, "4 page", "  wave - empty frame loop (ms per frame)", page["wave_over_idle_ms"], "", None, "%.4f")
        row(rows, "4 page", "  wave: path function alone (ms per call)", page["wave_call_ms"], "", None, "%.4f")
    start = results.get("startup")
    if start is None and "startup_error" in results:
        start = {"reason": "could not measure (see above)"}
    if start is not None:
        if start.get("measured"):
            row(rows, "5 start", "start to first paint / engine alone", start["ratio"], "", None, "%.2f")
            row(rows, "5 start", "  start to first paint (ms)", start["program_ms"], "", None, "%.0f")
            row(rows, "5 start", "  engine alone: connection to first paint (ms)", start["engine_ms"], "", None, "%.0f")
            row(rows, "5 start", "start to the engine's connection / empty window program", start["start_ratio"],
                "<= 1.25", lambda s: s["median"] <= 1.25, "%.2f")
            row(rows, "5 start", "  empty window program: start to its connection (ms)", start["reference_ms"], "", None,
                "%.0f")
            row(rows, "5 start", "  start to the engine's connection (ms)", start["to_engine_ms"], "", None, "%.0f")
            row(rows, "5 start", "  engine's connection to first paint, in the program (ms)",
                start["engine_in_program_ms"], "", None, "%.0f")
            row(rows, "5 start", "  start to the page filled in by the program (ms)", start["filled_ms"], "", None,
                "%.0f")
        else:
            rows.append(("5 start", "start to first paint / engine alone", "-", "-", "-", "", start["reason"]))
    head = ("item", "measure", "min", "median", "max", "goal", "met")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    lines = [" | ".join(str(c).ljust(w) for c, w in zip(head, widths)),
             "-+-".join("-" * w for w in widths)]
    lines += [" | ".join(str(c).ljust(w) for c, w in zip(r, widths)).rstrip() for r in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3, help="runs of each timed measurement (default 3)")
    parser.add_argument("--only", default="size,install,download,page,startup")
    parser.add_argument("--quick", action="store_true",
                        help="every measurement once, the page and the start-up too (otherwise at least 5 "
                             "runs each): shows that each one works; its figures are not for comparing")
    parser.add_argument("--table", metavar="RESULTS_JSON",
                        help="measure nothing: print the table of an earlier run's results.json (with the "
                             "rows of this version of the table)")
    args = parser.parse_args()
    if args.table:
        with open(args.table) as f:
            say(table(json.load(f)))
        return
    wanted = args.only.split(",")
    os.makedirs(OUT, exist_ok=True)
    started = time.time()
    results = {"when": time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime()), "runs": args.runs, "quick": args.quick,
               "machine": {"cores": os.cpu_count(), "load": os.getloadavg(), "host": platform.platform()}}
    steps = [("size", lambda: measure_size()), ("install", lambda: measure_install(args.runs)),
             ("download", lambda: measure_download(args.runs)),
             ("page", lambda: measure_page(args.runs if args.quick else max(3 * args.runs, 5))),
             ("startup", lambda: measure_startup(args.runs if args.quick else max(args.runs, 5)))]
    results["step_seconds"] = {}
    for name, step in steps:
        if name not in wanted:
            continue
        step_started = time.time()
        try:
            results[name] = step()
        except Exception as e:  # one broken measurement still leaves the others in the table
            say("   %s: could not measure: %s" % (name, e))
            results[name + "_error"] = str(e)
        results["step_seconds"][name] = round(time.time() - step_started, 1)
        say("   (%s: %.0f s)" % (name, results["step_seconds"][name]))
    results["seconds"] = time.time() - started
    text = table(results)
    results["table"] = text.split("\n")
    with open(os.path.join(OUT, "results.json"), "w") as f:
        json.dump(results, f, indent=1)
    say("")
    say(text)
    say("")
    say("measured in %.0f s; load average at the start %.1f; details in build/bench/results.json" % (
        results["seconds"], results["machine"]["load"][0]))


if __name__ == "__main__":
    main()
