#!/usr/bin/env bash
# Every test layer: native unit and registry contract tests (ASan + UBSan), a
# short fuzzing of the command line and the registration code, the native
# suites again under Valgrind, the same registry contract against Wine's real
# registry, checks of the built executable, and end-to-end runs of
# quillfern-setup.exe under Wine.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

./scripts/install-deps.sh

echo "=== native build and tests (host preset, sanitizers)"
cmake --preset host >/dev/null
cmake --build --preset host
ctest --preset host

echo "=== fuzzing: each fuzzer 20 s from its seeds (fuzz preset: libFuzzer, sanitizers)"
./scripts/fuzz.sh --quick 20

echo "=== Valgrind memcheck of the native suites (host-valgrind preset, no sanitizers)"
cmake --preset host-valgrind >/dev/null
cmake --build --preset host-valgrind
mkdir -p build/reliability
valgrind_tests=0
for suite in unit_tests contract_tests; do
    log=build/valgrind/$suite.valgrind.log
    if ! valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
        --suppressions=tests/fuzz/valgrind.supp "build/valgrind/tests/$suite" --gtest_brief=1 \
        >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "valgrind: native suite|$valgrind_tests|FAILED: see $log" \
            >build/reliability/valgrind-native-suite.txt
        exit 1
    fi
    ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log")
    echo "$suite: ${ran:-?} tests, no Memcheck error, no leak"
    valgrind_tests=$((valgrind_tests + ${ran:-0}))
done
echo "valgrind: native suite|$valgrind_tests|no error, no leak" \
    >build/reliability/valgrind-native-suite.txt

echo "=== the product (windows preset)"
cmake --preset windows >/dev/null
cmake --build --preset windows

echo "=== Windows tests under Wine (windows-tests preset)"
cmake --preset windows-tests >/dev/null
cmake --build --preset windows-tests
ctest --preset windows-tests

echo "=== the reliability table in README.md, from the families that ran (build/reliability/)"
./scripts/reliability-table.sh
