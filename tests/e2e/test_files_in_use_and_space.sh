#!/usr/bin/env bash
# Installs that would fail part-way, under Wine on the real
# quillfern-setup.exe, found before anything is deleted: a file of the
# earlier installation held open by another process without sharing its
# deletion, or sharing everything (the delete would mark it and go on, and
# the folder could not be removed), and the browser running from the target,
# its files writable or all read-only, each the entry the folder's listing
# gives last, so that a delete would have removed every other file first; a
# payload file that another process holds without sharing; a drive without room for the payload (a small file
# system mounted for the case and mapped as drive Q:). Each ends with exit
# code 2 and its message while the whole of drive C: (and of Q:) stays as it
# was; once the file is let go, or with the earlier installation's room
# counted, the same install ends installed. A drive whose clusters cannot
# take 400 small files ends with an error code too, never "installed".
# The mounts need root, as the test run has.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/adversarial_lib.sh"
adv_start "files in use and drives without room" files-in-use-and-space

target='C:\Q'
clearing_failed="Quillfern Setup|Clearing of target directory failed. Quillfern is likely running or a file permission issue is occurring.\\nCheck Task Manager's Processes tab for instances of moxalo.exe, close them and try again."
no_room="Error|Error. Win32 error code is 112"
payload=$(qf_unix_path "$QF_SETUP_DIR\\Quillfern")
small_dir="$QF_BUILD_DIR/wine/small-drive-$QF_WINE_ARCH"
small_mounted=""

ADV_CLEANUP="in_use_cleanup"
in_use_cleanup() {
    qf_stop_holder
    unmount_small_drive
    qf_reset
}

# forty_files DIR NAME: an earlier installation of forty files in DIR (a
# Unix path): the browser and 39 more, NAME01.pak to NAME39.pak.
forty_files() {
    local i
    mkdir -p "$1"
    printf 'earlier browser\n' >"$1/moxalo.exe"
    for i in $(seq -w 1 39); do printf 'earlier %s\n' "$i" >"$1/$2$i.pak"; done
}

# expect_listed_last FOLDER NAME: the folder lists forty entries, NAME last
# (Windows and Wine list a folder's names in order).
expect_listed_last() {
    local listing
    listing=$(qf_probe list "$1")
    qf_expect_eq "seeded: forty files listed" 40 "$(grep -c . <<<"$listing")"
    qf_expect_eq "seeded: listed last" "$2" "$(tail -n 1 <<<"$listing")"
}

# expect_refused_then_installed HELD BOXES: the install ends 2 with BOXES while
# HELD is held, drive C: unchanged; once it is let go, the same install ends
# installed with exactly the payload.
expect_refused_then_installed() {
    local before
    before=$(adv_drive_listing)
    adv_run_setup --silent "--path=$target"
    qf_expect_eq "exit code while $1 is held" 2 "$ADV_EXIT"
    qf_expect_eq "message boxes" "$2" "$ADV_BOXES"
    adv_expect_same "drive C:" "$before" "$(adv_drive_listing)"
    qf_stop_holder
    adv_run_setup --silent "--path=$target"
    qf_expect_eq "exit code once $1 is let go" 1 "$ADV_EXIT"
    qf_expect_eq "message boxes once let go" "" "$ADV_BOXES"
    qf_expect_eq "the target holds exactly the payload" "$(qf_files "$QF_SETUP_DIR\\Quillfern")" "$(qf_files "$target")"
}

adv_case "a file listed last of forty, held open without delete sharing: 2 and nothing deleted; let go: 1"
qf_reset
forty_files "$(qf_unix_path "$target")" part
expect_listed_last "$target" part39.pak
qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file "$target\\part39.pak" 3600 --share-read-write
qf_expect_eq "seeded: part39.pak held" holding "$QF_HOLDER_SAID"
expect_refused_then_installed part39.pak "$clearing_failed"

# A copy of the probe stands in for the browser: a program that waits.
adv_case "the browser running from the target, listed last of forty: 2 and nothing deleted; ended: 1"
qf_reset
forty_files "$(qf_unix_path "$target")" library
expect_listed_last "$target" moxalo.exe
cp "$(qf_unix_path "$QF_TOOLS_DIR")/qf-probe.exe" "$(qf_unix_path "$target")/moxalo.exe"
qf_start_holding "$target\\moxalo.exe" hold-mutex 'Local\QuillfernRunning' 3600
qf_expect_eq "seeded: moxalo.exe running" holding "$QF_HOLDER_SAID"
expect_refused_then_installed moxalo.exe "$clearing_failed"

# Read-only, the browser refuses the open for writing for its attribute
# whether it runs or not: the running programs' modules tell instead.
adv_case "forty read-only files, the browser running from the target: 2 and nothing deleted; ended: 1"
qf_reset
forty_files "$(qf_unix_path "$target")" library
cp "$(qf_unix_path "$QF_TOOLS_DIR")/qf-probe.exe" "$(qf_unix_path "$target")/moxalo.exe"
chmod a-w "$(qf_unix_path "$target")"/*
qf_expect_eq "seeded: forty read-only files" 40 "$(find "$(qf_unix_path "$target")" -type f ! -perm /222 | wc -l)"
expect_listed_last "$target" moxalo.exe
qf_start_holding "$target\\moxalo.exe" hold-mutex 'Local\QuillfernRunning' 3600
qf_expect_eq "seeded: moxalo.exe running" holding "$QF_HOLDER_SAID"
expect_refused_then_installed moxalo.exe "$clearing_failed"

# Under Wine, as before Windows 10 1903, a file held by a holder that shares
# its deletion stays until it is let go: the delete would remove every other
# file and then fail on its folder.
adv_case "a file listed last of forty, held sharing everything: stopped before anything is deleted, or installed whole"
qf_reset
forty_files "$(qf_unix_path "$target")" part
expect_listed_last "$target" part39.pak
qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file "$target\\part39.pak" 3600 --share-all
qf_expect_eq "seeded: part39.pak held" holding "$QF_HOLDER_SAID"
before=$(adv_drive_listing)
adv_run_setup --silent "--path=$target"
case $ADV_EXIT in
    2)
        qf_expect_eq "message boxes" "$clearing_failed" "$ADV_BOXES"
        adv_expect_same "drive C:" "$before" "$(adv_drive_listing)"
        ;;
    *)
        qf_expect_eq "exit code: stopped (2) or installed (1)" 1 "$ADV_EXIT"
        qf_expect_eq "the target holds exactly the payload" "$(qf_files "$QF_SETUP_DIR\\Quillfern")" "$(qf_files "$target")"
        ;;
esac
qf_stop_holder
adv_run_setup --silent "--path=$target"
qf_expect_eq "exit code once part39.pak is let go" 1 "$ADV_EXIT"
qf_expect_eq "the target holds exactly the payload once let go" "$(qf_files "$QF_SETUP_DIR\\Quillfern")" "$(qf_files "$target")"

# expect_refused_leaving_all TARGET BOXES: an unattended install into TARGET
# with shortcuts ends with exit code 2 and the message boxes BOXES, and
# leaves drive C: (no shortcut either) and the registry as they were.
expect_refused_leaving_all() {
    local registry_lines before
    registry_lines=$(adv_registry_snapshot files)
    qf_expect_eq "registry read" yes "$(adv_snapshot_read "$registry_lines" && echo yes)"
    before=$(adv_drive_listing)
    adv_run_setup --silent "--path=$1" --shortcuts
    qf_expect_eq "exit code" 2 "$ADV_EXIT"
    qf_expect_eq "message boxes" "$2" "$ADV_BOXES"
    adv_expect_same "drive C: (no shortcut)" "$before" "$(adv_drive_listing)"
    adv_expect_same "registry" "" "$(adv_registry_changes files)"
}

adv_case "a payload file held without sharing: error 32, the earlier installation whole, nothing registered, no shortcut"
qf_reset
forty_files "$(qf_unix_path "$target")" part
qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file "$QF_SETUP_DIR\\Quillfern\\moxalo.exe" 3600
qf_expect_eq "seeded: the payload's moxalo.exe held" holding "$QF_HOLDER_SAID"
expect_refused_leaving_all "$target" "Error|Error. Win32 error code is 32"
qf_stop_holder

# --- a small drive ----------------------------------------------------------------

# mount_small_drive SIZE: a file system of SIZE (tmpfs, 4,096-byte blocks)
# mounted in the build folder and mapped as drive Q: of the prefix.
mount_small_drive() {
    unmount_small_drive
    mkdir -p "$small_dir"
    if ! mount -t tmpfs -o "size=$1,mode=0755" qf-small-drive "$small_dir"; then
        qf_fail "a $1 file system could not be mounted (the test needs root)"
        return 1
    fi
    small_mounted=yes
    qf_relink "$small_dir" "$WINEPREFIX/dosdevices/q:"
}
unmount_small_drive() {
    rm -f "$WINEPREFIX/dosdevices/q:"
    if [ -n "$small_mounted" ]; then
        umount "$small_dir" 2>/dev/null || umount -l "$small_dir"
        small_mounted=""
    fi
    [ -d "$small_dir" ] && rmdir "$small_dir"
    return 0
}
# files_and_sizes DIR: every entry below DIR, a file with its size; sorted.
files_and_sizes() {
    (cd "$1" && find . -mindepth 1 -type d -printf '%p|d\n' -o -printf '%p|%s\n') | LC_ALL=C sort
}
small_listing() {
    (cd "$small_dir" && find . -printf '%p|%y|%s|%T@\n' && find . -type f -print0 | xargs -0 -r md5sum) |
        LC_ALL=C sort
}

# small_drive_case SIZE EARLIER PAYLOAD OUTCOME: on a drive of SIZE, an
# earlier installation whose browser has EARLIER bytes (none: 0), a payload
# with a file of PAYLOAD bytes more; OUTCOME installed or no-room.
small_drive_case() {
    qf_reset
    mount_small_drive "$1" || return 0
    if [ "$2" -gt 0 ]; then
        mkdir -p "$small_dir/Q"
        head -c "$2" /dev/urandom >"$small_dir/Q/moxalo.exe"
    fi
    head -c "$3" /dev/urandom >"$payload/big.pak"
    local before_c before_q
    before_c=$(adv_drive_listing)
    before_q=$(small_listing)
    adv_run_setup --silent '--path=Q:\Q' --shortcuts
    case $4 in
        installed)
            qf_expect_eq "exit code" 1 "$ADV_EXIT"
            qf_expect_eq "message boxes" "" "$ADV_BOXES"
            qf_expect_eq "the target holds exactly the payload" "$(files_and_sizes "$payload")" \
                "$(files_and_sizes "$small_dir/Q")"
            ;;
        no-room)
            qf_expect_eq "exit code" 2 "$ADV_EXIT"
            qf_expect_eq "message boxes" "$no_room" "$ADV_BOXES"
            adv_expect_same "drive Q:" "$before_q" "$(small_listing)"
            adv_expect_same "drive C: (no shortcut)" "$before_c" "$(adv_drive_listing)"
            ;;
    esac
    unmount_small_drive
}

adv_case "a 4 MB drive, an earlier installation of 2 MB and a payload of 5 MB: 112, nothing deleted"
small_drive_case 4m $((2 * 1024 * 1024)) $((5 * 1024 * 1024)) no-room

adv_case "a 4 MB drive: a payload of 2.5 MB fits only with the earlier 2.5 MB counted: 1"
small_drive_case 4m $((5 * 512 * 1024)) $((5 * 512 * 1024)) installed

# Its bytes fit many times over; its clusters do not. Wine's copy reports
# success over files it could not write, so only the count of clusters (or
# the check after the copy) tells.
adv_case "a 1 MB drive and a payload with 400 files of 10 bytes: an error code, never 1, nothing registered"
qf_reset
mount_small_drive 1m && {
    mkdir -p "$payload/many"
    for i in $(seq -w 1 400); do printf 'files %s\n' "$i" >"$payload/many/f$i"; done
    qf_expect_eq "seeded: 400 files of 10 bytes" "400 4000" "$(find "$payload/many" -type f | wc -l) $(cat "$payload/many"/* | wc -c)"
    expect_refused_leaving_all 'Q:\Q' "$no_room"
    unmount_small_drive
}
