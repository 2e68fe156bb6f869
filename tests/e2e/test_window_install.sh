#!/usr/bin/env bash
# Installs started from the setup window's OK button: the success message and
# exit code, the same files, registry and shortcuts as an unattended install
# with the same choices, the scope buttons and "--system-level", and failed
# installs that leave the window open for another try.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/lib.sh"
source "$here/window_lib.sh"
source "$here/install_snapshot_lib.sh"
qf_e2e_start

payload_files=$'./locales\n./locales/en-GB.pak\n./moxalo.dll\n./moxalo.exe'

# open_window ARGS...: starts the setup program and reads its window.
open_window() {
    qf_start_setup "$@"
    qf_window_read --wait 30 || qf_fail "the window did not open"
}

# --- the window installs what an unattended run installs --------------------------
# VERSION|TARGET|CLICKS BEFORE OK|THE SAME CHOICES AS SWITCHES
while IFS='|' read -r version target clicks switches; do
    qf_case "$version: window [$clicks] installs as --silent $switches"
    qf_set_windows_version "$version"

    qf_reset_all
    # shellcheck disable=SC2086
    qf_run_setup --silent "--path=$target" $switches
    qf_expect_eq "unattended exit code" 1 "$QF_EXIT"
    unattended=$(qf_install_snapshot "$target")

    qf_reset_all
    open_window
    qf_type_path "$target"
    for id in $clicks; do qf_click "$id"; done
    qf_window_read
    qf_expect_eq "path box" "$target" "$(qf_control 1001 text Edit)"
    qf_press_ok_expecting_success
    interactive=$(qf_install_snapshot "$target")

    qf_expect_contains "payload installed" "$payload_files" "$interactive"
    qf_expect_eq "same result" "$unattended" "$interactive"
done <<'EOF'
win10|C:\Q|1003 1009|--shortcuts --classic_theme
win10|C:\Q|1004|--no_registry_writes
win10|C:\Q|1011 1003 1005|--system-level --shortcuts --ungoogled
win10|C:\Q|1003 1009 1003|--classic_theme
win7|C:\Q\Quill fern|1002 1003|--install_emoji --shortcuts
EOF
qf_set_windows_version win10

# --- the install scope ---------------------------------------------------------------
# ARGUMENTS|CLICKS BEFORE OK|ROOT THE CLIENT LANDS UNDER|ROOT LEFT ALONE
while IFS='|' read -r arguments clicks root other; do
    qf_case "started with [$arguments], clicked [$clicks]: registered under $root"
    qf_reset_all
    # shellcheck disable=SC2086
    open_window $arguments
    # Creation checks the per-user button whatever the scope already holds.
    qf_expect_eq "per-user, all users checked" "1 0" \
        "$(qf_control 1010 check) $(qf_control 1011 check)"
    qf_expect_eq "path box" "$QF_PROGRAM_FILES\\Quillfern" "$(qf_control 1001 text Edit)"
    for id in $clicks; do qf_click "$id"; done
    qf_press_ok_expecting_success
    qf_expect_eq "installed files" "$payload_files" "$(qf_files "$QF_PROGRAM_FILES\\Quillfern")"
    qf_expect_contains "client under $root" "key Software\\Clients\\StartMenuInternet\\Quilfern" \
        "$(qf_reg_dump "$root" 'Software\Clients\StartMenuInternet')"
    qf_expect_eq "no client under $other" "missing" \
        "$(qf_reg_dump "$other" 'Software\Clients\StartMenuInternet\Quilfern' | head -n 1)"
done <<'EOF'
--system-level||HKLM|HKCU
--system-level|1010|HKCU|HKLM
|1011|HKLM|HKCU
||HKCU|HKLM
|1011 1010|HKCU|HKLM
EOF

# --- a failed install leaves the window for another try ------------------------------
payload=$(qf_unix_path "$QF_SETUP_DIR\\Quillfern")
aside="$WINEPREFIX/drive_c/payload-aside"
# TARGET|WHAT IS BROKEN|CAPTION|TEXT ("refusal" and "foreign": the two refusals
# of TARGET)
while IFS='|' read -r target broken caption text; do
    qf_case "OK into [$target] with [$broken] fails, a second OK works"
    qf_reset_all
    rm -rf "$aside"
    [ "$broken" == payload ] && mv "$payload" "$aside"
    if [ "$broken" == "user files" ]; then
        mkdir -p "$(qf_unix_path "$target")"
        printf 'mine\n' >"$(qf_unix_path "$target")/letter.txt"
    fi
    [ "$text" == refusal ] && text=$(protected_folder_message "$target")
    [ "$text" == foreign ] && text=$(foreign_files_message "$target")
    open_window
    qf_type_path "$target"
    qf_click 1003
    qf_click 1009
    qf_click 1011
    qf_option_states
    choices=$QF_OPTION_STATES
    before=$(cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort | md5sum)

    qf_click 1006
    qf_probe_to box message-box --wait 60 --press 1
    qf_expect_box_fields "$box" "caption=$caption" "text=$text" "owner=MyWindowClass"
    qf_settle
    qf_option_states
    qf_expect_eq "choices kept" "$choices" "$QF_OPTION_STATES"
    qf_window_read
    qf_expect_eq "path kept" "$target" "$(qf_control 1001 text Edit)"
    qf_expect_eq "progress back to 0" "0" "$(qf_control 1008 pos)"
    qf_expect_eq "nothing deleted or copied" "$before" \
        "$(cd "$WINEPREFIX/drive_c" && find . | LC_ALL=C sort | md5sum)"

    [ "$broken" == payload ] && mv "$aside" "$payload"
    [ "$target" == 'C:\Q' ] || qf_type_path 'C:\Q'
    qf_press_ok_expecting_success
    qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q')"
    qf_expect_contains "all-users scope kept" "key Software\\Clients\\StartMenuInternet\\Quilfern" \
        "$(qf_reg_dump HKLM 'Software\Clients\StartMenuInternet')"
    qf_expect_contains "classic shortcut" "--classic-omnibox" \
        "$(qf_probe read-link 'C:\users\Public\Desktop\Quillfern.lnk')"
    if [ "$broken" == "user files" ]; then
        qf_expect_eq "the user's file kept" mine "$(cat "$(qf_unix_path "$target")/letter.txt")"
        rm -rf "$(qf_unix_path "$target")"
    fi
done <<'EOF'
C:\windows|nothing|Quillfern Setup|refusal
C:\setup|nothing|Quillfern Setup|refusal
C:\Letters|user files|Quillfern Setup|foreign
C:\Q|payload|Error|Error. Win32 error code is 3
|nothing|Quillfern Setup|refusal
EOF
rm -rf "$aside"
qf_reset_all
