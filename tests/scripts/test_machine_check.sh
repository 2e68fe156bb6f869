#!/usr/bin/env bash
# The test run's decision about the Wine tests, against stand-ins: a 32-bit
# loader that the kernel refuses as a kernel without IA-32 emulation refuses
# Wine's ("Exec format error"), one that answers, one that is missing; and a ctest
# that records how it was asked and reports one passing test, and a stand-in
# emulated machine. On a kernel that runs no 32-bit programs the Wine tests
# run in the emulated machine; where they cannot run at all, no Wine test may
# be started, the reason is kept, and the tests count as skipped (failed with
# QF_REQUIRE_WINE=1).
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
# The stand-in ctest: lists 31 Wine tests for -N; a run writes a JUnit file
# with one test: for the Wine tests (-L wine) a script that passed 5 cases,
# otherwise a check of the executable that passed 3.
cat >"$work/bin/ctest" <<'STANDIN'
#!/usr/bin/env bash
echo "$*" >>"$CTEST_LOG"
if [[ " $* " == *" -N "* ]]; then
    echo "Total Tests: 31"
    exit 0
fi
name=build_test_executable verdict="3 passed, 0 failed"
[[ " $* " == *" -L wine "* ]] && name=e2e_test_window_win32 verdict="5 passed, 0 failed"
while [ $# -gt 0 ]; do
    [ "$1" = --output-junit ] && junit=$2
    shift
done
printf '<testsuite><testcase name="%s" status="run"><system-out>%s</system-out></testcase></testsuite>\n' \
    "$name" "$verdict" >"$junit"
STANDIN
# The stand-in emulated machine (STANDIN_VM): "runs" runs the command here,
# "broken" comes up but its command never reports, "unmade" cannot be made.
cat >"$work/vm.sh" <<'STANDIN'
qf_vm_image() {
    sleep 1
    echo "the image took a while" >&2
    echo "vm image" >>"$CTEST_LOG.vm"
    [ "$STANDIN_VM" != unmade ] || { echo "qf_vm_image: debootstrap failed" >&2; return 1; }
}
qf_vm_run() {
    echo "vm run ${QF_WINE_TIME_SCALE:-unscaled}" >>"$CTEST_LOG.vm"
    [ "$STANDIN_VM" = runs ] || { echo "qf_vm_run: the guest did not come up" >&2; return 125; }
    bash -c "$3"
}
STANDIN
chmod +x "$work/no-ia32-loader" "$work/loader" "$work/bin/ctest"
export CTEST_LOG="$work/ctest.log"

# layer LOADER [VARIABLE=VALUE...]: the Windows tests layer with this loader;
# its output in LAYER_OUT, the count it left in LAYER_COUNT, the ctest runs
# (not listings) it asked for in CTEST_RUNS, its uses of the emulated machine
# in VM_USES.
layer() {
    local loader=$1
    shift
    rm -f "$work/run/"* "$CTEST_LOG" "$CTEST_LOG.vm"
    # The case's own variables only: not those of the run that tests it.
    LAYER_OUT=$(cd "$QF_SOURCE_DIR" && env -u QF_WINE_VM -u QF_REQUIRE_WINE -u QF_WINE_TIME_SCALE \
        PATH="$work/bin:$PATH" QF_WINE_LOADER="$loader" STANDIN_VM=runs "$@" \
        bash -c 'source scripts/lib/machine.sh; source scripts/lib/wine_vm.sh; source "$1"
                 source scripts/lib/windows_tests.sh
                 if [ "${EARLY_IMAGE:-0}" = 1 ]; then qf_wine_tests_place; qf_wine_vm_image_start "$0"; fi
                 qf_windows_tests "$0"' \
        "$work/run" "$work/vm.sh" 2>&1)
    LAYER_COUNT=$(cat "$work/run/windows-tests.count" 2>/dev/null)
    # Sorted: the checks of the executable run beside the emulated machine.
    CTEST_RUNS=$(grep -v -e ' -N ' -e ' -N$' "$CTEST_LOG" 2>/dev/null |
        sed -e 's/.* -LE wine$/-LE wine/' -e 's/.* -L wine$/-L wine/' -e 's/^--preset .*/every test/' |
        LC_ALL=C sort | tr '\n' ' ')
    VM_USES=$(cat "$CTEST_LOG.vm" 2>/dev/null | tr '\n' ',')
}
reason() { cat "$work/run/wine-skipped" 2>/dev/null; }
kernel_reason="This kernel runs no 32-bit programs"
what_to_do="Boot this machine with ia32_emulation=on, or use a machine whose kernel has IA-32 emulation."

qf_case "a kernel without 32-bit programs: the Wine tests in the emulated machine, their limits scaled"
layer "$work/no-ia32-loader"
qf_expect_eq "count: both runs' cases" "8 0" "$LAYER_COUNT"
qf_expect_eq "runs: the checks here, the Wine tests there" "-L wine -LE wine " "$CTEST_RUNS"
qf_expect_eq "the machine made, then run with the scale" "vm image,vm run 5," "$VM_USES"
qf_expect_contains "says where and why" "the Wine tests in an emulated Debian machine: $kernel_reason" "$LAYER_OUT"
qf_expect_eq "nothing skipped" "" "$(reason)"

qf_case "the image made from the run's start, beside the build: the layer waits for it"
layer "$work/no-ia32-loader" EARLY_IMAGE=1
qf_expect_eq "count: both runs' cases" "8 0" "$LAYER_COUNT"
qf_expect_eq "the machine made once, then run" "vm image,vm run 5," "$VM_USES"
qf_expect_contains "the making's output shown" "the image took a while" "$LAYER_OUT"

qf_case "the same with QF_WINE_VM=1"
layer "$work/no-ia32-loader" QF_WINE_VM=1
qf_expect_eq "count: both runs' cases" "8 0" "$LAYER_COUNT"
qf_expect_eq "the machine made, then run with the scale" "vm image,vm run 5," "$VM_USES"

qf_case "a kernel without 32-bit programs and QF_WINE_VM=0: the Wine tests skipped with the reason, none started"
layer "$work/no-ia32-loader" QF_WINE_VM=0
qf_expect_eq "count: passed, failed, skipped" "3 0 31" "$LAYER_COUNT"
qf_expect_eq "runs: only the checks without Wine" "-LE wine " "$CTEST_RUNS"
qf_expect_eq "no emulated machine" "" "$VM_USES"
qf_expect_contains "the reason kept for the verdict" "$kernel_reason" "$(reason)"
qf_expect_contains "what to do" "$what_to_do" "$(reason)"
qf_expect_contains "and why not in the emulated machine" "QF_WINE_VM=0 refuses the emulated machine" "$(reason)"
qf_expect_contains "said in the layer's log" "the Wine tests do not run here (31 test programs and scripts)" "$LAYER_OUT"

qf_case "the same with QF_REQUIRE_WINE=1: the Wine tests count as failed"
layer "$work/no-ia32-loader" QF_WINE_VM=0 QF_REQUIRE_WINE=1
qf_expect_eq "count: passed, failed" "3 31" "$LAYER_COUNT"
qf_expect_eq "runs: only the checks without Wine" "-LE wine " "$CTEST_RUNS"
qf_expect_contains "says why it fails" "QF_REQUIRE_WINE=1" "$LAYER_OUT"

qf_case "an emulated machine that cannot be made: skipped, with both reasons"
layer "$work/no-ia32-loader" STANDIN_VM=unmade
qf_expect_eq "count: passed, failed, skipped" "3 0 31" "$LAYER_COUNT"
qf_expect_eq "runs: only the checks without Wine" "-LE wine " "$CTEST_RUNS"
qf_expect_contains "why not in the emulated machine" "could not be made" "$(reason)"
qf_expect_contains "why not here" "$kernel_reason" "$(reason)"
qf_expect_contains "the making's own line" "qf_vm_image: debootstrap failed" "$LAYER_OUT"

qf_case "an emulated machine that never reports: the Wine tests fail"
layer "$work/no-ia32-loader" STANDIN_VM=broken
qf_expect_eq "count: passed, failed (no report of the Wine tests)" "3 1" "$LAYER_COUNT"
qf_expect_contains "the reason" "qf_vm_run: the guest did not come up" "$LAYER_OUT"

qf_case "a loader that answers: every test runs here, none skipped"
layer "$work/loader" QF_REQUIRE_WINE=1
qf_expect_eq "count: passed, failed" "3 0" "$LAYER_COUNT"
qf_expect_eq "runs: one with every test" "every test " "$CTEST_RUNS"
qf_expect_eq "no emulated machine" "" "$VM_USES"
qf_expect_eq "no reason kept" "" "$(reason)"

qf_case "QF_WINE_VM=1 on a machine that runs Wine: the Wine tests in the emulated machine"
layer "$work/loader" QF_WINE_VM=1 QF_WINE_TIME_SCALE=3
qf_expect_eq "count: both runs' cases" "8 0" "$LAYER_COUNT"
qf_expect_eq "runs: the checks here, the Wine tests there" "-L wine -LE wine " "$CTEST_RUNS"
qf_expect_eq "the machine made, then run with the scale given" "vm image,vm run 3," "$VM_USES"

qf_case "no 32-bit loader at all: skipped, with a reason of its own, no emulated machine"
layer "$work/missing-loader"
qf_expect_eq "count: passed, failed, skipped" "3 0 31" "$LAYER_COUNT"
qf_expect_eq "no emulated machine" "" "$VM_USES"
qf_expect_contains "names the loader" "$work/missing-loader) does not answer" "$(reason)"
qf_expect_eq "not blamed on the kernel" "" "$(reason | grep -o "$kernel_reason")"

qf_case "QF_WINE_VM=0: the demo stops at once with the reason, before any Wine prefix"
started=$SECONDS
demo_out=$(cd "$QF_SOURCE_DIR" && QF_WINE_LOADER="$work/no-ia32-loader" QF_WINE_VM=0 ./scripts/demo.sh 2>&1)
demo_status=$?
qf_expect_eq "exit code" 1 "$demo_status"
qf_expect_contains "the reason" "$kernel_reason" "$demo_out"
qf_expect_contains "and why not in the emulated machine" "QF_WINE_VM=0 refuses" "$demo_out"
qf_expect_eq "nothing built" "" "$(grep -F '=== building' <<<"$demo_out")"
qf_expect_eq "within seconds" "yes" "$([ $((SECONDS - started)) -lt 60 ] && echo yes)"
