#!/usr/bin/env bash
# The test run's decision about the Wine tests, against stand-ins: a 32-bit
# loader that the kernel refuses as a kernel without IA-32 emulation refuses
# Wine's ("Exec format error"), one that answers, one that is missing; and a ctest
# that records how it was asked and reports one passing test. On a machine
# that cannot run Wine, no Wine test may be started, the reason is kept, and
# the tests count as skipped (failed with QF_REQUIRE_WINE=1).
set -uo pipefail
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"
source "$QF_SOURCE_DIR/scripts/lib/machine.sh"
source "$QF_SOURCE_DIR/scripts/lib/windows_tests.sh"

work="$QF_BUILD_DIR/scripts-test/machine-check"
rm -rf "$work"
mkdir -p "$work/bin" "$work/run"
trap 'status=$?; rm -rf "$work"; qf_cases_finish $status' EXIT

# A program that the kernel refuses as such a kernel refuses Wine's 32-bit
# loader: an ELF file for a machine that no kernel runs (e_machine 0x7777),
# so that exec fails with ENOEXEC, "Exec format error".
cp /bin/true "$work/no-ia32-loader"
printf '\x77\x77' | dd of="$work/no-ia32-loader" bs=1 seek=18 conv=notrunc status=none
cat >"$work/loader" <<'STANDIN'
#!/bin/sh
echo "wine-8.0 (Debian 8.0~repack-4)"
STANDIN
# The stand-in ctest: lists 31 Wine tests for -N, and for a run writes a
# JUnit file with one test whose script passed 3 cases.
cat >"$work/bin/ctest" <<'STANDIN'
#!/usr/bin/env bash
echo "$*" >>"$CTEST_LOG"
if [[ " $* " == *" -N "* ]]; then
    echo "Total Tests: 31"
    exit 0
fi
while [ $# -gt 0 ]; do
    [ "$1" = --output-junit ] && junit=$2
    shift
done
printf '<testsuite><testcase name="build_test_executable" status="run"><system-out>3 passed, 0 failed</system-out></testcase></testsuite>\n' >"$junit"
STANDIN
chmod +x "$work/no-ia32-loader" "$work/loader" "$work/bin/ctest"
export CTEST_LOG="$work/ctest.log"

# layer LOADER [VARIABLE=VALUE...]: the Windows tests layer with this loader;
# its output in LAYER_OUT, the count it left in LAYER_COUNT.
layer() {
    local loader=$1
    shift
    rm -f "$work/run/"* "$CTEST_LOG"
    LAYER_OUT=$(cd "$QF_SOURCE_DIR" && env PATH="$work/bin:$PATH" QF_WINE_LOADER="$loader" "$@" \
        bash -c 'source scripts/lib/machine.sh; source scripts/lib/windows_tests.sh; qf_windows_tests "$0"' \
        "$work/run" 2>&1)
    LAYER_COUNT=$(cat "$work/run/windows-tests.count" 2>/dev/null)
}
# expect_one_run WINE_LEFT_OUT: ctest was asked for one run (its listing
# aside), and that run left out the Wine tests (1) or not (0).
expect_one_run() {
    local runs
    runs=$(grep -v -e ' -N ' -e ' -N$' "$CTEST_LOG" 2>/dev/null)
    qf_expect_eq "ctest runs, and of them without the Wine tests" "1 $1" \
        "$(grep -c . <<<"$runs") $(grep -c -- '-LE wine$' <<<"$runs")"
}
kernel_reason="This kernel runs no 32-bit programs"

qf_case "a kernel without 32-bit programs: the Wine tests skipped with the reason, none started"
layer "$work/no-ia32-loader" QF_REQUIRE_WINE=0
qf_expect_eq "count: passed, failed, skipped" "3 0 31" "$LAYER_COUNT"
expect_one_run 1
qf_expect_contains "the reason kept for the verdict" "$kernel_reason" "$(cat "$work/run/wine-skipped" 2>/dev/null)"
qf_expect_contains "what to do" "Boot this machine with ia32_emulation=on, or use a machine whose kernel has IA-32 emulation." \
    "$(cat "$work/run/wine-skipped" 2>/dev/null)"
qf_expect_contains "said in the layer's log" "the Wine tests do not run here (31 test programs and scripts)" "$LAYER_OUT"

qf_case "the same with QF_REQUIRE_WINE=1: the Wine tests count as failed"
layer "$work/no-ia32-loader" QF_REQUIRE_WINE=1
qf_expect_eq "count: passed, failed" "3 31" "$LAYER_COUNT"
expect_one_run 1
qf_expect_contains "says why it fails" "QF_REQUIRE_WINE=1" "$LAYER_OUT"

qf_case "a loader that answers: every test runs, none skipped"
layer "$work/loader" QF_REQUIRE_WINE=1
qf_expect_eq "count: passed, failed" "3 0" "$LAYER_COUNT"
expect_one_run 0
qf_expect_eq "no reason kept" "none" "$([ -e "$work/run/wine-skipped" ] && echo kept || echo none)"

qf_case "no 32-bit loader at all: skipped, with a reason of its own"
layer "$work/missing-loader"
qf_expect_eq "count: passed, failed, skipped" "3 0 31" "$LAYER_COUNT"
reason=$(cat "$work/run/wine-skipped" 2>/dev/null)
qf_expect_contains "names the loader" "$work/missing-loader) does not answer" "$reason"
qf_expect_eq "not blamed on the kernel" "" "$(grep -o "$kernel_reason" <<<"$reason")"

qf_case "the demo stops at once with the reason, before any Wine prefix"
started=$SECONDS
demo_out=$(cd "$QF_SOURCE_DIR" && QF_WINE_LOADER="$work/no-ia32-loader" ./scripts/demo.sh 2>&1)
demo_status=$?
qf_expect_eq "exit code" 1 "$demo_status"
qf_expect_contains "the reason" "$kernel_reason" "$demo_out"
qf_expect_eq "nothing built" "" "$(grep -F '=== building' <<<"$demo_out")"
qf_expect_eq "within seconds" "yes" "$([ $((SECONDS - started)) -lt 60 ] && echo yes)"
