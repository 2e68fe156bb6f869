#!/usr/bin/env bash
# What unattended installs of the real quillfern-setup.exe under Wine refuse
# to clear. Every folder of the system, the user and the setup files, reached
# by every name Wine can give it (its 8.3 name, another drive letter for the
# same drive, a link inside the drive, "\\?\" and "\\.\" forms, forward
# slashes, a trailing dot or blank, relative and drive-relative paths), is refused with exit code 2 and the message, and not
# one file on the drive nor one registry key changes. A folder of the user's
# files and a file are refused too; an empty folder, an earlier installation
# and one stopped part-way are installed over; a relative target whose files
# would land too deep is refused before anything is created.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/adversarial_lib.sh"
adv_start "clearing guard" clearing-guard

links_dir='C:\qf-links'
second_drive="$WINEPREFIX/dosdevices/y:"
ADV_CLEANUP="guard_cleanup"
guard_cleanup() {
    rm -rf "$(qf_unix_path "$links_dir")" "$second_drive" "$(qf_unix_path 'C:\Q')"
    qf_reset
}

# --- the protected folders -----------------------------------------------------
folders=("Program Files|$(qf_probe folder 38)")
[ "$QF_WINE_ARCH" = win64 ] && folders+=("64-bit Program Files|C:\\Program Files")
folders+=(
    "ProgramData|$(qf_probe folder 35)"
    "Windows|$(qf_probe folder 36)"
    "System32|C:\\windows\\system32"
)
[ "$QF_WINE_ARCH" = win64 ] && folders+=("SysWOW64|C:\\windows\\syswow64")
folders+=(
    "the profile|$(qf_probe folder 40)"
    "Documents|$(qf_probe folder 5)"
    "Desktop|$(qf_probe folder 16)"
    "the setup folder|$QF_SETUP_DIR"
    "the payload|$QF_SETUP_DIR\\Quillfern"
)

# Another drive letter for the same folders, as SUBST or a drive mapped to
# \\machine\C$ gives. (Wine reaches no share of its own machine: those names
# are rows of the native tests.)
mkdir -p "$(qf_unix_path "$links_dir")"
qf_relink ../drive_c "$second_drive"

# Every folder must be there, or its rows would prove nothing. Each gets a
# link inside the drive, as the host's file system makes it: Wine follows it
# like a folder link.
number=0
for entry in "${folders[@]}"; do
    number=$((number + 1))
    qf_expect_eq "${entry%%|*} exists" yes "$([ -d "$(qf_unix_path "${entry#*|}")" ] && echo yes)"
    qf_relink "$(qf_unix_path "${entry#*|}")" "$(qf_unix_path "$links_dir\\link$number")"
done
drive_before=$(adv_drive_listing)
registry_lines=$(adv_registry_snapshot guard)
# An empty or failed read must never pass for "unchanged".
qf_expect_eq "drive listed" yes "$([ "$(wc -l <<<"$drive_before")" -gt 1000 ] && echo yes)"
qf_expect_eq "registry read" yes "$(adv_snapshot_read "$registry_lines" && echo yes)"

number=0
for entry in "${folders[@]}"; do
    label=${entry%%|*}
    folder=${entry#*|}
    rest=${folder#[Cc]:\\}
    number=$((number + 1))
    link="$links_dir\\link$number"
    short=$(qf_probe short-path "$folder")
    qf_expect_contains "8.3 name of $label" 'C:\' "$short"
    forms=(
        "its 8.3 name|$short"
        "a second drive letter|Y:\\$rest"
        "a link inside the drive|$link"
        "a \\\\?\\ path|\\\\?\\$folder"
        "a \\\\.\\ path|\\\\.\\$folder"
        "forward slashes|${folder//\\//}"
        "a trailing dot|$folder."
        "a trailing blank|$folder "
        "a relative path|..\\..\\$rest"
        "a drive-relative path|C:..\\$rest"
    )
    for form in "${forms[@]}"; do
        target=${form#*|}
        adv_case "$label by ${form%%|*}: $target"
        adv_run_setup --silent "--path=$target"
        qf_expect_eq "exit code" 2 "$ADV_EXIT"
        qf_expect_eq "message boxes" "Quillfern Setup|$(protected_folder_message "$target")" "$ADV_BOXES"
        adv_expect_same "drive C:" "$drive_before" "$(adv_drive_listing)"
    done
    # Once per folder: the registry changes for no refusal.
    adv_expect_same "registry after the refusals of $label" "" "$(adv_registry_changes guard)"
done
rm -rf "$(qf_unix_path "$links_dir")" "$second_drive"

# --- what the target holds -------------------------------------------------------
payload_files=$(qf_files "$QF_SETUP_DIR\\Quillfern")
parent='C:\Q'
target="$parent\\T"

seed_user_files() {
    mkdir -p "$1/taxes"
    printf 'photo\n' >"$1/holiday.jpg"
    printf 'numbers\n' >"$1/taxes/2026.txt"
}
seed_file() { printf 'not a folder\n' >"$1"; }
seed_empty() { mkdir -p "$1"; }
seed_earlier() {
    mkdir -p "$1/profile"
    printf 'earlier\n' >"$1/moxalo.exe"
    printf 'bookmarks\n' >"$1/profile/bookmarks"
    printf 'notes\n' >"$1/notes.txt"
}
seed_capitals() {
    mkdir -p "$1"
    printf 'earlier\n' >"$1/MOXALO.EXE"
    printf 'notes\n' >"$1/notes.txt"
}
# What an install stopped part-way leaves: payload entries, no browser.
seed_part_way() {
    mkdir -p "$1/locales"
    printf 'library\n' >"$1/moxalo.dll"
    printf 'half\n' >"$1/locales/en-GB.pak"
}

# label | seed | outcome
while IFS='|' read -r label seed outcome; do
    adv_case "$label"
    qf_reset
    mkdir -p "$(qf_unix_path "$parent")"
    $seed "$(qf_unix_path "$target")"
    before=$(cd "$(qf_unix_path "$parent")" && find . -printf '%p|%y|%s|%T@\n' -type f -exec md5sum {} + | LC_ALL=C sort)
    adv_run_setup --silent "--path=$target"
    if [ "$outcome" = installed ]; then
        qf_expect_eq "exit code" 1 "$ADV_EXIT"
        qf_expect_eq "message boxes" "" "$ADV_BOXES"
        qf_expect_eq "target holds exactly the payload" "$payload_files" "$(qf_files "$target")"
    else
        qf_expect_eq "exit code" 2 "$ADV_EXIT"
        qf_expect_eq "message boxes" "Quillfern Setup|$(foreign_files_message "$target")" "$ADV_BOXES"
        adv_expect_same "every file still there, unchanged" "$before" \
            "$(cd "$(qf_unix_path "$parent")" && find . -printf '%p|%y|%s|%T@\n' -type f -exec md5sum {} + | LC_ALL=C sort)"
    fi
done <<'CASES'
a folder of the user's files|seed_user_files|refused
a file as the target|seed_file|refused
an empty existing folder|seed_empty|installed
an earlier installation with files of its own|seed_earlier|installed
MOXALO.EXE in capitals: an earlier installation|seed_capitals|installed
an installation stopped part-way, without moxalo.exe|seed_part_way|installed
CASES

# --- the depth of the files the copy writes -------------------------------------
# From C:\setup (9 units with its backslash) a relative target of 235 units
# is 244 units long, and its "\locales\en-GB.pak" 262: deeper than the copy
# writes, although the target's text plus that entry would fit.
adv_case "a relative target whose files would land too deep"
qf_reset
relative=$(adv_repeat r 235)
adv_run_setup --silent "--path=$relative"
qf_expect_eq "exit code" 2 "$ADV_EXIT"
qf_expect_eq "message boxes" "Error|Error. Win32 error code is 206" "$ADV_BOXES"
qf_expect_eq "nothing created" "" "$(qf_files "$QF_SETUP_DIR\\$relative")"
qf_expect_no_file "$QF_SETUP_DIR\\$relative"
