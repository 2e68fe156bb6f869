#!/usr/bin/env bash
# Unattended installs of the real quillfern-setup.exe under Wine, as an
# administrator's script runs them: files, exit codes and message boxes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qf_e2e_start

payload_files=$'./locales\n./locales/en-GB.pak\n./moxalo.dll\n./moxalo.exe'
earlier_files=$'./moxalo.exe\n./old\n./old/stale.dll'

# expect_box CAPTION TEXT: the message box on screen, pressed OK.
expect_box() {
    local box
    box=$(qf_message_box --press 1)
    qf_expect_eq "caption" "$1" "$(sed -n 's/^caption=//p' <<<"$box")"
    qf_expect_eq "text" "$2" "$(sed -n 's/^text=//p' <<<"$box")"
    qf_expect_eq "owner" "none" "$(sed -n 's/^owner=//p' <<<"$box")"
}

for version in win10 winxp; do
    qf_set_windows_version "$version"

    qf_case "$version: into an absent target"
    qf_reset
    qf_run_setup --silent '--path=C:\Q'
    qf_expect_eq "exit code" 1 "$QF_EXIT"
    qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q')"

    qf_case "$version: over an earlier installation"
    qf_reset
    qf_seed_target 'C:\Q'
    qf_run_setup --silent '--path=C:\Q'
    qf_expect_eq "exit code" 1 "$QF_EXIT"
    qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q')"

    qf_case "$version: missing payload keeps the earlier installation"
    qf_reset
    qf_seed_target 'C:\Q'
    rm -rf "$(qf_unix_path "$QF_SETUP_DIR")/Quillfern"
    qf_start_setup --silent '--path=C:\Q'
    expect_box "Error" "Error. Win32 error code is 3"
    qf_wait_setup
    qf_expect_eq "exit code" 2 "$QF_EXIT"
    qf_expect_eq "earlier files" "$earlier_files" "$(qf_files 'C:\Q')"
done
qf_set_windows_version win10

missing_path="Failed to specify a valid path for unattended mode. Please provide a valid path and try again."
for arguments in "--silent" "--silent --path="; do
    qf_case "$arguments asks for a path"
    qf_reset
    # shellcheck disable=SC2086
    qf_start_setup $arguments
    expect_box "Quillfern Setup" "$missing_path"
    qf_wait_setup
    qf_expect_eq "exit code" 0 "$QF_EXIT"
    qf_expect_eq "nothing installed" "" "$(qf_files 'C:\Q')"
done

qf_case "--system-level installs into Program Files"
qf_reset
qf_run_setup --silent --system-level '--path=C:\Q'
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_eq "installed files" "$payload_files" "$(qf_files "$QF_PROGRAM_FILES\\Quillfern")"
qf_expect_eq "later path ignored" "" "$(qf_files 'C:\Q')"

qf_case "a path with blanks in quotes"
qf_reset
qf_run_setup --silent '--path=C:\Q\Quill fern'
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q\Quill fern')"

qf_case "a file held open in the target: nothing deleted"
qf_reset
qf_seed_target 'C:\Q'
earlier=$(cd "$(qf_unix_path 'C:\Q')" && find . -printf '%p|%s\n' | LC_ALL=C sort)
qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file 'C:\Q\old\stale.dll' 3600
qf_expect_eq "seeded: stale.dll held" holding "$QF_HOLDER_SAID"
qf_start_setup --silent '--path=C:\Q'
expect_box "Quillfern Setup" "Clearing of target directory failed. Quillfern is likely running or a file permission issue is occurring.\\nCheck Task Manager's Processes tab for instances of moxalo.exe, close them and try again."
qf_wait_setup
qf_expect_eq "exit code" 2 "$QF_EXIT"
qf_expect_eq "the earlier installation whole" "$earlier" "$(cd "$(qf_unix_path 'C:\Q')" && find . -printf '%p|%s\n' | LC_ALL=C sort)"
qf_stop_holder

for target in 'C:\windows' 'C:\' 'C:\setup' 'C:\setup\Quillfern' '.' 'C:\users'; do
    qf_case "refuses $target"
    qf_reset
    before=$(cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort | md5sum)
    qf_start_setup --silent "--path=$target"
    expect_box "Quillfern Setup" "$(protected_folder_message "$target")"
    qf_wait_setup
    qf_expect_eq "exit code" 2 "$QF_EXIT"
    qf_expect_eq "nothing deleted or copied" "$before" "$(cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort | md5sum)"
done
