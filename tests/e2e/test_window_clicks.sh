#!/usr/bin/env bash
# The setup window's boxes and buttons under real mouse clicks: the plain
# check boxes and radio buttons change only through the window's commands,
# the shortcuts box drives the two mode boxes, and the scope buttons exclude
# each other.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/lib.sh"
source "$here/window_lib.sh"
qf_e2e_start

# run_steps: reads "ACTION|ARGUMENT|EXPECTED STATES" rows from standard input
# and checks the option states (id:enabled:visible:check of 1002 1003 1004
# 1005 1009 1010 1011) after each action: click ID, double ID, command
# "ID CODE" (a notification as the control would send it), key KEYS.
run_steps() {
    local action argument expected
    while IFS='|' read -r action argument expected; do
        [ -z "$action" ] && continue
        case "$action" in
            click) qf_click "$argument" ;;
            double) qf_double_click "$argument" ;;
            # shellcheck disable=SC2086
            command) qf_probe window --command $argument >/dev/null ;;
            key) xdotool key --delay 50 $argument && qf_settle ;;
        esac
        qf_expect_states "after $action $argument" "$expected"
    done
}

qf_case "win10: shortcuts switch, toggles and scope buttons"
qf_reset
qf_start_setup
qf_window_read --wait 30 || qf_fail "the window did not open"
qf_option_states
qf_expect_eq "first states" \
    "1002:1:0:0 1003:1:1:0 1004:1:1:0 1005:0:1:0 1009:0:1:0 1010:1:1:1 1011:1:1:0" \
    "$QF_OPTION_STATES"
run_steps <<'EOF'
click|1003|1002:1:0:0 1003:1:1:1 1004:1:1:0 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
click|1005|1002:1:0:0 1003:1:1:1 1004:1:1:0 1005:1:1:1 1009:1:1:0 1010:1:1:1 1011:1:1:0
click|1009|1002:1:0:0 1003:1:1:1 1004:1:1:0 1005:1:1:1 1009:1:1:1 1010:1:1:1 1011:1:1:0
click|1003|1002:1:0:0 1003:1:1:0 1004:1:1:0 1005:0:1:0 1009:0:1:1 1010:1:1:1 1011:1:1:0
click|1009|1002:1:0:0 1003:1:1:0 1004:1:1:0 1005:0:1:0 1009:0:1:1 1010:1:1:1 1011:1:1:0
click|1005|1002:1:0:0 1003:1:1:0 1004:1:1:0 1005:0:1:0 1009:0:1:1 1010:1:1:1 1011:1:1:0
click|1003|1002:1:0:0 1003:1:1:1 1004:1:1:0 1005:1:1:0 1009:1:1:1 1010:1:1:1 1011:1:1:0
click|1009|1002:1:0:0 1003:1:1:1 1004:1:1:0 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
click|1002|1002:1:0:0 1003:1:1:1 1004:1:1:0 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
click|1004|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
click|1004|1002:1:0:0 1003:1:1:1 1004:1:1:0 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
command|1004 5|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
click|1011|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:0 1011:1:1:1
click|1011|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:0 1011:1:1:1
double|1010|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
command|1011 5|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
command|1011 1|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
command|1008 0|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
command|1001 0|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
key|Tab Return Escape|1002:1:0:0 1003:1:1:1 1004:1:1:1 1005:1:1:0 1009:1:1:0 1010:1:1:1 1011:1:1:0
EOF
# Neither Enter nor Escape pressed a button: no install ran, no question came.
qf_expect_eq "no message box" "none" "$(qf_message_box --wait 1 | head -n 1)"
qf_expect_eq "progress untouched" "0" "$(qf_window_read && qf_control 1008 pos)"
qf_probe window --close >/dev/null
qf_wait_setup
qf_expect_eq "exit code" 0 "$QF_EXIT"

qf_case "win7: the emoji box is a plain toggle"
qf_set_windows_version win7
qf_reset
qf_start_setup
qf_window_read --wait 30 || qf_fail "the window did not open"
run_steps <<'EOF'
click|1002|1002:1:1:1 1003:1:1:0 1004:1:1:0 1005:0:1:0 1009:0:1:0 1010:1:1:1 1011:1:1:0
click|1002|1002:1:1:0 1003:1:1:0 1004:1:1:0 1005:0:1:0 1009:0:1:0 1010:1:1:1 1011:1:1:0
command|1002 5|1002:1:1:1 1003:1:1:0 1004:1:1:0 1005:0:1:0 1009:0:1:0 1010:1:1:1 1011:1:1:0
EOF
qf_probe window --close >/dev/null
qf_wait_setup
qf_expect_eq "exit code" 0 "$QF_EXIT"
qf_set_windows_version win10
