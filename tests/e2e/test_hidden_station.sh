#!/usr/bin/env bash
# Unattended runs as a service, a scheduled task or a deployment agent starts
# them: on a window station and desktop of their own that nobody sees. No
# message box may wait there; every run ends by itself with its exit code.
# On the visible station the same failures still show their boxes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qf_e2e_start

payload_files=$'./locales\n./locales/en-GB.pak\n./moxalo.dll\n./moxalo.exe'

hidden_exit() { sed -n 's/^exit=//p' <<<"$HIDDEN"; }

qf_case "the starter's station is not visible, Wine's own one is"
HIDDEN=$(cd "$(qf_unix_path "$QF_TOOLS_DIR")" &&
    qf_probe_run hidden-station 30 "$QF_TOOLS_DIR\\qf-probe.exe" station 2>/dev/null | tr -d '\r')
qf_expect_eq "new station's flags" "station=hidden" "$(head -n 1 <<<"$HIDDEN")"
qf_expect_eq "the program started there sees no WSF_VISIBLE" "0" "$(hidden_exit)"
qf_expect_eq "the visible station" "visible" "$(qf_probe station)"

missing_path="Failed to specify a valid path for unattended mode. Please provide a valid path and try again."
# name | arguments | arrange | exit code | the box on the visible station
cases=(
    "missing path|--silent||0|Quillfern Setup|$missing_path"
    "missing payload|--silent --path=C:\\Q|rm -rf \"\$setup/Quillfern\"|2|Error|Error. Win32 error code is 3"
    "refused folder|--silent --path=C:\\windows||2|Quillfern Setup|Quillfern Setup will not use this folder:\\nC:\\windows\\nInstalling removes the folder with everything in it, and this folder is a drive, a system folder or the folder that holds the setup files. Choose a folder of its own for Quillfern."
)
for row in "${cases[@]}"; do
    IFS='|' read -r name arguments arrange code caption text <<<"$row"

    qf_case "hidden station: $name ends by itself with $code"
    qf_reset
    setup=$(qf_unix_path "$QF_SETUP_DIR")
    eval "$arrange"
    # shellcheck disable=SC2086
    qf_hidden_run $arguments
    qf_expect_eq "ended by itself" "exit=$code" "$(sed -n '2p' <<<"$HIDDEN")"

    qf_case "visible station: $name still shows its box"
    qf_reset
    eval "$arrange"
    # shellcheck disable=SC2086
    qf_start_setup $arguments
    box=$(qf_message_box --press 1)
    qf_expect_eq "caption" "$caption" "$(sed -n 's/^caption=//p' <<<"$box")"
    qf_expect_eq "text" "$text" "$(sed -n 's/^text=//p' <<<"$box")"
    qf_wait_setup
    qf_expect_eq "exit code" "$code" "$QF_EXIT"
done

qf_case "hidden station: a good install ends with 1"
qf_reset
qf_hidden_run --silent '--path=C:\Q' --shortcuts
qf_expect_eq "ended by itself" "exit=1" "$(sed -n '2p' <<<"$HIDDEN")"
qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q')"
