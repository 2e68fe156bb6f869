#!/usr/bin/env bash
# Every Wine program the tests start has a time limit (scripts/lib/bin/wine).
# Against a stand-in Wine whose programs never exit, answer, or are killed:
# a script of cases in which one program hangs fails that case within its
# limit, naming the case and the program, ends the prefix's processes, and
# goes on with the next case; a program that the case ends itself, or that
# the prefix's end kills, is no time-out.
set -uo pipefail
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"
source "$QF_SOURCE_DIR/tests/scripts/hang_checks.sh"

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

export WINESERVER_LOG="$work/wineserver.log" SCENARIO_DIR="$work"
export HANG_PROGRAM=never-exits ANSWER_PROGRAM=answer ANSWER=answered
limited_path="$QF_SOURCE_DIR/scripts/lib/bin:$work/standin:$PATH"

qf_case "a hang fails its case within the limit, with its name, and the next case runs"
PATH=$limited_path expect_hang_scenario
qf_expect_eq "the prefix's processes ended at each hang" "wineserver -k
wineserver -k" "$(cat "$WINESERVER_LOG" 2>/dev/null)"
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
