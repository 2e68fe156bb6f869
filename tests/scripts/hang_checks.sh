# expect_hang_scenario: runs hang_scenario.sh (SCENARIO_DIR, HANG_PROGRAM,
# ANSWER_PROGRAM and ANSWER in the environment, scripts/lib/bin first on
# PATH) and checks that each hang failed its own case within its limit of 2
# seconds (times QF_WINE_TIME_SCALE), named with what was still running, and
# that the case after them ran and passed. The scenario's output in
# SCENARIO_OUT.
expect_hang_scenario() {
    local started=$SECONDS status limit=$((2 * ${QF_WINE_TIME_SCALE:-1}))
    # Bounded itself, so that a limit that fails cannot hang the test.
    SCENARIO_OUT=$(timeout $((60 * ${QF_WINE_TIME_SCALE:-1})) bash "$QF_SOURCE_DIR/tests/scripts/hang_scenario.sh" 2>&1)
    status=$?
    local elapsed=$((SECONDS - started))
    qf_expect_eq "the scenario failed" 1 "$status"
    qf_expect_eq "its verdict" "1 passed, 2 failed" "$(tail -n 1 <<<"$SCENARIO_OUT")"
    qf_expect_contains "the first case, named, with what ran" \
        "FAIL [a program that never exits, then a check]: still running after $limit s, ended with the prefix's processes: wine $HANG_PROGRAM" \
        "$SCENARIO_OUT"
    qf_expect_contains "the second case, failed without a check, its limit scaled" \
        "FAIL [a program that never exits, no check after it]: still running after $limit s" "$SCENARIO_OUT"
    qf_expect_eq "the case after them passed" "" "$(grep -F 'FAIL [the case after them]' <<<"$SCENARIO_OUT")"
    # The margin covers the Wine starts around the hangs, each of which boots
    # the ended prefix's processes again: slow on a loaded, emulated machine,
    # and still far below the hour the held program would run.
    qf_expect_eq "within the limits and a margin" yes "$([ "$elapsed" -le $((30 * ${QF_WINE_TIME_SCALE:-1})) ] && echo yes)"
}
