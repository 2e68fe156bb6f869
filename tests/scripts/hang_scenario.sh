# A script of three cases, as a test script writes them, in which Wine
# programs hang: HANG_PROGRAM (its wine arguments, split at blanks) never
# ends on its own; ANSWER_PROGRAM prints ANSWER and ends. The tests of the
# time limit run it and read its output (hang_checks.sh).
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"
QF_WINE_TIMEOUTS="$SCENARIO_DIR/timeouts"
: >"$QF_WINE_TIMEOUTS"
trap 'qf_cases_finish $?' EXIT
# shellcheck disable=SC2086 # the programs' arguments are split at blanks
{
    qf_case "a program that never exits, then a check"
    QF_WINE_LIMIT=2 wine $HANG_PROGRAM
    qf_expect_eq "a check that would pass" same same
    qf_case "a program that never exits, no check after it"
    QF_WINE_LIMIT=1 QF_WINE_TIME_SCALE=$((2 * ${QF_WINE_TIME_SCALE:-1})) wine $HANG_PROGRAM
    qf_case "the case after them"
    qf_expect_eq "its program answers" "$ANSWER" "$(wine $ANSWER_PROGRAM | tr -d '\r')"
}
