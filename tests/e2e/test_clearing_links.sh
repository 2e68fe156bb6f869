#!/usr/bin/env bash
# Links inside the folder that an unattended install of the real
# quillfern-setup.exe would clear. Wine's shell delete enters a link to a
# folder and deletes what it reaches, so an earlier installation that holds
# one (at its top, two folders deep, or leading out of the drive to a Linux
# folder), and an install stopped part-way whose payload-named entry is a
# link, are refused with exit code 2 and the message naming the link: the
# linked files, the link and the whole drive stay as they were. So is a link
# to a file (which Wine lists as a plain file, and whose file its delete
# deletes), in the drive or out of it. A share that cannot be
# reached, which Wine's copy reports as copied, ends with 2 and the
# error-code message, with nothing registered and no shortcut made.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/adversarial_lib.sh"
adv_start "links in the cleared folder" clearing-links

documents=$(qf_probe folder 5)
outside="$QF_BUILD_DIR/wine/outside-$QF_WINE_ARCH"
parent='C:\Q'
target="$parent\\T"
ADV_CLEANUP="links_cleanup"
links_cleanup() {
    rm -rf "$outside" "$(qf_unix_path "$documents")"/qf-*
    qf_reset
}

# The user's files that a link would reach: in Documents and in a Linux
# folder outside the prefix's drive.
user_files="$(qf_unix_path "$documents")"
mkdir -p "$user_files/qf-taxes" "$outside/photos"
printf 'numbers\n' >"$user_files/qf-taxes/2026.txt"
printf 'letter\n' >"$user_files/qf-letter.txt"
printf 'photo\n' >"$outside/photos/holiday.jpg"
printf 'notes\n' >"$outside/notes.txt"

# signature DIR: every entry below DIR (a Unix path, links not followed), its
# type and size, and the MD5 of every file.
signature() {
    (cd "$1" && find . -mindepth 1 -printf '%p|%y|%s\n' && find . -type f -exec md5sum {} +) |
        LC_ALL=C sort
}
documents_before=$(signature "$user_files")
outside_before=$(signature "$outside")
registry_lines=$(adv_registry_snapshot links)
# An empty or failed read must never pass for "unchanged".
qf_expect_eq "Documents listed" yes "$(grep -q 'qf-taxes/2026.txt' <<<"$documents_before" && echo yes)"
qf_expect_eq "the Linux folder listed" yes "$(grep -q 'photos/holiday.jpg' <<<"$outside_before" && echo yes)"
qf_expect_eq "registry read" yes "$(adv_snapshot_read "$registry_lines" && echo yes)"

# Seeds get the target's Unix path.
seed_earlier() {
    mkdir -p "$1/profile/cache"
    printf 'earlier\n' >"$1/moxalo.exe"
    printf 'bookmarks\n' >"$1/profile/bookmarks"
}
link_at_top() { seed_earlier "$1" && ln -s "$user_files" "$1/userdata"; }
link_two_deep() { seed_earlier "$1" && ln -s "$user_files" "$1/profile/cache/disk"; }
link_out_of_drive() { seed_earlier "$1" && ln -s "$outside" "$1/external"; }
# What an install stopped part-way leaves, "locales" being a link.
part_way_link() {
    mkdir -p "$1"
    printf 'library\n' >"$1/moxalo.dll"
    ln -s "$user_files" "$1/locales"
}
file_link() { seed_earlier "$1" && ln -s "$user_files/qf-letter.txt" "$1/letter.txt"; }
linux_file_link() { seed_earlier "$1" && ln -s "$outside/notes.txt" "$1/profile/notes.txt"; }

# label | seed | what the link leads to | the link inside the target
while IFS='|' read -r label seed kind link; do
    adv_case "$label"
    qf_reset
    mkdir -p "$(qf_unix_path "$parent")"
    $seed "$(qf_unix_path "$target")"
    drive_before=$(adv_drive_listing)
    qf_expect_eq "drive listed" yes "$([ "$(wc -l <<<"$drive_before")" -gt 1000 ] && echo yes)"
    adv_run_setup --silent "--path=$target"
    qf_expect_eq "exit code" 2 "$ADV_EXIT"
    qf_expect_eq "message boxes" "Quillfern Setup|$(link_message "$target" "$kind" "$target\\$link")" "$ADV_BOXES"
    adv_expect_same "drive C:" "$drive_before" "$(adv_drive_listing)"
    qf_expect_eq "the link is still there" yes "$([ -L "$(qf_unix_path "$target\\$link")" ] && echo yes)"
    adv_expect_same "registry" "" "$(adv_registry_changes links)"
    adv_expect_same "the files in Documents" "$documents_before" "$(signature "$user_files")"
    adv_expect_same "the Linux folder outside the drive" "$outside_before" "$(signature "$outside")"
done <<'CASES'
an earlier installation with a link to Documents at its top|link_at_top|folder|userdata
an earlier installation with a link two folders deep|link_two_deep|folder|profile\cache\disk
an earlier installation with a link out of the drive to a Linux folder|link_out_of_drive|folder|external
an install stopped part-way whose payload-named entry is a link|part_way_link|folder|locales
an earlier installation with a link to a file of the user's|file_link|file|letter.txt
an earlier installation with a link to a Linux file outside the drive|linux_file_link|file|profile\notes.txt
CASES

# --- a copy that installed nothing ----------------------------------------------
desktop=$(qf_probe folder 16)
for share in '\\nosuchhost\share\QU' '\\127.0.0.1\C$\QU'; do
    adv_case "an unreachable share as the target: $share"
    qf_reset
    # The shortcut an earlier test may have left must not pass for one made.
    rm -f "$(qf_unix_path "$desktop\\Quillfern.lnk")"
    drive_before=$(adv_drive_listing)
    registry_lines=$(adv_registry_snapshot links)
    qf_expect_eq "registry read" yes "$(adv_snapshot_read "$registry_lines" && echo yes)"
    adv_run_setup --silent "--path=$share" --shortcuts
    qf_expect_eq "exit code" 2 "$ADV_EXIT"
    qf_expect_eq "an error-code message with the lookup's code" yes \
        "$(grep -qE '^Error\|Error\. Win32 error code is [1-9][0-9]*$' <<<"$ADV_BOXES" && echo yes)"
    echo "    boxes: $ADV_BOXES"
    adv_expect_same "registry" "" "$(adv_registry_changes links)"
    qf_expect_no_file "$desktop\\Quillfern.lnk"
    adv_expect_same "drive C:" "$drive_before" "$(adv_drive_listing)"
done
