#!/usr/bin/env bash
# Runs a Windows test program under Wine in the tests' own prefix (used by
# CTest as the cross-compiling emulator). The end-to-end tests share the
# prefix (QF_WINE_ARCH: win32, the default, or win64); these programs draw no
# window, so no display is started for them.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/wine.sh"
build_dir=${QF_BUILD_DIR:-$(pwd)}
arch=${QF_WINE_ARCH:-win32}
qf_wine_env "$build_dir/wine/e2e-$arch" "$arch"
trap qf_wine_stop EXIT
qf_prefix_boot
status=0
wine "$@" || status=$?
exit $status
