#!/usr/bin/env bash
# Two installs at the same time, as a user who starts the setup program twice
# or a deployment tool that retries while a startup script runs. Two real
# quillfern-setup.exe processes: while the first copies a payload that takes
# seconds, the second, into the same folder, ends at once with exit code 2
# and the message (on a hidden station without a box), and the first ends
# installed with exactly the payload in the target; a third install then
# runs. A mutex held by another process refuses an install before it touches
# anything; one left abandoned by a process that died is taken over. An
# install lets the mutex go before it shows a failure: while its box waits
# for OK, another install runs.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/adversarial_lib.sh"
adv_start "installs at the same time" concurrent-installs

mutex='Global\QuillfernSetupInstall'
target='C:\Q'
ADV_CLEANUP="concurrent_cleanup"
concurrent_cleanup() {
    qf_stop_holder
    qf_reset
}

# large_payload: the payload with 40 folders of 50 files each (64 MiB), so
# that its copy takes seconds under Wine. On a slower machine (time limits
# scaled by QF_WINE_TIME_SCALE) a copy takes that much longer, while the
# second install must only start: fewer folders still outlast it there many
# times over, and the case checks that the first was still copying.
large_payload() {
    local payload blob d
    payload=$(qf_unix_path "$QF_SETUP_DIR\\Quillfern")
    blob="$QF_BUILD_DIR/wine/blob-$QF_WINE_ARCH"
    head -c $((50 * 32768)) /dev/urandom >"$blob"
    for d in $(seq -w 1 "$LARGE_FOLDERS"); do
        mkdir -p "$payload/data$d"
        split -b 32768 -a 2 "$blob" "$payload/data$d/part-"
    done
    rm -f "$blob"
    PAYLOAD_FILES=$(qf_files "$QF_SETUP_DIR\\Quillfern")
}

# start_first: the first install, in the background; returns once it has
# made the target (it owns the mutex from its first step), or fails.
start_first() {
    local waited=0
    qf_start_setup --silent "--path=$target"
    FIRST_PID=$QF_SETUP_PID
    while [ ! -d "$(qf_unix_path "$target")" ] && kill -0 "$FIRST_PID" 2>/dev/null && [ "$waited" -lt 600 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    qf_expect_eq "the first install made the target" yes "$([ -d "$(qf_unix_path "$target")" ] && echo yes)"
}

# finish_first: the first install ends installed, the target holding exactly
# the payload.
finish_first() {
    QF_SETUP_PID=$FIRST_PID
    qf_wait_setup
    qf_expect_eq "exit code of the first install" 1 "$QF_EXIT"
    qf_expect_eq "the target holds exactly the payload" "$PAYLOAD_FILES" "$(qf_files "$target")"
}

LARGE_FOLDERS=$((80 / (1 + ${QF_WINE_TIME_SCALE:-1})))

adv_case "a second install while the first copies: refused at once, the first installs whole"
qf_reset
large_payload
qf_expect_eq "payload made" $((4 + 51 * LARGE_FOLDERS)) "$(wc -l <<<"$PAYLOAD_FILES")"
start_first
qf_start_setup --silent "--path=$target"
box=$(qf_message_box --wait 60 --press 1)
first_running=$(kill -0 "$FIRST_PID" 2>/dev/null && echo yes)
qf_wait_setup
qf_expect_eq "exit code of the second install" 2 "$QF_EXIT"
qf_expect_eq "caption" "Quillfern Setup" "$(sed -n 's/^caption=//p' <<<"$box")"
qf_expect_eq "text" "$(another_install_message)" "$(sed -n 's/^text=//p' <<<"$box")"
# Else the first had ended and the case would show nothing.
qf_expect_eq "the first was still copying when the second ended" yes "$first_running"
finish_first
adv_run_setup --silent "--path=$target"
qf_expect_eq "exit code of a third install afterwards" 1 "$ADV_EXIT"
qf_expect_eq "message boxes of the third" "" "$ADV_BOXES"
qf_expect_eq "the target holds exactly the payload after the third" "$PAYLOAD_FILES" "$(qf_files "$target")"

adv_case "a second install on a hidden station while the first copies: 2, without a box"
qf_reset
large_payload
start_first
qf_hidden_run --silent "--path=$target"
first_running=$(kill -0 "$FIRST_PID" 2>/dev/null && echo yes)
qf_expect_eq "the second ended by itself" "exit=2" "$(sed -n '2p' <<<"$HIDDEN")"
qf_expect_eq "the first was still copying when the second ended" yes "$first_running"
finish_first

# hold_mutex [--abandon]: another process holds the install mutex (or left
# it abandoned) until qf_stop_holder.
hold_mutex() { qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-mutex "$mutex" 3600 "$@"; }

adv_case "the mutex held by another process: 2 and the message, the earlier installation untouched"
qf_reset
qf_seed_target "$target"
before=$(qf_files "$target")
hold_mutex
qf_expect_eq "held" holding "$QF_HOLDER_SAID"
adv_run_setup --silent "--path=$target"
qf_expect_eq "exit code" 2 "$ADV_EXIT"
qf_expect_eq "message boxes" "Quillfern Setup|$(another_install_message)" "$ADV_BOXES"
qf_expect_eq "the earlier installation is untouched" "$before" "$(qf_files "$target")"
qf_expect_contains "the earlier installation was there" "moxalo.exe" "$before"
qf_stop_holder

adv_case "the mutex abandoned by an install that died: taken over, installed"
qf_reset
hold_mutex --abandon
qf_expect_eq "abandoned" abandoned "$QF_HOLDER_SAID"
adv_run_setup --silent "--path=$target"
qf_expect_eq "exit code" 1 "$ADV_EXIT"
qf_expect_eq "message boxes" "" "$ADV_BOXES"
qf_expect_eq "the target holds exactly the payload" "$(qf_files "$QF_SETUP_DIR\\Quillfern")" "$(qf_files "$target")"
qf_stop_holder

adv_case "a failure box that nobody answers holds up no other install"
qf_reset
# Refused, and its box waits for OK while the second install runs.
qf_start_setup --silent '--path=C:\windows'
box=$(qf_message_box --wait 60)
qf_expect_eq "the first shows its refusal" "$(protected_folder_message 'C:\windows')" "$(sed -n 's/^text=//p' <<<"$box")"
adv_run_setup --silent "--path=$target"
qf_expect_eq "exit code of the second install" 1 "$ADV_EXIT"
qf_expect_eq "message boxes of the second" "" "$ADV_BOXES"
qf_message_box --press 1 >/dev/null
qf_wait_setup
qf_expect_eq "exit code of the first, once its box is answered" 2 "$QF_EXIT"
