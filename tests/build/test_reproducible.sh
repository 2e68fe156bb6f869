#!/usr/bin/env bash
# A clean build of the same sources, with the product's own settings (the
# windows preset), gives the same bytes as the executable under test.
set -euo pipefail
work="$QF_BUILD_DIR/reproducible"
rm -rf "$work"
cmake -S "$QF_SOURCE_DIR" -B "$work" --preset windows >/dev/null
cmake --build "$work" --target quillfern-setup -j2 >/dev/null
if cmp "$QF_EXE" "$work/quillfern-setup.exe"; then
    rm -rf "$work"
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
    exit 1
fi
