#!/usr/bin/env bash
# Every test layer: native unit and registry contract tests (ASan + UBSan),
# the same registry contract against Wine's real registry, checks of the
# built executable, and end-to-end runs of quillfern-setup.exe under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

./scripts/install-deps.sh

echo "=== native build and tests (host preset, sanitizers)"
cmake --preset host >/dev/null
cmake --build --preset host
ctest --preset host

echo "=== the product (windows preset)"
cmake --preset windows >/dev/null
cmake --build --preset windows

echo "=== Windows tests under Wine (windows-tests preset)"
cmake --preset windows-tests >/dev/null
cmake --build --preset windows-tests
ctest --preset windows-tests
