# The test run's layer of Windows tests: the checks of the built executable,
# which need no Wine, and the tests that run under Wine (labelled "wine" in
# tests/CMakeLists.txt). Source it, with scripts/lib/machine.sh.

# qf_windows_tests RUN_DIR: runs the windows-tests preset's tests and leaves
# "PASSED FAILED [SKIPPED]" in RUN_DIR/windows-tests.count. On a machine that
# cannot run Wine's 32-bit side, only the tests without Wine run, and the Wine
# tests are counted as skipped, their reason in RUN_DIR/wine-skipped; with
# QF_REQUIRE_WINE=1 (a release, or any machine that must check everything)
# they are counted as failed instead.
qf_windows_tests() {
    local run=$1 junit counted passed failed skipped
    junit="$(cd "$run" && pwd)/windows-tests.xml"
    local ctest_options=(--preset windows-tests --output-junit "$junit"
        --test-output-size-passed 4000000 --test-output-size-failed 4000000 -j5)
    if qf_machine_runs_wine; then
        ctest "${ctest_options[@]}"
        python3 scripts/lib/count_cases.py "$junit" >"$run/windows-tests.count"
        return
    fi
    skipped=$(ctest --preset windows-tests -N -L wine | sed -n 's/^Total Tests: //p')
    echo "the Wine tests do not run here (${skipped:-?} test programs and scripts): $QF_NO_WINE_REASON"
    echo "$QF_NO_WINE_REASON" >"$run/wine-skipped"
    ctest "${ctest_options[@]}" -LE wine
    counted=$(python3 scripts/lib/count_cases.py "$junit")
    read -r passed failed <<<"$counted"
    if [ -z "$skipped" ] || [ "$skipped" -eq 0 ]; then
        # No Wine test listed is a broken build tree, not a skip.
        echo "$passed $((failed + 1))"
    elif [ "${QF_REQUIRE_WINE:-0}" = 1 ]; then
        echo "QF_REQUIRE_WINE=1: the Wine tests must run, and count as failed" >&2
        echo "$passed $((failed + skipped))"
    else
        echo "$passed $failed $skipped"
    fi >"$run/windows-tests.count"
}
