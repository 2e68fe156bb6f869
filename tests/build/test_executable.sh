#!/usr/bin/env bash
# The built quillfern-setup.exe as Windows XP and later load it: a 32-bit GUI
# program for subsystem 5.01, no MinGW DLL, only functions that Windows XP SP3
# exports, and the manifest and nothing else as resources.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$QF_EXE
passed=0
failed=0
check() {
    if [ "$2" == "$3" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $1: expected [$2], got [$3]" >&2; fi
}

headers=$(i686-w64-mingw32-objdump -p "$exe")
field() { awk -v f="$1" '$1 == f {print $2; exit}' <<<"$headers"; }
check "format" "pei-i386" "$(i686-w64-mingw32-objdump -f "$exe" | awk '/file format/ {print $NF}')"
check "GUI subsystem" "00000002" "$(field Subsystem)"
check "subsystem major version" "5" "$(field MajorSubsystemVersion)"
check "subsystem minor version" "1" "$(field MinorSubsystemVersion)"
check "no link time stamp" "00000000" "$(i686-w64-mingw32-objdump -p "$exe" | awk '/^Time\/Date/ {print ($2 == "Thu" && $3 == "Jan" && $4 == "1") ? "00000000" : $0; exit}')"

# Imports as "dll!function", compared with the allow-list of XP SP3 exports.
# objdump separates the address from the hint with a tab.
imports=$(awk '/DLL Name:/ {dll=tolower($3)} /^\t[0-9a-f]+[ \t]+[0-9]+ +[A-Za-z_]/ && dll {print dll "!" $3}' <<<"$headers" | LC_ALL=C sort -u)
# An empty list would pass the comparison below whatever the program imports.
check "imports read" "yes" "$(grep -q '^kernel32\.dll!GetCommandLineW$' <<<"$imports" && echo yes)"
unknown=$(LC_ALL=C comm -23 <(echo "$imports") <(grep -v '^#' "$here/xp_sp3_imports.txt" | LC_ALL=C sort -u))
check "imports missing from Windows XP SP3" "" "$unknown"
dlls=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers" | LC_ALL=C sort -u | tr '\n' ' ')
check "system DLLs only" "advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll user32.dll " "$dlls"

# Resources: the manifest (type 24, id 1) only.
check "resources" "24 1 1033" "$(python3 "$here/pe_resources.py" "$exe" | awk '{print $1, $2, $3}' | tr '\n' ' ' | sed 's/ $//')"
manifest=$(python3 "$here/pe_resources.py" "$exe" --dump 24 1)
check "runs as invoker" "1" "$(grep -c 'requestedExecutionLevel level="asInvoker" uiAccess="false"' <<<"$manifest")"
check "common controls 6" "1" "$(grep -c 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest")"
check "no compatibility or DPI section" "0" "$(grep -c -i -E 'compatibility|dpiAware' <<<"$manifest")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
