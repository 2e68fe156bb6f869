# The cases and checks of a test script and its verdict, the unit that the
# test run adds up. Sourced by lib.sh for the end-to-end scripts, and by the
# tests of the project's own scripts, which need no Wine.

QF_PASSED=0
QF_FAILED=0
QF_CASE=""
QF_CASES_PASSED=0
QF_CASES_FAILED=0
QF_CASE_OPEN=0
QF_CASE_FAILED_AT=0 # QF_FAILED when the open case began
QF_PROBE_FAILURES=/dev/null # failed probe reads since the last check
# Wine programs ended at their time limit since the last check: one line
# each, written by scripts/lib/bin/wine. A script that starts Wine points it
# at a file of its own.
export QF_WINE_TIMEOUTS=/dev/null

qf_case() {
    qf_close_case
    QF_CASE=$1
    QF_CASE_OPEN=1
    QF_CASE_FAILED_AT=$QF_FAILED
    echo "--- $QF_CASE"
}

# qf_close_case: counts the open case; checks that failed outside any case
# (while starting) count as one failed case. A program the case started that
# had to be ended at its time limit fails it, checked or not.
qf_close_case() {
    qf_timeouts_fail
    if [ "$QF_CASE_OPEN" -eq 1 ] || [ "$QF_FAILED" -gt "$QF_CASE_FAILED_AT" ]; then
        if [ "$QF_FAILED" -gt "$QF_CASE_FAILED_AT" ]; then
            QF_CASES_FAILED=$((QF_CASES_FAILED + 1))
        else
            QF_CASES_PASSED=$((QF_CASES_PASSED + 1))
        fi
    fi
    QF_CASE_OPEN=0
    QF_CASE_FAILED_AT=$QF_FAILED
}

# qf_timeouts_fail: one failure, naming the open case and what was still
# running, for the programs ended at their time limit since the last look.
qf_timeouts_fail() {
    [ -s "$QF_WINE_TIMEOUTS" ] || return 0
    QF_FAILED=$((QF_FAILED + 1))
    echo "FAIL [${QF_CASE:-start}]: $(tr '\n' ';' <"$QF_WINE_TIMEOUTS")" >&2
    : >"$QF_WINE_TIMEOUTS"
}

# A check passes only when no probe read failed and no program had to be
# ended since the last check: a read that failed must not let an equal (or
# empty) expectation pass.
qf_pass() {
    if [ -s "$QF_WINE_TIMEOUTS" ]; then
        qf_timeouts_fail
        return
    fi
    if [ -s "$QF_PROBE_FAILURES" ]; then
        qf_fail "a probe read failed: $(tr '\n' ';' <"$QF_PROBE_FAILURES")"
        : >"$QF_PROBE_FAILURES"
        return
    fi
    QF_PASSED=$((QF_PASSED + 1))
}
qf_fail() {
    QF_FAILED=$((QF_FAILED + 1))
    echo "FAIL [$QF_CASE]: $*" >&2
}

# qf_expect_eq WHAT EXPECTED ACTUAL
qf_expect_eq() {
    if [ "$2" == "$3" ]; then qf_pass; else qf_fail "$1: expected [$2], got [$3]"; fi
}

# qf_expect_contains WHAT NEEDLE HAYSTACK
qf_expect_contains() {
    case "$3" in
        *"$2"*) qf_pass ;;
        *) qf_fail "$1: [$2] not found in [$3]" ;;
    esac
}

# qf_cases_finish STATUS: closes the last case and prints the verdict; a
# script that ended early (STATUS non-zero: a crash of the shell, a failed
# start) fails the case it was in. The last line counts the cases, "N passed,
# N failed"; the exit code is non-zero when anything failed.
qf_cases_finish() {
    local status=$1
    if [ "$status" -ne 0 ] && [ "$QF_FAILED" -eq "$QF_CASE_FAILED_AT" ]; then
        QF_CASE=${QF_CASE:-start}
        qf_fail "the script ended with status $status"
    fi
    qf_close_case
    echo "checks: $QF_PASSED passed, $QF_FAILED failed"
    echo "$QF_CASES_PASSED passed, $QF_CASES_FAILED failed"
    [ "$QF_FAILED" -eq 0 ] && [ "$status" -eq 0 ] || exit 1
}
