#!/usr/bin/env python3
"""scripts/size-map.py on lld's maps: every input section counted once, by the archive its symbol
map names, and GNU ld's maps read as before."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
size_map = __import__("size-map")

# Cut from a real release link: one output section, inputs from a plain object, from two archives
# (one member named alike in both would be ambiguous; these are not), a symbol line, an empty input.
LLD_MAP = """\
Address  Size     Align Out     In      Symbol
00001000 000600b0  4096 .text
00001000 00000530    16         /usr/x86_64-w64-mingw32/lib/crt2u.o:(.text)
00001010 00000000     0                 pre_c_init
00001530 00000000    16         /usr/x86_64-w64-mingw32/lib/crtbegin.o:(.text)
00001530 00000643     4         CMakeFiles/DarviaAssistenza.dir/app/main_win.cpp.obj:(.text)
00039cf0 00001337     4         json.cpp.obj:(.text)
0003b028 000000a3     2         json.cpp.obj:(.text$_ZNSt6vectorIiSaIiEE7reserveEy)
00048bc0 00000090    16         cow-string-inst.o:(.text$_ZNSs4_Rep9_S_createEyyRKSaIcE)
00062000 0002cb44  4096 .rdata
00062000 00000200     8         json.cpp.obj:(.rdata)
00062200 00000010     8         orphan.o:(.rdata)
"""
PUBLICS_MAP = """\
 DarviaAssistenza

  Address         Publics by Value              Rva+Base               Lib:Object

 0001:00000530       wWinMain                   0000000140001530 f   main_win.cpp.obj
 0001:00038cf0       _ZN6darvia4JsonC2Ev        000000014003acf0 f   libdarvia_core:json.cpp.obj
 0001:00047bc0       _ZNSs4_Rep9_S_createEyyRKSaIcE 0000000140048bc0 f   libstdc++:cow-string-inst.o

 Static symbols

 0001:00038d00       _ZN6darvia12_GLOBAL__N_16decodeE 000000014003ad00 f   libdarvia_core:json.cpp.obj
"""


class SizeMap(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.map = os.path.join(self.dir.name, "DarviaAssistenza.map")
        with open(self.map, "w", encoding="utf-8") as f:
            f.write(LLD_MAP)

    def tearDown(self):
        self.dir.cleanup()

    def write_publics(self):
        with open(os.path.join(self.dir.name, "DarviaAssistenza.publics.map"), "w", encoding="utf-8") as f:
            f.write(PUBLICS_MAP)

    def test_lld_inputs_by_archive(self):
        self.write_publics()
        self.assertEqual(list(size_map.contributions(self.map)), [
            (".text", 0x530, "/usr/x86_64-w64-mingw32/lib/crt2u.o"),
            (".text", 0x643, "CMakeFiles/DarviaAssistenza.dir/app/main_win.cpp.obj"),
            (".text", 0x1337, "libdarvia_core.a(json.cpp.obj)"),
            (".text$_ZNSt6vectorIiSaIiEE7reserveEy", 0xa3, "libdarvia_core.a(json.cpp.obj)"),
            (".text$_ZNSs4_Rep9_S_createEyyRKSaIcE", 0x90, "libstdc++.a(cow-string-inst.o)"),
            (".rdata", 0x200, "libdarvia_core.a(json.cpp.obj)"),
            (".rdata", 0x10, "orphan.o"),
        ])

    def test_lld_without_its_symbol_map_keeps_the_member_names(self):
        origins = {origin for _, _, origin in size_map.contributions(self.map)}
        self.assertIn("json.cpp.obj", origins)
        self.assertNotIn("libdarvia_core.a(json.cpp.obj)", origins)

    def test_the_archive_listing(self):
        self.write_publics()
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            size_map.main(["size-map.py", self.map, "libdarvia_core.a"])
        self.assertEqual(out.getvalue().split("\n")[1].split(), [str(0x1337 + 0xa3 + 0x200), "json.cpp.obj"])

    def test_gnu_ld_map(self):
        with open(self.map, "w", encoding="utf-8") as f:
            f.write("Archive member included to satisfy reference by file (symbol)\n\n"
                    "Linker script and memory map\n\n"
                    ".text           0x0000000140001000    0x6d600\n"
                    " .text          0x0000000140001000      0x530 /usr/x86_64-w64-mingw32/lib/crt2u.o\n"
                    " .text$_ZN6darvia4JsonC2Ev\n"
                    "                0x0000000140001530       0x40 /b/libdarvia_core.a(json.cpp.obj)\n"
                    " .debug_info    0x0000000000000000      0x100 /b/libdarvia_core.a(json.cpp.obj)\n")
        self.assertEqual(list(size_map.contributions(self.map)), [
            (".text", 0x530, "/usr/x86_64-w64-mingw32/lib/crt2u.o"),
            (".text$_ZN6darvia4JsonC2Ev", 0x40, "/b/libdarvia_core.a(json.cpp.obj)"),
        ])


if __name__ == "__main__":
    unittest.main()
