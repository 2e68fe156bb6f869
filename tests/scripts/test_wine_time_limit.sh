#!/usr/bin/env bash
# Every Wine program the tests start has a time limit (scripts/lib/bin/wine).
# Against a stand-in Wine whose programs never exit, answer, or are killed:
# a script of cases in which one program hangs fails that case within its
# limit, naming the case and the program, ends the prefix's processes, and
# goes on with the next case; a program that the case ends itself, or that
# the prefix's end kills, is no time-out.
set -uo pipefail
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"

work="$QF_BUILD_DIR/scripts-test/wine-time-limit"
rm -rf "$work"
mkdir -p "$work/standin"
trap 'status=$?; pkill -f "sleep 98765" 2>/dev/null; rm -rf "$work"; qf_cases_finish $status' EXIT

cat >"$work/standin/wine" <<'STANDIN'
#!/bin/sh
case "$1" in
    never-exits) exec sleep 98765 ;;
    answer) echo answered ;;
    killed) kill -9 $$ ;;
esac
STANDIN
cat >"$work/standin/wineserver" <<'STANDIN'
#!/bin/sh
echo "wineserver $*" >>"$WINESERVER_LOG"
STANDIN
chmod +x "$work/standin/wine" "$work/standin/wineserver"

# The scenario: a script of three cases as an end-to-end script writes them.
cat >"$work/scenario.sh" <<'SCENARIO'
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"
QF_WINE_TIMEOUTS="$SCENARIO_DIR/timeouts"
: >"$QF_WINE_TIMEOUTS"
trap 'qf_cases_finish $?' EXIT
qf_case "a program that never exits, then a check"
QF_WINE_LIMIT=1 QF_WINE_TIME_SCALE=2 wine never-exits
qf_expect_eq "a check that would pass" same same
qf_case "a program that never exits, no check after it"
QF_WINE_LIMIT=1 wine never-exits
qf_case "the case after them"
qf_expect_eq "its program answers" answered "$(wine answer)"
SCENARIO

export WINESERVER_LOG="$work/wineserver.log" SCENARIO_DIR="$work"
limited_path="$QF_SOURCE_DIR/scripts/lib/bin:$work/standin:$PATH"

qf_case "a hang fails its case within the limit, with its name, and the next case runs"
started=$SECONDS
# (Bounded itself, so that a limit that fails cannot hang this test.)
output=$(PATH=$limited_path timeout 60 bash "$work/scenario.sh" 2>&1)
status=$?
elapsed=$((SECONDS - started))
qf_expect_eq "the scenario failed" 1 "$status"
qf_expect_eq "its verdict" "1 passed, 2 failed" "$(tail -n 1 <<<"$output")"
qf_expect_contains "the first case, named, with what ran and its scaled limit" \
    "FAIL [a program that never exits, then a check]: still running after 2 s, ended with the prefix's processes: wine never-exits" \
    "$output"
qf_expect_contains "the second case, failed without a check" \
    "FAIL [a program that never exits, no check after it]: still running after 1 s" "$output"
qf_expect_eq "the case after them passed" "" "$(grep -F 'FAIL [the case after them]' <<<"$output")"
qf_expect_eq "the prefix's processes ended at each hang" "wineserver -k
wineserver -k" "$(cat "$WINESERVER_LOG" 2>/dev/null)"
qf_expect_eq "within the limits and a margin" yes "$([ "$elapsed" -le 15 ] && echo yes)"
qf_expect_eq "the hung programs are gone" "" "$(pgrep -f 'sleep 98765')"

qf_case "a program the case ends itself, or that the prefix's end kills, is no time-out"
: >"$work/timeouts"
rm -f "$WINESERVER_LOG"
PATH=$limited_path QF_WINE_TIMEOUTS="$work/timeouts" QF_WINE_LIMIT=30 wine never-exits &
holder=$!
sleep 1
kill "$holder"
wait "$holder"
holder_status=$?
PATH=$limited_path QF_WINE_TIMEOUTS="$work/timeouts" wine killed
killed_status=$?
qf_expect_eq "the holder ended by the case" "143" "$holder_status"
qf_expect_eq "its program is gone with it" "" "$(pgrep -f 'sleep 98765')"
qf_expect_eq "the killed program's status" 137 "$killed_status"
qf_expect_eq "no time-out recorded" "" "$(cat "$work/timeouts")"
qf_expect_eq "the prefix left alone" "" "$(cat "$WINESERVER_LOG" 2>/dev/null)"
