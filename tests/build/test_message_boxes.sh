#!/usr/bin/env bash
# Start-up, the install sequence and the bundle show their boxes only through
# ShowSetupMessageW/A, so that no box of an unattended run, also one added
# later, can wait on a window station that nobody sees.
set -uo pipefail
cd "$QF_SOURCE_DIR"
sources=$(find src/engine src/registration src/bundle -name '*.cpp' | LC_ALL=C sort)
if [ -z "$sources" ]; then
    echo "0 passed, 1 failed: no sources found"
    exit 1
fi
# shellcheck disable=SC2086
direct=$(grep -n -E '(platform::|::)?MessageBox[AW]?[[:space:]]*\(' $sources | grep -v '^src/engine/setup_messages.cpp:')
if [ -n "$direct" ]; then
    echo "FAIL: message boxes that bypass ShowSetupMessageW/A:" >&2
    echo "$direct" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
echo "1 passed, 0 failed"
