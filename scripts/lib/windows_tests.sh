# The test run's layer of Windows tests: the checks of the built executable,
# which need no Wine, and the tests that run under Wine (labelled "wine" in
# tests/CMakeLists.txt). Source it, with scripts/lib/machine.sh and
# scripts/lib/wine_vm.sh.
#
# Where the Wine tests run: on this machine where its kernel runs 32-bit
# programs; in an emulated Debian machine (wine_vm.sh) where the kernel runs
# none, or where QF_WINE_VM=1 asks for it. QF_WINE_VM=0 refuses the emulated
# machine. Where they do not run they are counted as skipped, with the
# reason, or as failed with QF_REQUIRE_WINE=1 (a release, or any machine that
# must check everything).

# qf_wine_tests_place: where the Wine tests run, in QF_WINE_PLACE: "here",
# "vm" (the emulated machine) or "none" (then QF_WINE_NONE_REASON says why).
qf_wine_tests_place() {
    QF_WINE_PLACE=here QF_WINE_NONE_REASON=""
    qf_machine_runs_wine && [ "${QF_WINE_VM:-}" != 1 ] && return 0
    local reason=$QF_NO_WINE_REASON
    QF_WINE_PLACE=none
    if [ "${QF_WINE_VM:-}" = 0 ]; then
        QF_WINE_NONE_REASON="$reason QF_WINE_VM=0 refuses the emulated machine that would run them."
    elif [ "${QF_WINE_VM:-}" != 1 ] && [ "$QF_NO_WINE_KERNEL" != 1 ]; then
        # Wine is missing or broken here: that is for its installation to
        # mend, not for a machine that would hide it.
        QF_WINE_NONE_REASON="$reason QF_WINE_VM=1 runs them in an emulated machine instead."
    else
        QF_WINE_PLACE=vm
    fi
}

# qf_wine_vm_image_start RUN_DIR: where the Wine tests run in the emulated
# machine, starts making its image at once, in the background, beside the
# Windows build (on a clean clone it takes minutes, mostly downloads);
# qf_windows_tests waits for it. Call qf_wine_tests_place first.
qf_wine_vm_image_start() {
    local run=$1
    [ "$QF_WINE_PLACE" = vm ] || return 0
    rm -f "$run/wine-vm-image.status"
    (
        status=0
        qf_vm_image >"$run/wine-vm-image.log" 2>&1 || status=$?
        echo "$status" >"$run/wine-vm-image.status"
    ) &
}

# _qf_wine_vm_image_wait RUN_DIR: the image's making, as started above (or
# made now, where nobody started it); its output, and whether it worked.
_qf_wine_vm_image_wait() {
    local run=$1 status
    if [ ! -f "$run/wine-vm-image.log" ]; then
        qf_vm_image
        return
    fi
    until [ -f "$run/wine-vm-image.status" ]; do sleep 2; done
    cat "$run/wine-vm-image.log"
    read -r status <"$run/wine-vm-image.status"
    [ "$status" = 0 ]
}

# qf_windows_tests RUN_DIR: runs the windows-tests preset's tests and leaves
# "PASSED FAILED [SKIPPED]" in RUN_DIR/windows-tests.count; the reason the
# Wine tests did not run, if they did not, in RUN_DIR/wine-skipped. With
# QF_WINE_SELECTION (a CTest name pattern) only the Wine tests it names, with
# the sessions they need, and none of the checks of the executable.
qf_windows_tests() {
    local run=$1 junit
    junit="$(cd "$run" && pwd)/windows-tests"
    local ctest_options=(--preset windows-tests --test-output-size-passed 4000000
        --test-output-size-failed 4000000 -j5)
    [ -n "${QF_WINE_PLACE:-}" ] || qf_wine_tests_place
    if [ -n "${QF_WINE_SELECTION:-}" ]; then
        _qf_selected_wine_tests "$run" "$junit" "${ctest_options[@]}" -L wine -R "$QF_WINE_SELECTION"
        return
    fi
    if [ "$QF_WINE_PLACE" = here ]; then
        ctest "${ctest_options[@]}" --output-junit "$junit.xml"
        python3 scripts/lib/count_cases.py "$junit.xml" >"$run/windows-tests.count"
        return
    fi
    if [ "$QF_WINE_PLACE" = none ]; then
        ctest "${ctest_options[@]}" --output-junit "$junit.xml" -LE wine
        qf_wine_tests_skipped "$run" "$junit.xml" "$QF_WINE_NONE_REASON"
        return
    fi
    # The checks of the executable need no Wine: they run here, beside the
    # emulated machine, instead of before it.
    ctest "${ctest_options[@]}" --output-junit "$junit.xml" -LE wine >"$run/windows-checks.log" 2>&1 &
    local checks=$!
    if ! _qf_wine_vm_image_wait "$run"; then
        wait "$checks"
        cat "$run/windows-checks.log"
        qf_wine_tests_skipped "$run" "$junit.xml" \
            "The emulated machine that would run them could not be made (see above).${QF_NO_WINE_REASON:+ $QF_NO_WINE_REASON}"
        return
    fi
    echo "=== the Wine tests in an emulated Debian machine: ${QF_NO_WINE_REASON:-QF_WINE_VM=1 asks for it}"
    _qf_wine_vm_ctest "$run" "${ctest_options[@]}" --output-junit "$junit-wine.xml" -L wine
    wait "$checks"
    echo "=== the checks of the executable, beside the emulated machine"
    cat "$run/windows-checks.log"
    python3 scripts/lib/count_cases.py "$junit.xml" "$junit-wine.xml" >"$run/windows-tests.count"
}

# _qf_selected_wine_tests RUN_DIR JUNIT CTEST_OPTIONS...: the selected Wine
# tests alone, where the Wine tests run.
_qf_selected_wine_tests() {
    local run=$1 junit=$2
    shift 2
    case "$QF_WINE_PLACE" in
        here) ctest "$@" --output-junit "$junit-wine.xml" ;;
        vm)
            _qf_wine_vm_image_wait "$run" || {
                qf_wine_tests_skipped "$run" "" "The emulated machine that would run them could not be made (see above)."
                return
            }
            _qf_wine_vm_ctest "$run" "$@" --output-junit "$junit-wine.xml"
            ;;
        *)
            qf_wine_tests_skipped "$run" "" "$QF_WINE_NONE_REASON"
            return
            ;;
    esac
    python3 scripts/lib/count_cases.py "$junit-wine.xml" >"$run/windows-tests.count"
}

# _qf_wine_vm_ctest RUN_DIR CTEST_OPTIONS...: ctest in the emulated machine.
_qf_wine_vm_ctest() {
    local run=$1
    shift
    # Wine there starts programs several times slower: every time limit grows
    # with it. The machine's own limit, 78 minutes, ends a run that hangs
    # while a CI run of 90 minutes, the Windows build and the image's making
    # (about 10 minutes together) before it, can still report it. The
    # prefixes live on the machine's own disk, where Wine makes and uses them
    # several times faster than through the shared folder.
    (
        export QF_WINE_TIME_SCALE=${QF_WINE_TIME_SCALE:-5} QF_VM_LOCAL=build/windows-tests/wine
        export QF_VM_CPU_TABLE="$run/guest-cpu"
        qf_vm_run "$PWD" "${QF_WINE_VM_LIMIT:-4700}" "$(printf '%q ' ctest "$@")"
    )
}

# qf_wine_tests_skipped RUN_DIR JUNIT REASON: the count of the tests that ran
# (JUNIT; none where it is "") and of the Wine tests (those selected), which
# did not.
qf_wine_tests_skipped() {
    local run=$1 junit=$2 reason=$3 passed=0 failed=0 skipped
    skipped=$(ctest --preset windows-tests -N -L wine ${QF_WINE_SELECTION:+-R "$QF_WINE_SELECTION"} |
        sed -n 's/^Total Tests: //p')
    echo "the Wine tests do not run here (${skipped:-?} test programs and scripts): $reason"
    echo "$reason" >"$run/wine-skipped"
    [ -z "$junit" ] || read -r passed failed <<<"$(python3 scripts/lib/count_cases.py "$junit")"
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
