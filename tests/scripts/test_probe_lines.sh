#!/usr/bin/env bash
# The helpers that read the probe's answers in the shell itself, into
# variables (tests/e2e/text_lib.sh, lib.sh's qf_probe_to, window_lib.sh's
# fields and option states, layout_lib.sh's values), against a stand-in
# probe: each must give what the grep, sed, head and cut pipelines they
# replace gave, and an empty or failed read must never match an empty
# expectation.
set -uo pipefail
source "$QF_SOURCE_DIR/tests/e2e/lib.sh"
source "$QF_SOURCE_DIR/tests/e2e/window_lib.sh"
source "$QF_SOURCE_DIR/tests/e2e/layout_lib.sh"

work="$QF_BUILD_DIR/scripts-test/probe-lines"
rm -rf "$work"
mkdir -p "$work"
trap 'status=$?; rm -rf "$work"; qf_cases_finish $status' EXIT
QF_PROBE_STDERR="$work/probe-stderr"
: >"$QF_PROBE_STDERR"
failures="$work/probe-failures"

# The stand-in probe: each question takes the next reply of REPLIES, "STATUS
# ANSWER" (the answer as the probe writes it, carriage returns and all).
REPLIES=()
qf_probe_answer() {
    local reply=${REPLIES[0]}
    REPLIES=("${REPLIES[@]:1}")
    QF_ANSWER=${reply#* }
    return "${reply%% *}"
}
# ask NAME ARGS...: qf_probe_to with the failures it recorded in RECORDED
# (the failures file is emptied again, so that the checks here can pass).
ask() {
    local status=0
    QF_PROBE_FAILURES=$failures
    : >"$failures"
    qf_probe_to "$@" || status=$?
    RECORDED=$(<"$failures")
    : >"$failures"
    QF_PROBE_FAILURES=/dev/null
    return "$status"
}

qf_case "qf_probe_to: the answer, a retry, a failed read"
# REPLIES (";" between them)|EXPECTED|STATUS|RECORDED
while IFS='|' read -r replies expected expected_status expected_recorded; do
    IFS=';' read -r -a REPLIES <<<"$replies"
    REPLIES=("${REPLIES[@]//\\r/$'\r'}")
    REPLIES=("${REPLIES[@]//\\n/$'\n'}")
    expected=${expected//\\n/$'\n'}
    QF_ANSWER=untouched
    status=0
    ask said reg-dump HKCU Key || status=$?
    qf_expect_eq "[$replies] answer" "$expected" "$said"
    qf_expect_eq "[$replies] status" "$expected_status" "$status"
    qf_expect_eq "[$replies] failure recorded" "$expected_recorded" "$([ -n "$RECORDED" ] && echo yes || echo no)"
    qf_expect_eq "[$replies] QF_ANSWER kept" untouched "$QF_ANSWER"
    # qf_probe prints the same, for the callers that read it from a pipe.
    IFS=';' read -r -a REPLIES <<<"$replies"
    REPLIES=("${REPLIES[@]//\\r/$'\r'}")
    REPLIES=("${REPLIES[@]//\\n/$'\n'}")
    qf_expect_eq "[$replies] as qf_probe prints it" "$expected" "$(qf_probe reg-dump HKCU Key)"
done <<'CASES'
0 found\r\n|found|0|no
1 missing\r\n|missing|1|no
0 a\r\nb\r\n\r\n|a\nb|0|no
3 ;0 second try\r\n|second try|0|no
0 ;0 |probe failed (exit 0): reg-dump HKCU Key|0|yes
2 half\r\n;2 half\r\n|half\nprobe failed (exit 2): reg-dump HKCU Key|2|yes
CASES

qf_case "qf_reg_set: a seed the probe could not write fails the case"
# REPLIES (";" between them)|FAILED CHECKS
while IFS='|' read -r replies expected; do
    IFS=';' read -r -a REPLIES <<<"$replies"
    REPLIES=("${REPLIES[@]//\\r/$'\r'}")
    REPLIES=("${REPLIES[@]//\\n/$'\n'}")
    qf_expect_eq "[$replies]" "$expected" \
        "$(QF_FAILED=0 QF_PROBE_FAILURES=/dev/null; qf_reg_set 'HKCU\K|v' x 2>/dev/null; echo "$QF_FAILED")"
done <<'CASES'
0 set\r\n|0
0 made\r\n|0
3 refused HKCU\K (error 5)\r\n;3 refused HKCU\K (error 5)\r\n|1
2 ;2 |1
CASES

qf_case "qf_read_ok: only text from reads that all worked"
# TEXT|READ OK
while IFS='|' read -r text expected; do
    text=${text//\\n/$'\n'}
    qf_expect_eq "[$text]" "$expected" "$(qf_read_ok "$text" && echo yes || echo no)"
done <<'CASES'
|no
window class=X|yes
window class=X\nprobe failed (exit 2): window|no
probe failed (exit 0): window|no
a probe failed here|yes
x\n probe failed (exit 2)|yes
CASES

qf_case "qf_first_line_with: the first line holding a text, as grep -F | head -n 1"
# TEXT|NEEDLE|LINE|STATUS
while IFS='|' read -r text needle expected expected_status; do
    text=${text//\\n/$'\n'}
    status=0
    qf_first_line_with line "$text" "$needle" || status=$?
    qf_expect_eq "[$text] [$needle]" "$expected" "$line"
    qf_expect_eq "[$text] [$needle] as grep" "$(grep -F -- "$needle" <<<"$text" | head -n 1)" "$line"
    qf_expect_eq "[$text] [$needle] status" "$expected_status" "$status"
done <<'CASES'
a id=1 x\nb id=2 y|id=1 |a id=1 x|0
a id=1 x\nb id=2 y\nc id=3|id=2 |b id=2 y|0
a\nb\nc id=3 z| id=3 |c id=3 z|0
a id=2 x\nb id=2 y| id=2 |a id=2 x|0
a id=20 x\nb id=2 y| id=2 |b id=2 y|0
a id=1 x| id=9 ||1
| id=9 ||1
id=4 at the start|id=4 |id=4 at the start|0
at the end id=5|id=5|at the end id=5|0
a\nid=6 b\nc|id=6|id=6 b|0
x [*] y\nz ? w|[*]|x [*] y|0
z ? w\nx [*] y|?|z ? w|0
a\nä id=7 ö\nb|id=7|ä id=7 ö|0
ä\nü id=8\nid=8 again| id=8|ü id=8|0
CASES

qf_case "qf_lines_after: what follows a prefix, as sed -n 's/^PREFIX//p'"
# TEXT|PREFIX|LINES
while IFS='|' read -r text prefix expected; do
    text=${text//\\n/$'\n'}
    expected=${expected//\\n/$'\n'}
    qf_lines_after said "$text" "$prefix"
    qf_expect_eq "[$text] [$prefix]" "$expected" "$said"
    qf_expect_eq "[$text] [$prefix] as sed" "$(sed -n "s/^$prefix//p" <<<"$text")" "$said"
done <<'CASES'
caption=Quillfern Setup\ntext=Done.\nowner=MyWindowClass|text=|Done.
caption=A\ntext=B|owner=|
|text=|
text=one\ntext=two\nbuttons=1:OK|text=|one\ntwo
text=\ntext=second|text=|\nsecond
the text=inside\ntext=own|text=|own
text=a text=b|text=|a text=b
buttons=1:OK 2:Cancel\n\n|buttons=|1:OK 2:Cancel
CASES

qf_case "qf_field: one field of a probe line"
line='control 2 id=1001 class=Edit rect=10,50,350,25 enabled=1 check=- pos=7 text=C:\Q pos=9 a=b text=end'
# FIELD|VALUE
while IFS='|' read -r field expected; do
    qf_field value "$line" "$field"
    qf_expect_eq "$field" "$expected" "$value"
done <<'CASES'
id|1001
class|Edit
rect|10,50,350,25
check|-
pos|7
text|end
a|b
center|
enable|
CASES
qf_field value "" id
qf_expect_eq "an empty line" "" "$value"
qf_field value 'window class=W closebox=380,110 caption=Quillfern Setup' caption
qf_expect_eq "caption" "Quillfern Setup" "$value"

qf_case "the controls and option states of a window read"
window='window class=MyWindowClass style=0x94C80000 rect=100,100,400,480 closebox=487,112 caption=Quillfern Setup
control 1 id=1001 class=Static enabled=1 visible=1 check=- pos=- center=160,117 text=Specify the location of the Quillfern folder.
control 2 id=1001 class=Edit enabled=1 visible=1 check=- pos=- center=185,162 text=C:\Program Files\Quillfern
control 3 id=1002 class=Button enabled=1 visible=0 check=0 pos=- center=110,202 text=Install Noto Emoji font
control 4 id=1003 class=Button enabled=1 visible=1 check=1 pos=- center=160,232 text=Create shortcuts for Quillfern
control 5 id=1004 class=Button enabled=1 visible=1 check=0 pos=- center=160,262 text=Install without modifying the registry
control 6 id=1005 class=Button enabled=0 visible=1 check=0 pos=- center=160,292 text=Enable Ungoogled Quillfern mode in shortcut
control 7 id=1009 class=Button enabled=0 visible=1 check=1 pos=- center=160,322 text=Enable classic v60 interface mode in shortcut
control 8 id=1010 class=Button enabled=1 visible=1 check=1 pos=- center=160,352 text=Install for the current user
control 9 id=1011 class=Button enabled=1 visible=1 check=0 pos=- center=160,382 text=Install for all users
control 12 id=1008 class=msctls_progress32 enabled=1 visible=1 check=- pos=40 center=160,420 text='
QF_WINDOW=$window
# ID|FIELD|CLASS|VALUE
while IFS='|' read -r id field class expected; do
    qf_control_to value "$id" "$field" ${class:+"$class"}
    qf_expect_eq "$id $field $class" "$expected" "$value"
    qf_expect_eq "$id $field $class on stdout" "$expected" "$(qf_control "$id" "$field" ${class:+"$class"})"
done <<'CASES'
1001|text|Edit|C:\Program Files\Quillfern
1001|text||Specify the location of the Quillfern folder.
1001|center|Edit|185,162
1008|pos||40
1008|text||
1003|check||1
100|check||
1012|center||
CASES
qf_window_line value
qf_expect_eq "window line" "${window%%$'\n'*}" "$value"
qf_field value "$value" closebox
qf_expect_eq "close box" "487,112" "$value"
QF_WINDOW=${window#*$'\n'}
qf_window_line value
qf_expect_eq "no window line" "" "$value"

QF_WINDOW=kept
REPLIES=("0 ${window//$'\n'/$'\r\n'}")
QF_PROBE_FAILURES=$failures
qf_option_states
qf_expect_eq "option states" \
    "1002:1:0:0 1003:1:1:1 1004:1:1:0 1005:0:1:0 1009:0:1:1 1010:1:1:1 1011:1:1:0" "$QF_OPTION_STATES"
qf_expect_eq "the caller's read kept" kept "$QF_WINDOW"
# A failed read: no states, which equal no expectation but an empty one, and
# the failure is recorded, so that even that check fails.
REPLIES=("2 " "2 ")
status=0
qf_option_states || status=$?
recorded=$(<"$failures")
: >"$failures"
qf_expect_eq "no states from a failed read" "1:" "$status:$QF_OPTION_STATES"
qf_expect_eq "failed read recorded" "probe window (exit 2, 0 bytes, twice; )" "$recorded"
REPLIES=("0 none")
status=0
qf_option_states || status=$?
qf_expect_eq "no states without a window" "1:" "$status:$QF_OPTION_STATES"
QF_PROBE_FAILURES=/dev/null

qf_case "layout values and the registered application"
dump='key SOFTWARE\Clients\StartMenuInternet\Quilfern
value SOFTWARE\Clients\StartMenuInternet\Quilfern\shell\open\command||1|4|b
value SOFTWARE\Clients\StartMenuInternet\Quilfern||1|20|Quillfern
key SOFTWARE\Clients\StartMenuInternet\Quilfern\Capabilities
value SOFTWARE\Clients\StartMenuInternet\Quilfern\Capabilities|Name|1|6|Qf'
REPLIES=("0 $dump")
qf_expect_eq "values" $'\\Capabilities|Name|1|6|Qf\n\\shell\\open\\command||1|4|b\n||1|20|Quillfern' \
    "$(values HKCU "$client")"
REPLIES=("1 missing")
qf_expect_eq "no values" "" "$(values HKCU "$client")"
REPLIES=("0 $dump")
qf_expect_eq "values of another key keep their path" \
    'SOFTWARE\Clients\StartMenuInternet\Quilfern\Capabilities|Name|1|6|Qf' "$(values HKCU 'SOFTWARE\Other' | head -n 1)"
registry='key SOFTWARE\RegisteredApplications
value SOFTWARE\RegisteredApplications|OtherBrowser|1|10|Other
value SOFTWARE\RegisteredApplications|Quilfern|1|114|Software\Clients\StartMenuInternet\Quilfern\Capabilities'
REPLIES=("0 $registry")
qf_expect_eq "registered application" "$expected_registered" "$(registered_value HKCU)"
REPLIES=("1 missing")
qf_expect_eq "none registered" "" "$(registered_value HKCU)"
qf_expect_eq "client layout as made" "$(client_rows | with_sizes | sorted)" "$client_layout"
qf_expect_eq "client layout rows" 32 "$(wc -l <<<"$client_layout")"
qf_expect_eq "uninstall layout" '|DisplayIcon|1|32|C:\Q\moxalo.exe' "$(head -n 1 <<<"$uninstall_layout")"
