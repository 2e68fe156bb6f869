#!/usr/bin/env bash
# The Wine session that the end-to-end scripts of one prefix share
# (tests/e2e/lib.sh, tests/e2e/wine_session.sh), against a stand-in Wine
# whose probe serves questions as the real one does: the session starts once
# and every script joins it, asks its questions of the session's probe and
# leaves it running; what a script left running is ended, and said; a probe
# that was ended (a hung program takes the prefix's processes with it) is
# started again by the next script, for the scripts after it too; the
# session's end leaves no process of the prefix; each script leaves its cost.
set -uo pipefail
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"

work="$QF_BUILD_DIR/scripts-test/wine-session"
rm -rf "$work"
mkdir -p "$work/standin" "$work/build/wine"
# Every process of the stand-in prefixes, whatever happened to the cases.
end_all() {
    local environ
    for environ in $(grep -l -z -F "WINEPREFIX=$work/" /proc/[0-9]*/environ 2>/dev/null); do
        environ=${environ#/proc/}
        kill -KILL "${environ%/environ}" 2>/dev/null
    done
}
trap 'status=$?; end_all; rm -rf "$work"; qf_cases_finish $status' EXIT

# The stand-in Wine: wineboot makes a prefix; the probe answers reg-set and
# reg-delete, and serves them from a folder as serve.cpp does (the request,
# then the status and the answer, then "answered" on its output); "left"
# stays running, as a program a script forgot would.
cat >"$work/standin/wine" <<'STANDIN'
#!/usr/bin/env bash
# What it starts carries its mark, for the stand-in wineserver.
[ "${STANDIN_WINE:-}" = 1 ] || STANDIN_WINE=1 exec "$0" "$@"
unix() { local p=${1#C:}; printf '%s/drive_c%s' "$WINEPREFIX" "${p//\\//}"; }
answer() {
    case "$1" in
        reg-set) echo set ;;
        reg-delete) echo "deleted 0, absent $(($# - 1))" ;;
        *) echo "unknown $1"; return 2 ;;
    esac
}
case "$1" in
    wineboot)
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" "$WINEPREFIX/dosdevices"
        touch "$WINEPREFIX/system.reg" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
        ;;
    reg) ;;
    left) exec sleep 600 ;;
    # As Wine's desktop: started for a script's program, it keeps that
    # program's output and outlives it, in a session of its own.
    desktop)
        mkfifo "$WINEPREFIX/desktop.fifo"
        setsid "$(dirname "$0")/explorer.exe" &
        ;;
    *qf-probe.exe)
        shift
        [ "$1" = serve ] || { answer "$@"; exit; }
        folder=$(unix "$2")
        echo serving
        while sleep 0.05; do
            [ -f "$folder/request" ] || continue
            mapfile -t request <"$folder/request"
            rm -f "$folder/request"
            status=0
            answer "${request[@]:1}" >"$folder/answer.tmp" || status=$?
            echo "$status" >"$folder/status"
            mv "$folder/answer.tmp" "$folder/answer"
            echo answered
        done
        ;;
esac
STANDIN
cat >"$work/standin/wineserver" <<'STANDIN'
#!/usr/bin/env bash
# -k ends every program of the prefix, as the real one does: the processes
# that the stand-in Wine started (they carry its mark), not the display.
[ "$1" = -k ] || exit 0
for environ in $(grep -l -z -x -F "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    grep -q -z -x STANDIN_WINE=1 "$environ" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
done
exit 0
STANDIN
# Named as Wine's desktop process (a script's name is its process's), and
# waiting without a process of its own, which would be ended as one the
# script left running.
cat >"$work/standin/explorer.exe" <<'STANDIN'
#!/bin/bash
read -r -t 45 _ <>"$WINEPREFIX/desktop.fifo"
echo expired >"$WINEPREFIX/desktop-expired"
STANDIN
chmod +x "$work/standin/wine" "$work/standin/wineserver" "$work/standin/explorer.exe"
printf 'setup\n' >"$work/setup.exe"
printf 'probe\n' >"$work/probe.exe"

export QF_BUILD_DIR="$work/build" QF_WINE_ARCH=win32 QF_WINE_PREFIX=e2e-test QF_TEST_RUN="$work/run"
export QF_EXE="$work/setup.exe" QF_PROBE="$work/probe.exe" PATH="$work/standin:$PATH"
home="$work/build/wine/e2e-test"

# session STEP: wine_session.sh STEP; its output in OUT.
session() { OUT=$(bash "$QF_SOURCE_DIR/tests/e2e/wine_session.sh" "$1" 2>&1); }
# script NAME BODY: an end-to-end script named NAME whose cases are BODY;
# its output in OUT, its status in STATUS.
script() {
    printf 'source "$QF_SOURCE_DIR/tests/e2e/lib.sh"\nqf_e2e_start\n%s\n' "$2" >"$work/$1.sh"
    STATUS=0
    OUT=$(bash "$work/$1.sh" 2>&1) || STATUS=$?
}
serve_pid() { sed -n 's/^serve=//p' "$home/home/session" 2>/dev/null; }
running() { kill -0 "$1" 2>/dev/null && echo running || echo gone; }
# The prefix's processes other than its display.
prefix_programs() {
    local environ
    for environ in $(grep -l -z -x -F "WINEPREFIX=$home/prefix" /proc/[0-9]*/environ 2>/dev/null); do
        environ=${environ#/proc/}
        grep -q -x Xvfb "/proc/${environ%/environ}/comm" 2>/dev/null || echo "${environ%/environ}"
    done
}

qf_case "the session starts once: a display and a serving probe, written down"
session start
qf_expect_contains "its verdict" "1 passed, 0 failed" "$OUT"
qf_expect_eq "written down" "display xvfb serve" "$(cut -d= -f1 "$home/home/session" 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"
first_probe=$(serve_pid)
qf_expect_eq "its probe" running "$(running "${first_probe:-0}")"

qf_case "a script joins it, asks the session's probe, and leaves it running"
script test_joins 'qf_case "asks"
qf_expect_eq "the answer" set "$(qf_probe reg-set "HKCU\\Software\\Test|Value" text)"
qf_expect_eq "the probe it asked" "$QF_SESSION_SERVE" "$QF_PROBE_SERVE_PID"
qf_expect_eq "the display" "$QF_SESSION_DISPLAY" "$DISPLAY"'
qf_expect_eq "status" 0 "$STATUS"
qf_expect_contains "its verdict" "1 passed, 0 failed" "$OUT"
qf_expect_eq "the session's probe" running "$(running "${first_probe:-0}")"
qf_expect_eq "its cost" "joins-win32" "$(cut -d'|' -f1 "$work/run/costs/joins-win32.cost" 2>/dev/null)"
qf_expect_eq "no Wine start of its own" 0 "$(cut -d'|' -f6 "$work/run/costs/joins-win32.cost" 2>/dev/null)"

qf_case "a program a script left running is ended, and said"
script test_leaves 'wine left &
qf_case "leaves a program"
qf_expect_eq "it runs" yes "$(sleep 1; kill -0 $! && echo yes)"
echo $! >"$QF_TEST_HOME/left.pid"'
left=$(cat "$home/left.pid" 2>/dev/null)
qf_expect_eq "status" 0 "$STATUS"
qf_expect_contains "said" "ended what the script left running: bash timeout sleep" "$OUT"
qf_expect_eq "the program" gone "$(running "${left:-0}")"
qf_expect_eq "the session's probe" running "$(running "${first_probe:-0}")"

qf_case "a probe ended with the prefix's processes is started again, for the scripts after"
WINEPREFIX="$home/prefix" wineserver -k
script test_restarts 'qf_case "asks"
qf_expect_eq "the answer" set "$(qf_probe reg-set "HKCU\\Software\\Test|Value" text)"'
second_probe=$(serve_pid)
qf_expect_eq "status" 0 "$STATUS"
qf_expect_eq "a new probe written down" yes "$([ -n "$second_probe" ] && [ "$second_probe" != "$first_probe" ] && echo yes)"
qf_expect_eq "it runs on" running "$(running "${second_probe:-0}")"
script test_after 'qf_case "asks"
qf_expect_eq "the probe it asked" "'"$second_probe"'" "$QF_PROBE_SERVE_PID"'
qf_expect_contains "the script after it uses it" "1 passed, 0 failed" "$OUT"

qf_case "a session program started for a script's program lets go of the script's output"
script test_desktop 'wine desktop
qf_case "makes a window"
qf_pass'
qf_expect_eq "status" 0 "$STATUS"
qf_expect_contains "said" "the session's explorer.exe held the script's output: the prefix's processes are ended" "$OUT"
qf_expect_eq "the script's end waited for the desktop's" no \
    "$([ -f "$home/prefix/desktop-expired" ] && echo yes || echo no)"
script test_after_desktop 'qf_case "asks"
qf_expect_eq "the answer" set "$(qf_probe reg-set "HKCU\\Software\\Test|Value" text)"'
qf_expect_contains "the script after it starts a probe again" "1 passed, 0 failed" "$OUT"

qf_case "the session's end leaves no process of the prefix"
session end
qf_expect_contains "its verdict" "1 passed, 0 failed" "$OUT"
qf_expect_eq "no session written down" no "$([ -f "$home/home/session" ] && echo yes || echo no)"
qf_expect_eq "no process" "" "$(prefix_programs)"

qf_case "without a session a script starts its own and ends all it started"
script test_alone 'qf_case "asks"
qf_expect_eq "not in a session" 0 "$QF_IN_SESSION"
qf_expect_eq "the answer" set "$(qf_probe reg-set "HKCU\\Software\\Test|Value" text)"'
qf_expect_contains "its verdict" "1 passed, 0 failed" "$OUT"
qf_expect_eq "no process left" "" "$(prefix_programs)"
