#!/bin/sh
# Fails unless every DLL in the executable's import table is on Windows' KnownDLLs list (or is
# ntdll), so that Windows never searches the program's folder for an imported library.
set -eu
exe="$1"
known="advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll
imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll
psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll
wldap32.dll ws2_32.dll ntdll.dll"
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "no import table found in $exe" >&2; exit 1; }
bad=0
for dll in $imports; do
  case " $(echo $known) " in
    *" $dll "*) ;;
    *) echo "not a KnownDLL: $dll" >&2; bad=1 ;;
  esac
done
x86_64-w64-mingw32-objdump -f "$exe" | grep -q "pei-x86-64" || { echo "not a PE32+ x64 image" >&2; bad=1; }
echo "imports:" $imports
exit $bad
