# The setup window as a user works it: read its controls back with the probe,
# click them with xdotool at their real screen positions, type into the path
# box, and take a picture of it. Sourced after lib.sh by the window tests;
# qf_window_screenshot only needs scripts/lib/wine.sh (the demo uses it).

# Reading the last read back (a control's line, a field of it) happens in the
# shell itself, into variables: a window test reads hundreds of fields, and a
# grep, cut or subshell for each costs a slow machine more than the window.

# qf_window_read [probe options]: reads the setup window into QF_WINDOW (the
# probe's "window" and "control" lines). Nonzero when no window is found.
qf_window_read() {
    qf_probe_to QF_WINDOW window "$@"
    qf_read_ok "$QF_WINDOW" && [ "$QF_WINDOW" != none ]
}

# qf_window_line NAME: into the variable NAME, the first "window" line of the
# last read (empty when it has none).
qf_window_line() {
    local qf_text=$'\n'$QF_WINDOW
    printf -v "$1" '%s' ""
    [[ $qf_text == *$'\n''window '* ]] || return 0
    qf_text=${qf_text#*$'\n''window '}
    printf -v "$1" '%s' "window ${qf_text%%$'\n'*}"
}

# qf_control_line NAME ID [CLASS]: into the variable NAME, the control line of
# the last read with that id (and class: the prompt label and the path box
# share id 1001); empty when there is none.
qf_control_line() {
    local qf_pattern=" id=$2 "
    [ $# -ge 3 ] && qf_pattern=" id=$2 class=$3 "
    qf_first_line_with "$1" "$QF_WINDOW" "$qf_pattern" || true
}

# qf_field NAME LINE FIELD: into the variable NAME, one field of a probe line;
# the free texts ("text", "caption") run to the line's end. Empty when the
# line has no such field.
qf_field() {
    local qf_value=""
    if [[ $2 == *" $3="* ]]; then
        if [ "$3" == text ] || [ "$3" == caption ]; then
            qf_value=${2##*" $3="}
        else
            qf_value=${2#*" $3="}
            qf_value=${qf_value%%[ $'\n']*}
        fi
    fi
    printf -v "$1" '%s' "$qf_value"
}

# qf_control_to NAME ID FIELD [CLASS]: into the variable NAME, a field of a
# control from the last read.
qf_control_to() {
    local qf_line
    qf_control_line qf_line "$2" ${4:+"$4"}
    qf_field "$1" "$qf_line" "$3"
}

# qf_control ID FIELD [CLASS]: the same on stdout, for a check's argument.
qf_control() {
    local value
    qf_control_to value "$@"
    printf '%s\n' "$value"
}
# qf_option_states: "id:enabled:visible:check" of the five check boxes and the
# two radio buttons, in creation order, from a fresh read, into
# QF_OPTION_STATES (empty, and status 1, when no window was read). The read
# stays the function's own: QF_WINDOW keeps the caller's last read.
QF_OPTION_STATES=""
qf_option_states() {
    local QF_WINDOW id enabled visible check out=""
    QF_OPTION_STATES=""
    qf_window_read || return 1
    for id in 1002 1003 1004 1005 1009 1010 1011; do
        qf_control_to enabled "$id" enabled
        qf_control_to visible "$id" visible
        qf_control_to check "$id" check
        out+="$id:$enabled:$visible:$check "
    done
    QF_OPTION_STATES=${out% }
}

# xdotool's events reach the window through the X server and Wine; the next
# probe read must not overtake them.
qf_settle() { qf_nap 0.3; }

# qf_expect_states WHAT EXPECTED: qf_option_states must become EXPECTED; a
# slow event delivery gets a few more reads before the check fails.
qf_expect_states() {
    for _ in 1 2 3 4 5; do
        qf_option_states
        [ "$QF_OPTION_STATES" == "$2" ] && break
        qf_nap 0.3
    done
    qf_expect_eq "$1" "$2" "$QF_OPTION_STATES"
}

# qf_click ID [CLASS]: a left click in the middle of a control, as read last.
qf_click() {
    local center
    qf_control_to center "$1" center ${2:+"$2"}
    [ -n "$center" ] || { qf_fail "no control $* to click"; return 1; }
    xdotool mousemove "${center%,*}" "${center#*,}" click 1
    qf_settle
}

# qf_double_click ID: two clicks close enough to be a double-click.
qf_double_click() {
    local center
    qf_control_to center "$1" center
    [ -n "$center" ] || { qf_fail "no control $1 to double-click"; return 1; }
    xdotool mousemove "${center%,*}" "${center#*,}" click --repeat 2 --delay 60 1
    qf_settle
}

# qf_click_close_box: the close button of the window's caption.
qf_click_close_box() {
    local line box
    qf_window_line line
    qf_field box "$line" closebox
    [ -n "$box" ] || { qf_fail "no close box"; return 1; }
    xdotool mousemove "${box%,*}" "${box#*,}" click 1
}

# qf_type_path TEXT: replaces the path box's text by typing, as a user would
# (an empty TEXT leaves the box empty).
qf_type_path() {
    qf_click 1001 Edit || return 1
    xdotool key --delay 20 End shift+Home BackSpace
    [ -n "$1" ] && xdotool type --delay 20 -- "$1"
    qf_settle
}

# qf_seed_client ROOT NAME COMMAND: a "StartMenuInternet" client NAME under
# ROOT (HKCU or HKLM) whose shell\open\command is COMMAND.
qf_seed_client() {
    qf_reg_set "$1\\Software\\Clients\\StartMenuInternet\\$2\\shell\\open\\command|" "$3"
}

# qf_expect_box_fields BOX FIELD=EXPECTED...: each FIELD's line of BOX (what
# the probe's message-box answered) is EXPECTED; the "buttons" line holds it.
qf_expect_box_fields() {
    local box=$1 pair field said
    shift
    for pair in "$@"; do
        field=${pair%%=*}
        qf_lines_after said "$box" "$field="
        if [ "$field" = buttons ]; then
            qf_expect_contains "$field" "${pair#*=}" "$said"
        else
            qf_expect_eq "$field" "${pair#*=}" "$said"
        fi
    done
}

# qf_press_ok_expecting_success: OK, the success message owned by the window,
# the bar at 100 behind it, then the program ends with exit code 0.
qf_press_ok_expecting_success() {
    qf_click 1006
    local box said
    qf_probe_to box message-box --wait 60
    qf_expect_box_fields "$box" "caption=Quillfern Setup" \
        "text=Quillfern setup has successfully completed." "owner=MyWindowClass" "buttons=1:"
    qf_window_read
    qf_control_to said 1008 pos
    qf_expect_eq "progress" "100" "$said"
    qf_message_box --press 1 >/dev/null
    qf_wait_setup
    qf_expect_eq "exit code" 0 "$QF_EXIT"
}

# qf_window_screenshot SETUP_EXE PROBE_EXE OUTPUT_PNG [SETUP_ARGS...]
# Opens the setup window in the current prefix and display (WINEPREFIX and
# DISPLAY exported, as scripts/lib/wine.sh sets them), waits until it is
# drawn, saves a PNG of the screen cropped to the window, then closes the
# window (WM_CLOSE, which ends the program without the cancel question) and
# waits for the program to end. SETUP_EXE and PROBE_EXE are Windows paths
# inside the prefix (C:\...); the setup program runs in its own folder, so
# that it finds its payload as it would for a user. Nonzero when the window
# does not appear or no picture could be taken.
qf_window_screenshot() {
    local setup_exe=$1 probe_exe=$2 output=$3
    shift 3
    local setup_dir=${setup_exe%\\*}
    (cd "$(qf_unix_path "$setup_dir")" && QF_WINE_LIMIT=120 exec wine "$setup_exe" "$@") \
        >/dev/null 2>&1 &
    local pid=$! line rect status=0
    line=$(wine "$probe_exe" window --wait 30 2>/dev/null | tr -d '\r' | grep '^window ')
    if [ -z "$line" ]; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        return 1
    fi
    # The controls paint after the window appears.
    sleep 1
    rect=$(sed -n 's/.* rect=\([0-9-]*\),\([0-9-]*\),\([0-9]*\),\([0-9]*\) .*/\3x\4+\1+\2/p' \
        <<<"$line")
    mkdir -p "$(dirname "$output")"
    import -window root -crop "$rect" +repage "$output" || status=1
    wine "$probe_exe" window --close >/dev/null 2>&1 || status=1
    wait "$pid" 2>/dev/null || status=1
    return $status
}
