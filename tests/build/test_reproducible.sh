#!/usr/bin/env bash
# Two clean builds of the same sources give the same bytes.
set -euo pipefail
work="$QF_BUILD_DIR/reproducible"
rm -rf "$work"
for n in 1 2; do
    cmake -S "$QF_SOURCE_DIR" -B "$work/build-$n" --preset windows >/dev/null
    cmake --build "$work/build-$n" --target quillfern-setup -j2 >/dev/null
done
if cmp "$work/build-1/quillfern-setup.exe" "$work/build-2/quillfern-setup.exe"; then
    rm -rf "$work"
    echo "1 passed, 0 failed"
else
    echo "0 passed, 1 failed"
    exit 1
fi
