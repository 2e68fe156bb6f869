#!/usr/bin/env bash
# The built bundle stub (the bundle without its cabinet) as Windows XP and
# later load it: a 32-bit GUI program for subsystem 5.01, no MinGW DLL, only
# functions that Windows XP SP3 exports, only from DLLs that no Windows looks
# for beside it (RtlGenRandom looked up), cabinet.dll looked up rather than
# imported (it is loaded by its full path in the system folder), and the
# version information and a manifest that asks for the user's highest rights
# as its only resources.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$QF_BUNDLE_STUB
source "$here/xp_program_lib.sh"
check_xp_program

# The allow-list check itself is shown able to refuse by test_executable.sh.
check "imports missing from Windows XP SP3" "exit 0" \
    "$("$here/xp_imports.sh" "$here/xp_sp3_imports.txt" <<<"$headers" 2>&1; echo "exit $?")"
# RtlGenRandom among them would be searched for beside the bundle as
# cryptbase.dll on Windows 7 and later.
check_known_dlls
dlls=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers" | LC_ALL=C sort -u | tr '\n' ' ')
check "system DLLs only, cabinet.dll not among them" "advapi32.dll kernel32.dll msvcrt.dll ntdll.dll user32.dll " "$dlls"
check "cabinet.dll named for the loader" "yes" \
    "$(python3 -c 'import sys; print("yes" if "cabinet.dll".encode("utf-16-le") in open(sys.argv[1], "rb").read() else "no")' "$exe")"

check "resources" "16 1 1033 24 1 1033" "$(python3 "$here/pe_resources.py" "$exe" | awk '{print $1, $2, $3}' | tr '\n' ' ' | sed 's/ $//')"
check "manifest byte for byte as in resources/" "same" "$(python3 "$here/pe_resources.py" "$exe" --dump 24 1 | cmp -s - "$QF_SOURCE_DIR/resources/quillfern-bundle.manifest" && echo same)"
manifest=$(python3 "$here/pe_resources.py" "$exe" --dump 24 1)
check "runs with the highest rights available" "1" "$(grep -c 'requestedExecutionLevel level="highestAvailable" uiAccess="false"' <<<"$manifest")"
check "common controls 6, as setup" "1" "$(grep -c 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest")"
check "the rest as setup's manifest" "same" "$(diff <(grep -v requestedExecutionLevel <<<"$manifest") <(grep -v requestedExecutionLevel "$QF_SOURCE_DIR/resources/quillfern-setup.manifest") >/dev/null && echo same)"
version=$(python3 "$here/pe_resources.py" "$exe" --dump 16 1 | tr -d '\0')
check "product name" "1" "$(grep -c 'ProductNameQuillfern' <<<"$version")"
check "file description" "1" "$(grep -c 'FileDescriptionQuillfern Setup' <<<"$version")"

finish_checks
