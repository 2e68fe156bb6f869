#!/usr/bin/env bash
# Every test layer: native unit and registry contract tests (ASan + UBSan), the
# fuzzers' gate (seeds, earlier findings and fixed seeds), the native suites
# again under Valgrind, the same registry contract against Wine's real
# registry, checks of the built executable, end-to-end runs of
# quillfern-setup.exe under Wine, and a build of the benchmark's programs
# (not a run of the benchmark).
#
# The Windows build, the benchmark's build and the Wine tests run while the
# native layers do.
# Everything the run writes stays under build/ (this run's logs and counts in
# build/test-run/, the reliability table in build/reliability/table.md). The
# last line is the verdict, "N passed, N failed", counting cases across all
# layers; the exit status is non-zero when anything failed.
#
# On a machine whose kernel runs no 32-bit programs, Wine cannot run the setup
# program: there the Wine tests run in an emulated Debian machine
# (scripts/lib/wine_vm.sh), made once under build/wine-vm; QF_WINE_VM=1 runs
# them there on any machine. Where they cannot run (QF_WINE_VM=0, or the
# emulated machine cannot be made) they are reported once as not run, with
# the reason, and the verdict ends ", M skipped" (M Wine test programs and
# scripts); QF_REQUIRE_WINE=1 counts them as failed instead.
#
#   ./scripts/test.sh               every layer
#   ./scripts/test.sh NAME...       one area: the Wine tests named (an
#                                   end-to-end script by its name without
#                                   "test_", as bundle_download, in both
#                                   prefixes; or registry_contract,
#                                   command_line_split) and the native cases
#                                   of their area (tests/areas.txt); no fuzz
#                                   gate, no Valgrind, no checks of the
#                                   executable
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/lib/reliability.sh
source scripts/lib/machine.sh
source scripts/lib/wine_vm.sh
source scripts/lib/windows_tests.sh

# The selection: a CTest pattern of its Wine tests and a GoogleTest filter of
# its native cases.
selected=() native_filter="" QF_WINE_SELECTION=""
for name in "$@"; do
    name=${name%.sh}
    name=${name#test_}
    row=""
    while IFS='|' read -r area filter; do
        [ "$area" = "$name" ] && row=$filter && break
    done <tests/areas.txt
    if [ -z "$row" ]; then
        echo "test.sh: no Wine test is named '$name'; the names are those of tests/areas.txt" >&2
        exit 2
    fi
    selected+=("$name")
    if [ -f "tests/e2e/test_$name.sh" ]; then
        QF_WINE_SELECTION+="${QF_WINE_SELECTION:+|}^e2e_test_${name}_win(32|64)\$"
    else
        QF_WINE_SELECTION+="${QF_WINE_SELECTION:+|}^${name}(_win32|_win64)?\$"
    fi
    [ "$row" = - ] || native_filter+="${native_filter:+:}$row"
done
export QF_WINE_SELECTION

run=build/test-run
rm -rf "$run"
mkdir -p "$run" build/reliability
# The Wine scripts leave what each cost in $run/costs (tests/e2e/lib.sh).
export QF_TEST_RUN="$PWD/$run"
rm -f build/reliability/*.txt build/reliability/table.md

# layer NAME COMMAND...: runs one layer, keeping its time; the command leaves
# "PASSED FAILED [SKIPPED]" in $run/NAME.count (nothing there counts as one
# failure).
layer() {
    local name=$1 started
    shift
    started=$(date +%s)
    echo "=== $name"
    "$@"
    echo "$name|$(($(date +%s) - started))" >>"$run/times"
}

# count NAME PASSED FAILED
count() { echo "$2 $3" >"$run/$1.count"; }

# ctest_counted NAME PRESET [ctest options]: runs a test preset and counts its
# cases from CTest's JUnit file.
ctest_counted() {
    local name=$1 preset=$2 junit="$PWD/$run/$1.xml"
    shift 2
    ctest --preset "$preset" --output-junit "$junit" \
        --test-output-size-passed 4000000 --test-output-size-failed 4000000 "$@"
    count "$name" $(python3 scripts/lib/count_cases.py "$junit")
}

native() {
    if cmake --preset host >/dev/null && cmake --build --preset host; then
        ctest_counted native host
    else
        count native 0 1
    fi
}

# native_area: the native cases of the selection's area, from each native
# program that has any.
native_area() {
    local program output passed=0 failed=0 p f listed
    if ! cmake --preset host >/dev/null || ! cmake --build --preset host; then
        count native 0 1
        return
    fi
    for program in unit_tests contract_tests; do
        [ -n "$native_filter" ] || break
        listed=$(build/host/tests/$program --gtest_list_tests --gtest_filter="$native_filter" | grep -c '^  ')
        [ "$listed" -gt 0 ] || continue
        output=$(build/host/tests/$program --gtest_brief=1 --gtest_filter="$native_filter" 2>&1)
        echo "$output"
        p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' <<<"$output")
        f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below:.*/\1/p' <<<"$output")
        # A program that ended before its summary failed, whatever it passed.
        [ -n "$p$f" ] || f=1
        passed=$((passed + ${p:-0}))
        failed=$((failed + ${f:-0}))
    done
    count native "$passed" "$failed"
}

fuzz_gate() {
    rm -f build/fuzz/verdicts # a gate that stops before its fuzzers leaves none
    ./scripts/fuzz.sh --gate
    local passed failed
    passed=$(grep -c '|passed$' build/fuzz/verdicts 2>/dev/null)
    failed=$(grep -c '|failed$' build/fuzz/verdicts 2>/dev/null)
    [ $((${passed:-0} + ${failed:-0})) -eq 0 ] && failed=1
    count fuzz "${passed:-0}" "${failed:-0}"
}

valgrind_suites() {
    local passed=0 failed=0 suite log ran tests=0
    if ! cmake --preset host-valgrind >/dev/null || ! cmake --build --preset host-valgrind; then
        count valgrind 0 2
        return
    fi
    for suite in unit_tests contract_tests; do
        log=build/valgrind/$suite.valgrind.log
        ran=""
        if valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
            --suppressions=tests/fuzz/valgrind.supp "build/valgrind/tests/$suite" --gtest_brief=1 \
            >"$log" 2>&1; then
            ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log")
        fi
        if [ -n "$ran" ] && [ "$ran" -gt 0 ]; then
            echo "$suite: $ran tests, no Memcheck error, no leak"
            passed=$((passed + 1))
            tests=$((tests + ran))
        else
            tail -n 60 "$log" >&2
            echo "$suite: FAILED (see $log)" >&2
            failed=$((failed + 1))
        fi
    done
    local outcome="no error, no leak"
    [ "$failed" -eq 0 ] || outcome="FAILED: see build/valgrind/*.valgrind.log"
    qf_reliability_line valgrind-native-suite "valgrind: native suite" "$tests" "$outcome"
    count valgrind "$passed" "$failed"
}

# The Windows build: the product and its tests, built once (the
# reproducibility check compares one clean build with it), and the Windows
# Installer packages that the package's test installs (wixl runs here only).
windows_build() {
    if cmake --preset windows-tests >/dev/null && cmake --build --preset windows-tests &&
        cmake --build --preset windows-tests --target msi_test_packages; then
        echo ok >"$run/windows-build.ok"
    else
        count windows-build 0 1
    fi
}

# The benchmark's programs (bench/), compiled only, against the Windows build's
# libraries: scripts/bench.sh is not part of the run, so without this a change
# to the product's headers could break the benchmark unseen. Its NSIS peer is
# left out: only a run of the benchmark needs it, and makensis with it.
bench_build() {
    if [ ! -f "$run/windows-build.ok" ]; then
        echo "the Windows build failed: the benchmark's programs were not built" >&2
        count bench-build 0 1
        return
    fi
    if cmake -S bench -B build/bench-compile -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
        -DQF_BENCH_PRODUCT_BUILD="$PWD/build/windows-tests" -DQF_BENCH_NSIS_PEER=OFF >/dev/null &&
        cmake --build build/bench-compile -j2; then
        echo "the benchmark's programs built"
        echo ok >"$run/bench-build.ok"
    else
        echo "the benchmark's programs (bench/) do not build: see $run/bench-build.log" >&2
        count bench-build 0 1
    fi
}

# The Wine tests: each prefix's tests take turns, the prefixes' suites and the
# checks of the executable run side by side.
windows_tests() {
    if [ ! -f "$run/windows-build.ok" ]; then
        echo "the Windows build failed: no Windows test ran (see $run/windows-build.log)" >&2
        count windows-tests 0 1
        return
    fi
    qf_windows_tests "$run"
}

if ! ./scripts/install-deps.sh; then
    echo "0 passed, 1 failed"
    exit 1
fi
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD 2>/dev/null || commit+=" with uncommitted changes"
echo "$commit" >build/reliability/commit

started=$(date +%s)
# Where the Wine tests run; an emulated machine's image is made from now on,
# beside everything else.
qf_wine_tests_place
qf_wine_vm_image_start "$run"
# The Windows side in the background: the build, then the Wine tests, which
# mostly wait on Wine and the display while the native layers use the CPU.
(
    layer "Windows build" windows_build >"$run/windows-build.log" 2>&1
    layer "benchmark programs build (bench/, compile only)" bench_build >"$run/bench-build.log" 2>&1
    layer "Windows tests under Wine (windows-tests preset)" windows_tests >"$run/windows-tests.log" 2>&1
) &
windows_pid=$!
echo "=== the Windows build and then the Wine tests run in the background (logs: $run/windows-*.log)"
if [ ${#selected[@]} -gt 0 ]; then
    echo "=== the selection: ${selected[*]} (no fuzz gate, no Valgrind, no checks of the executable)"
    layer "native cases of the selection's area (host preset, sanitizers)" native_area
else
    layer "native build and tests (host preset, sanitizers)" native
    layer "fuzz gate (fuzz preset: libFuzzer, sanitizers)" fuzz_gate
    layer "Valgrind memcheck of the native suites (host-valgrind preset)" valgrind_suites
fi
echo "=== waiting for the Windows build and tests"
wait "$windows_pid"
tail -n 3 "$run/windows-build.log"
if [ -f "$run/bench-build.ok" ]; then
    tail -n 1 "$run/bench-build.log"
else
    # The compiler's first complaints, then the verdict line.
    grep -m 10 -E 'error|Error' "$run/bench-build.log"
    tail -n 1 "$run/bench-build.log"
fi
cat "$run/windows-tests.log"

# A selection's families would make a table of a few rows.
[ ${#selected[@]} -gt 0 ] || ./scripts/reliability-table.sh --write

passed=0
failed=0
skipped=0
echo
echo "=== times and cases"
while IFS='|' read -r name seconds; do
    short=${name%% (*}
    printf '%-40s %4ss\n' "$short" "$seconds"
done <"$run/times"
for file in native fuzz valgrind windows-build bench-build windows-tests; do
    [ -f "$run/$file.count" ] || continue
    read -r p f s <"$run/$file.count"
    printf '%-40s %s passed, %s failed%s\n' "$file" "$p" "$f" "${s:+, $s skipped}"
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + ${s:-0}))
done
layers=(native fuzz valgrind windows-tests)
[ ${#selected[@]} -eq 0 ] || layers=(native windows-tests)
for file in "${layers[@]}"; do
    # A layer that left no count did not finish.
    [ -f "$run/$file.count" ] || { echo "$file: no result" >&2; failed=$((failed + 1)); }
done
printf '%-40s %4ss\n' "whole run" "$(($(date +%s) - started))"
if [ -d "$run/costs" ]; then
    echo
    python3 scripts/lib/cost_table.py "$run/costs" 10
fi
if [ -f "$run/wine-skipped" ]; then
    echo
    echo "The Wine tests did not run: $(cat "$run/wine-skipped")"
fi
[ ${#selected[@]} -eq 0 ] || echo "a selection: ${selected[*]}"
if [ "$skipped" -gt 0 ]; then
    echo "$passed passed, $failed failed, $skipped skipped"
else
    echo "$passed passed, $failed failed"
fi
[ "$failed" -eq 0 ]
