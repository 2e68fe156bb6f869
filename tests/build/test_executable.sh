#!/usr/bin/env bash
# The built quillfern-setup.exe as Windows XP and later load it: a 32-bit GUI
# program for subsystem 5.01, no MinGW DLL, only functions that Windows XP SP3
# exports, only from DLLs that no Windows looks for beside it, at most 64 KiB,
# and the version information and the manifest as its only resources.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$QF_EXE
source "$here/xp_program_lib.sh"
check_xp_program
check "no link time stamp" "00000000" "$(i686-w64-mingw32-objdump -p "$exe" | awk '/^Time\/Date/ {print ($2 == "Thu" && $3 == "Jan" && $4 == "1") ? "00000000" : $0; exit}')"

size=$(stat -c %s "$exe")
check "at most 64 KiB (the size budget)" "yes" "$([ -n "$size" ] && [ "$size" -le 65536 ] && echo yes)"

# Imports as "dll!function", compared with the allow-list of XP SP3 exports.
# The check itself must be able to say no: it is also given a program that
# imports a function Windows XP lacks, an empty allow-list and a listing
# without imports, and must refuse each.
allow_list=$here/xp_sp3_imports.txt
xp_check() { "$here/xp_imports.sh" "$@" 2>&1; echo "exit $?"; }
check "imports missing from Windows XP SP3" "exit 0" "$(xp_check "$allow_list" <<<"$headers")"
work=$QF_BUILD_DIR/build-checks
rm -rf "$work" && mkdir -p "$work"
printf '#include <windows.h>\nint main(void) { return (int)GetTickCount64(); }\n' >"$work/tick.c"
if i686-w64-mingw32-gcc -O1 -o "$work/tick.exe" "$work/tick.c"; then
    check "a Windows Vista import is refused" $'kernel32.dll!GetTickCount64\nexit 1' \
        "$(xp_check "$allow_list" < <(i686-w64-mingw32-objdump -p "$work/tick.exe") | grep -e GetTickCount64 -e '^exit')"
else
    check "a program importing GetTickCount64 builds" "built" "not built"
fi
check "an empty allow-list is refused" "exit 3" "$(xp_check /dev/null <<<"$headers" | tail -n 1)"
check "a listing without imports is refused" "exit 2" \
    "$(xp_check "$allow_list" < <(i686-w64-mingw32-objdump -f "$exe") | tail -n 1)"

# Imports only from known DLLs, and none forwarded to a DLL that is not one.
# The check must refuse RtlGenRandom imported (Windows 7 and later forward it
# to cryptbase.dll) and an import from version.dll (known on XP only), as
# well as an empty table and a listing without imports.
check_known_dlls
known_check() { "$here/known_dlls.sh" "$@" 2>&1; echo "exit $?"; }
printf '%s\n' '#include <windows.h>' '#include <ntsecapi.h>' \
    'int main(void) { char b[4]; return RtlGenRandom(b, 4) + (int)GetFileVersionInfoSizeW(L"x", 0); }' \
    >"$work/hijackable.c"
if i686-w64-mingw32-gcc -O1 -o "$work/hijackable.exe" "$work/hijackable.c" -lversion; then
    check "RtlGenRandom imported and a version.dll import are refused" \
        $'advapi32.dll!SystemFunction036: forwarded to cryptbase.dll on 7 8 8.1 10\nversion.dll!GetFileVersionInfoSizeW: version.dll is not known on vista 7 8 8.1 10\nexit 1' \
        "$(known_check "$here/known_dlls.txt" < <(i686-w64-mingw32-objdump -p "$work/hijackable.exe") | grep -e SystemFunction036 -e version.dll -e '^exit')"
else
    check "a program importing RtlGenRandom and version.dll builds" "built" "not built"
fi
check "an empty table is refused" "exit 3" "$(known_check /dev/null <<<"$headers" | tail -n 1)"
check "a listing without imports is refused by the known DLLs' check" "exit 2" \
    "$(known_check "$here/known_dlls.txt" < <(i686-w64-mingw32-objdump -f "$exe") | tail -n 1)"
rm -rf "$work"
dlls=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers" | LC_ALL=C sort -u | tr '\n' ' ')
check "system DLLs only" "advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll shell32.dll user32.dll " "$dlls"

# Resources: the version information (type 16, id 1) and the manifest (type
# 24, id 1), both US English, nothing else.
check "resources" "16 1 1033 24 1 1033" "$(python3 "$here/pe_resources.py" "$exe" | awk '{print $1, $2, $3}' | tr '\n' ' ' | sed 's/ $//')"
manifest=$(python3 "$here/pe_resources.py" "$exe" --dump 24 1)
check "manifest byte for byte as in resources/" "same" "$(python3 "$here/pe_resources.py" "$exe" --dump 24 1 | cmp -s - "$QF_SOURCE_DIR/resources/quillfern-setup.manifest" && echo same)"
check "runs as invoker" "1" "$(grep -c 'requestedExecutionLevel level="asInvoker" uiAccess="false"' <<<"$manifest")"
check "common controls 6" "1" "$(grep -c 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest")"
check "no compatibility or DPI section" "0" "$(grep -c -i -E 'compatibility|dpiAware' <<<"$manifest")"

finish_checks
