#!/usr/bin/env bash
# Runs a Windows test program under Wine in the tests' own prefix (used by
# CTest as the cross-compiling emulator). The end-to-end tests share the
# prefix (QF_WINE_ARCH: win32, the default, or win64), and its session where
# one runs (wine.sh), which is then left running; these programs draw no
# window, so no display is started for them.
#
# The program runs from a copy inside the prefix, as the end-to-end tests run
# theirs: Wine then has a Windows path for it and its folder, and in the
# emulated machine it is not mapped from the shared folder, whose mapped
# pages Wine was seen to read as zeros there (a crash at the first
# instruction).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/wine.sh"
build_dir=${QF_BUILD_DIR:-$(pwd)}
arch=${QF_WINE_ARCH:-win32}
qf_wine_env "$build_dir/wine/e2e-$arch" "$arch"
trap 'qf_session_read || qf_wine_stop' EXIT
qf_prefix_boot
program=$1
shift
name=$(basename "$program")
mkdir -p "$(qf_unix_path 'C:\qf-tests')"
cp "$program" "$(qf_unix_path "C:\\qf-tests\\$name")"
status=0
wine "C:\\qf-tests\\$name" "$@" || status=$?
exit $status
