#!/usr/bin/env bash
# The setup window as it opens: its controls and their first states on
# Windows 7 and 10, the target it proposes from an earlier registration, the
# folder it moves from the temporary folder, and the ways it ends without an
# install (close box, Alt+F4, Cancel).
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/lib.sh"
source "$here/window_lib.sh"
qf_e2e_start

# The window and its controls as the probe reports them, screen centres left
# out. Styles are the table's, with what the system itself changes: it adds
# WS_CLIPSIBLINGS to the top-level window, the edit box takes WS_BORDER off
# to draw its own border, and a checked radio button gets WS_TABSTOP.
window_line='window class=MyWindowClass style=0x94C80000 rect=100,100,400,480'
expected_controls() {  # EMOJI_STYLE EMOJI_VISIBLE PATH
    cat <<EOF
control 1 id=1001 class=Static style=0x50000000 rect=10,10,300,25 enabled=1 visible=1 check=- pos=- text=Specify the location of the Quillfern folder.
control 2 id=1001 class=Edit style=0x50000080 rect=10,50,350,25 enabled=1 visible=1 check=- pos=- text=$3
control 3 id=1002 class=Button style=$1 rect=10,90,200,25 enabled=1 visible=$2 check=0 pos=- text=Install Noto Emoji font
control 4 id=1003 class=Button style=0x50000002 rect=10,120,300,25 enabled=1 visible=1 check=0 pos=- text=Create shortcuts for Quillfern
control 5 id=1004 class=Button style=0x50000002 rect=10,150,300,25 enabled=1 visible=1 check=0 pos=- text=Install without modifying the registry
control 6 id=1005 class=Button style=0x58000002 rect=10,180,300,25 enabled=0 visible=1 check=0 pos=- text=Enable Ungoogled Quillfern mode in shortcut
control 7 id=1009 class=Button style=0x58000002 rect=10,210,300,25 enabled=0 visible=1 check=0 pos=- text=Enable classic v60 interface mode in shortcut
control 8 id=1010 class=Button style=0x50010004 rect=10,240,300,25 enabled=1 visible=1 check=1 pos=- text=Install for the current user
control 9 id=1011 class=Button style=0x50000004 rect=10,270,300,25 enabled=1 visible=1 check=0 pos=- text=Install for all users
control 10 id=1006 class=Button style=0x50000001 rect=90,340,100,25 enabled=1 visible=1 check=0 pos=- text=OK
control 11 id=1007 class=Button style=0x50000001 rect=220,340,100,25 enabled=1 visible=1 check=0 pos=- text=Cancel
control 12 id=1008 class=msctls_progress32 style=0x50000000 rect=10,310,300,20 enabled=1 visible=1 check=- pos=0 text=
EOF
}
default_target="$QF_PROGRAM_FILES\\Quillfern"

# open_window ARGS...: starts the setup program and reads its window.
open_window() {
    qf_start_setup "$@"
    qf_window_read --wait 30 || qf_fail "the window did not open"
}

# close_window: WM_CLOSE, then the program's exit code must be 0.
close_window() {
    qf_probe window --close >/dev/null
    qf_wait_setup
    qf_expect_eq "exit code" 0 "$QF_EXIT"
}

# --- controls after creation, per Windows version ----------------------------
# VERSION  EMOJI_STYLE  EMOJI_VISIBLE
while read -r version emoji_style emoji_visible; do
    qf_case "$version: the window and its controls after creation"
    qf_set_windows_version "$version"
    qf_reset
    open_window
    qf_expect_eq "window" "$window_line" \
        "$(grep '^window ' <<<"$QF_WINDOW" | sed 's/ client=.*//')"
    qf_window_line line
    qf_field caption "$line" caption
    qf_expect_eq "caption" "Quillfern Setup" "$caption"
    qf_expect_eq "controls" "$(expected_controls "$emoji_style" "$emoji_visible" "$default_target")" \
        "$(grep '^control ' <<<"$QF_WINDOW" | sed 's/ center=[^ ]*//')"
    close_window
done <<'EOF'
win7 0x50000002 1
win81 0x50000002 1
win10 0x40000002 0
EOF
qf_set_windows_version win10

# --- the proposed target -------------------------------------------------------
# Each row: ROOT|CLIENT|COMMAND|PATH BOX (an empty CLIENT seeds nothing).
while IFS='|' read -r root client command expected; do
    qf_case "path box with [$client] [$command] under $root"
    qf_reset
    if [ -n "$client" ]; then
        qf_seed_client "$root" "$client" "$command"
        qf_expect_contains "seeded command" "|$command" \
            "$(qf_reg_dump "$root" "Software\\Clients\\StartMenuInternet\\$client\\shell\\open\\command")"
    fi
    open_window
    qf_expect_eq "path box" "$expected" "$(qf_control 1001 text Edit)"
    close_window
done <<EOF
HKCU|||$default_target
HKCU|Quilfern|"C:\Apps\Quillfern\moxalo.exe" --single-argument %1|C:\Apps\Quillfern
HKCU|Quilfern|D:\Q\moxalo.exe --single-argument %1|D:\Q
HKLM|Quillfern Browser|"C:\Apps\Q2\moxalo.exe" --single-argument %1|C:\Apps\Q2
HKCU|Quilfern|moxalo.exe --single-argument %1|$default_target
HKCU|Other Browser|"C:\\Apps\\Other\\other.exe" %1|$default_target
EOF
qf_reset

# --- the folder moved while the window opens -----------------------------------
qf_probe_to temp_dir folder temp
qf_probe_to appdata_dir folder 26
moved_from=$(qf_unix_path "$temp_dir\\Quillfern")
moved_to=$(qf_unix_path "$appdata_dir\\Quillfern")

qf_case "a Quillfern folder in the temporary folder moves to application data"
rm -rf "$moved_from" "$moved_to"
mkdir -p "$moved_from/profile"
printf 'settings\n' >"$moved_from/profile/prefs"
open_window
qf_expect_no_file "$temp_dir\\Quillfern"
qf_expect_file "$appdata_dir\\Quillfern\\profile\\prefs"
qf_expect_eq "path box" "$default_target" "$(qf_control 1001 text Edit)"
close_window

qf_case "with both folders present nothing moves"
rm -rf "$moved_from" "$moved_to"
mkdir -p "$moved_from" "$moved_to"
printf 'temporary\n' >"$moved_from/a"
printf 'roaming\n' >"$moved_to/b"
open_window
qf_expect_eq "temporary folder" "./a" "$(qf_files "$temp_dir\\Quillfern")"
qf_expect_eq "application data folder" "./b" "$(qf_files "$appdata_dir\\Quillfern")"
qf_expect_eq "no message box" "none" "$(qf_message_box --wait 1 | head -n 1)"
close_window
rm -rf "$moved_from" "$moved_to"

# --- ending without an install ---------------------------------------------------
nothing_installed() {
    qf_expect_eq "nothing installed" "" "$(qf_files "$default_target")"
    qf_expect_eq "no client registered" "missing" \
        "$(qf_reg_dump HKCU 'Software\Clients\StartMenuInternet\Quilfern' | head -n 1)"
}

qf_case "the close box ends the program at once"
qf_reset
open_window
qf_click_close_box
qf_wait_setup
qf_expect_eq "exit code" 0 "$QF_EXIT"
nothing_installed

qf_case "Alt+F4 ends the program at once"
qf_reset
open_window
qf_click 1001 Static  # gives the window the keyboard focus
xdotool key alt+F4
qf_wait_setup
qf_expect_eq "exit code" 0 "$QF_EXIT"
nothing_installed

qf_case "Cancel answered No keeps the window, answered Yes ends it"
qf_reset
open_window
qf_click 1003
qf_option_states
before=$QF_OPTION_STATES
qf_click 1007
qf_probe_to box message-box --press 7
qf_expect_box_fields "$box" "text=Would you like to cancel Quillfern Setup?" \
    "caption=Quillfern Setup" "owner=MyWindowClass" "buttons=6:" "buttons=7:"
qf_settle
qf_option_states
qf_expect_eq "window kept as it was" "$before" "$QF_OPTION_STATES"
qf_click 1007
qf_message_box --press 6 >/dev/null
qf_wait_setup
qf_expect_eq "exit code" 0 "$QF_EXIT"
nothing_installed

# --- the picture the demo keeps ------------------------------------------------------
qf_case "a screenshot of the window, cropped to it"
qf_reset
picture="$QF_TEST_HOME/setup-window.png"
rm -f "$picture"
qf_window_screenshot "$QF_SETUP_DIR\\quillfern-setup.exe" "$QF_TOOLS_DIR\\qf-probe.exe" "$picture"
qf_expect_eq "screenshot made" 0 "$?"
qf_expect_eq "picture size" "400x480" "$(identify -format '%wx%h' "$picture" 2>/dev/null)"
qf_expect_eq "window closed" "gone" "$(qf_probe window --gone --wait 5)"
rm -f "$picture"
