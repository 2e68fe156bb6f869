#!/usr/bin/env bash
# Unattended installs of the real quillfern-setup.exe under Wine over hostile
# file systems: read-only, hidden and system files in the target, paths at
# and next to the 259-character limit, names outside the Basic Multilingual
# Plane and with combining marks, an empty payload, a zero-byte file, two
# thousand files, a file held open, a target that is a file, and the forms of
# one target's path that Windows takes (relative, forward slashes, "." and
# "..", trailing separators and dots, verbatim and device paths). Each install
# either ends installed (exit code 1, no message, exactly the payload in the
# target), or with the clearing-failed message and exit code 2, or refused
# with an error code before the target is touched (exit code 2); in every
# case nothing outside the target changes.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/adversarial_lib.sh"
adv_start "adversarial file systems" adversarial-file-systems

payload=$(qf_unix_path "$QF_SETUP_DIR\\Quillfern")
# Every target lies in C:\Q, which exists before the install, so that the
# target itself is the only thing the install may create or remove.
parent='C:\Q'
clearing_failed="Quillfern Setup|Clearing of target directory failed. Quillfern is likely running or a file permission issue is occurring.\\nCheck Task Manager's Processes tab for instances of moxalo.exe, close them and try again."

# tree_signature DIR: every entry below DIR (a Unix path): relative path,
# type and size, and the MD5 of every file; sorted.
tree_signature() {
    [ -e "$1" ] || return 0
    (
        cd "$1" || exit
        find . -mindepth 1 -printf '%P|%y|%s\n'
        find . -type f -print0 | xargs -0 -r md5sum
    ) | LC_ALL=C sort
}

# deep_file DIR LENGTH TOTAL: a chain of folders in DIR (a Unix path that
# stands for a Windows path of LENGTH characters) with one file at the end
# whose full Windows path has TOTAL characters. Prints the file's Unix path.
deep_file() {
    local dir=$1 length=$2 total=$3
    while [ $((length + 11)) -lt $((total - 12)) ]; do
        dir="$dir/dddddddddd"
        length=$((length + 11))
    done
    mkdir -p "$dir"
    local file
    file="$dir/$(adv_repeat f $((total - length - 1)))"
    printf 'deep\n' >"$file"
    printf '%s' "$file"
}
# windows_length UNIX_PATH: the length of its Windows path (C:\...).
windows_length() {
    local rest=${1#"$WINEPREFIX/drive_c"}
    echo $((2 + ${#rest}))
}

# A file whose name holds combining marks: "e" + U+0301, "n" + U+0303,
# "a" + U+030A.
e_acute=$'e\xcc\x81'
n_tilde=$'n\xcc\x83'
a_ring=$'a\xcc\x8a'

# --- seeds: each gets the target's Unix and Windows paths ---------------------------
# Only an earlier installation is cleared, so a target with contents holds
# the browser ("earlier_installation").

earlier_installation() { mkdir -p "$1" && printf 'earlier\n' >"$1/moxalo.exe"; }

# name (in the target) and the attributes it gets, as attrib lists them
attribute_seeds=(read-only.dll:R hidden.dat:H all-three.ini:SHR hidden-folder:H 'hidden-folder\read-only-inside.txt:R')
seed_attributes() {
    earlier_installation "$1"
    mkdir -p "$1/hidden-folder"
    local seed name attributes set="" list=""
    for seed in "${attribute_seeds[@]}"; do
        name=${seed%:*} attributes=${seed##*:}
        [ "$name" = hidden-folder ] || printf 'old\n' >"$1/${name//\\//}"
        # Wine's attrib takes one attribute per call, and names without quotes.
        while read -r -n 1 attribute; do
            [ -n "$attribute" ] && set+="attrib +$attribute $2\\$name & "
        done <<<"$attributes"
        list+="attrib $2\\$name & "
    done
    wine cmd /c "${set% & }" >/dev/null 2>&1
    qf_expect_eq "seeded attributes" "$(printf '%s\n' "${attribute_seeds[@]##*:}")" \
        "$(wine cmd /c "${list% & }" 2>/dev/null | tr -d '\r' | sed 's/C:.*//; s/[A ]//g')"
}
seed_deep_target() {
    local file
    file=$(deep_file "$1" ${#2} "$3")
    earlier_installation "$1"
    qf_expect_eq "seeded path length" "$3" "$(windows_length "$file")"
}
# A folder whose own path passes 259 characters, beside files the delete
# would have reached first.
seed_deep_folder() {
    earlier_installation "$1"
    mkdir -p "$1/profile"
    printf 'bookmarks\n' >"$1/profile/bookmarks"
    local dir="$1/profile"
    while [ "$(windows_length "$dir")" -le 259 ]; do dir="$dir/dddddddddd"; done
    mkdir -p "$dir"
    qf_expect_eq "seeded: a folder deeper than 259" yes "$([ "$(windows_length "$dir")" -gt 259 ] && echo yes)"
}
seed_deep_payload() {
    local file
    file=$(deep_file "$payload" ${#2} "$3")
    local relative=${file#"$payload/"}
    qf_expect_eq "seeded path length in the target" "$3" $((${#2} + 1 + ${#relative}))
}
seed_unicode() {
    earlier_installation "$1"
    mkdir -p "$1/𝒬uill 😀/caf$e_acute" "$payload/𝄞 music/$a_ring"
    printf 'old\n' >"$1/𝒬uill 😀/🦊.txt"
    printf 'old\n' >"$1/𝒬uill 😀/caf$e_acute/caf$e_acute.txt"
    printf 'new\n' >"$payload/𝄞 music/😀😀.dat"
    printf 'new\n' >"$payload/ñ$n_tilde.txt"
    printf 'new\n' >"$payload/𝄞 music/$a_ring/z"
}
seed_unicode_target() {
    earlier_installation "$1"
    mkdir -p "$1/old" && printf 'old\n' >"$1/old/stale.dll"
}
# An empty payload over an earlier installation, which must survive.
seed_empty_payload() {
    rm -rf "${payload:?}"/*
    earlier_installation "$1"
}
seed_zero_byte() { mkdir -p "$payload/empty folder" && : >"$payload/empty.bin"; }
seed_many_files() {
    local folder file
    for folder in $(seq -w 1 50); do
        mkdir -p "$payload/folder $folder"
        for file in $(seq -w 1 40); do printf '%s %s\n' "$folder" "$file" >"$payload/folder $folder/file $file.txt"; done
    done
    # An earlier installation of the same files and a folder more, all to be
    # cleared first.
    cp -r "$payload" "$1"
    mkdir -p "$1/folder 51"
    for file in $(seq -w 1 40); do printf 'stale\n' >"$1/folder 51/file $file.txt"; done
    qf_expect_eq "seeded files" 2003 "$(find "$payload" -type f | wc -l)"
}
seed_held_file() {
    earlier_installation "$1"
    mkdir -p "$1/old/deeper"
    printf 'old\n' >"$1/old/other.dll"
    printf 'old\n' >"$1/old/deeper/held.dll"
    # Held until the case ends and stops it: the hold must not run out
    # before the install tries to clear the target.
    qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file "$2\\old\\deeper\\held.dll" 3600
    qf_expect_eq "seeded: file held" holding "$QF_HOLDER_SAID"
}
seed_file_target() { printf 'not a folder\n' >"$1"; }

ADV_CLEANUP="files_cleanup"
files_cleanup() {
    qf_stop_holder
    qf_set_windows_version win10
    qf_reset
}

# --- the cases ------------------------------------------------------------------
# label | Windows version | target | seed and its argument | outcome
# The version decides the copy's source: the payload's contents ("\*") from
# Windows Vista on, the payload folder itself before.
# What Wine 8 does here: its delete removes read-only, hidden and system files
# and paths of up to 259 characters, and fails part-way on a longer one, so
# the program stops before it deletes anything where an entry's path is
# longer (the whole target stays as it was); a file held open without
# sharing would fail the delete too, and stops the program the same way.
# Its copy takes
# names outside the BMP and combining marks unchanged, copies empty folders
# and zero-byte files, and for an empty payload reports success having
# copied nothing; a payload file whose path in the target would have 259
# characters it leaves out without an error. The program therefore checks
# the payload before it clears anything: no browser in it is error 2, an
# entry too deep for the target (or for the payload folder itself) is error
# 206, and the target stays as it was. The deep payload cases use a target
# at least as long as "C:\setup\Quillfern", so that only the target side
# reaches the limit.
while IFS='|' read -r label version target seed argument outcome; do
    adv_case "$label ($version)"
    qf_set_windows_version "$version"
    qf_reset
    mkdir -p "$(qf_unix_path "$parent")"
    $seed "$(qf_unix_path "$target")" "$target" ${argument:+"$argument"}
    payload_before=$(tree_signature "$payload")
    target_before=$(tree_signature "$(qf_unix_path "$target")")
    outside_before=$(adv_outside_listing "$target")

    adv_run_setup --silent "--path=$target"
    qf_stop_holder

    target_after=$(tree_signature "$(qf_unix_path "$target")")
    case $outcome in
        installed)
            qf_expect_eq "exit code" 1 "$ADV_EXIT"
            qf_expect_eq "message boxes" "" "$ADV_BOXES"
            adv_expect_same "target holds exactly the payload" "$payload_before" "$target_after"
            ;;
        refused-*)
            qf_expect_eq "exit code" 2 "$ADV_EXIT"
            qf_expect_eq "message boxes" "Error|Error. Win32 error code is ${outcome#refused-}" "$ADV_BOXES"
            adv_expect_same "target untouched" "$target_before" "$target_after"
            ;;
        foreign)
            qf_expect_eq "exit code" 2 "$ADV_EXIT"
            qf_expect_eq "message boxes" "Quillfern Setup|$(foreign_files_message "$target")" "$ADV_BOXES"
            adv_expect_same "target untouched" "$target_before" "$target_after"
            ;;
        stopped)
            qf_expect_eq "exit code" 2 "$ADV_EXIT"
            qf_expect_eq "message boxes" "$clearing_failed" "$ADV_BOXES"
            adv_expect_same "target untouched" "$target_before" "$target_after"
            ;;
    esac
    adv_expect_same "drive C: outside the target" "$outside_before" "$(adv_outside_listing "$target")"
# (An unquoted list: the combining mark of one target comes from $e_acute.)
done <<CASES
read-only, hidden and system files in the target|win10|C:\Q\target|seed_attributes||installed
target paths of 259 characters|win10|C:\Q\target|seed_deep_target|259|installed
a target path of 260 characters|win10|C:\Q\target|seed_deep_target|260|stopped
a folder more than 259 characters deep in the target|win10|C:\Q\target|seed_deep_folder||stopped
payload paths of 258 characters in the target|win10|C:\Q\deep payload target|seed_deep_payload|258|installed
a payload path of 259 characters in the target|win10|C:\Q\deep payload target|seed_deep_payload|259|refused-206
names outside the BMP and with combining marks|win10|C:\Q\target|seed_unicode||installed
names outside the BMP and with combining marks|winxp|C:\Q\target|seed_unicode||installed
a target named outside the BMP and with a combining mark|win10|C:\Q\😀 Quill𝒻ern caf$e_acute|seed_unicode_target||installed
an empty payload folder over an earlier installation|win10|C:\Q\target|seed_empty_payload||refused-2
an empty payload folder over an earlier installation|winxp|C:\Q\target|seed_empty_payload||refused-2
a zero-byte file and an empty folder in the payload|win10|C:\Q\target|seed_zero_byte||installed
a zero-byte file and an empty folder in the payload|winxp|C:\Q\target|seed_zero_byte||installed
2,000 files in 50 folders, over an earlier install of them|win10|C:\Q\target|seed_many_files||installed
a file held open in the target|win10|C:\Q\target|seed_held_file||stopped
a target that is a file|win10|C:\Q\target|seed_file_target||foreign
CASES

# --- the forms of the target's path --------------------------------------------
# label | --path= | outcome. One folder, C:\Q\target, with an earlier
# installation, given in each form Windows takes for it (setup runs in
# C:\setup). Installed: the whole payload there, registered at its full path,
# and nothing else on the drive changed; refused: the earlier installation as
# it was. What Wine 8's shell does with the text as given: its delete takes a
# "\\?\" path and its copy does not, and its copy took a relative target for
# another folder than its delete did: both deleted the earlier installation
# and ended with error 2. "C:\Q\x\..\target" made the copy create C:\Q\x,
# and a trailing blank was refused, although Windows takes it for the same
# folder.
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern'
while IFS='|' read -r label form outcome; do
    adv_case "the target's path $label: $form"
    qf_reset
    mkdir -p "$(qf_unix_path "$parent")"
    qf_seed_target 'C:\Q\target'
    target_before=$(tree_signature "$(qf_unix_path 'C:\Q\target')")
    outside_before=$(adv_outside_listing 'C:\Q\target')
    adv_run_setup --silent "--path=$form"
    target_after=$(tree_signature "$(qf_unix_path 'C:\Q\target')")
    case $outcome in
        installed)
            qf_expect_eq "exit code" 1 "$ADV_EXIT"
            qf_expect_eq "message boxes" "" "$ADV_BOXES"
            adv_expect_same "target holds exactly the payload" "$(tree_signature "$payload")" "$target_after"
            qf_expect_eq "registered at the full path" 'C:\Q\target' \
                "$(qf_reg_dump HKCU "$uninstall" | sed -n 's/^value .*|InstallLocation|[0-9]*|[0-9]*|//p')"
            ;;
        refused-*)
            qf_expect_eq "exit code" 2 "$ADV_EXIT"
            qf_expect_eq "message boxes" "Error|Error. Win32 error code is ${outcome#refused-}" "$ADV_BOXES"
            adv_expect_same "earlier installation untouched" "$target_before" "$target_after"
            ;;
        refused)
            qf_expect_eq "exit code" 2 "$ADV_EXIT"
            qf_expect_eq "a message box" yes "$([ -n "$ADV_BOXES" ] && echo yes)"
            adv_expect_same "earlier installation untouched" "$target_before" "$target_after"
            ;;
    esac
    adv_expect_same "drive C: outside the target" "$outside_before" "$(adv_outside_listing 'C:\Q\target')"
done <<'CASES'
as typed in full|C:\Q\target|installed
with forward slashes|C:/Q/target|installed
with a trailing backslash|C:\Q\target\|installed
with doubled backslashes|C:\Q\\target\\|installed
through "." and ".."|C:\Q\x\..\.\target|installed
relative to the current folder|..\Q\target|installed
relative to the current folder of drive C:|C:..\Q\target|installed
relative to the root of the current drive|\Q\target|installed
with a trailing dot|C:\Q\target.|installed
with a trailing blank|C:\Q\target |installed
as a verbatim path|\\?\C:\Q\target|refused-123
as a device path|\\.\C:\Q\target|refused
CASES

