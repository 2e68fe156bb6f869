#!/usr/bin/env bash
# Runs a Windows test program under Wine in the tests' own prefix (used by
# CTest as the cross-compiling emulator).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/wine.sh"
build_dir=${QF_BUILD_DIR:-$(pwd)}
qf_wine_env "$build_dir/wine/tests"
qf_xvfb_start
trap qf_wine_stop EXIT
qf_prefix_boot
status=0
wine "$@" || status=$?
exit $status
