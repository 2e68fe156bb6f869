#!/usr/bin/env bash
# The Windows Installer package's action library as Windows Installer loads
# it: imports only from DLLs that no Windows looks for in a program's folder,
# and msi.dll, which the custom action server that loads the library has
# loaded from Windows Installer's own folder already.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exe=$QF_MSI_ACTION
source "$here/xp_program_lib.sh"
check "a 32-bit library" "pei-i386" "$(i686-w64-mingw32-objdump -f "$exe" | awk '/file format/ {print $NF}')"
check_known_dlls msi.dll
# Without msi.dll counted, the same imports are refused: the allowance is
# what lets them pass, not a gap in the check.
check "msi.dll is no known DLL of its own" "exit 1" \
    "$("$here/known_dlls.sh" "$here/known_dlls.txt" <<<"$headers" >/dev/null 2>&1; echo "exit $?")"
finish_checks
