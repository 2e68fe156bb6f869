#!/usr/bin/env bash
# The download a person gets, quillfern-<version>-setup.exe, made from the
# sample payload, under Wine: started from a Downloads folder that holds
# nothing else, it installs as setup itself does, passes setup's exit codes
# on, makes a relative --path= absolute against that folder, and leaves
# nothing behind: no private folder, nothing changed outside what setup
# installs. Libraries planted beside it, or beside setup started from its own
# folder, are not loaded; a folder of its would-be name made beforehand is
# never taken. Its private folder cannot be renamed away while it or setup
# runs; a bundle ended while setup runs leaves setup to finish, a removal
# that fails leaves only what it could not remove, and the next run removes
# what such runs left: never a folder in use, another name or through a link.
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/lib.sh"
source "$here/window_lib.sh"
source "$here/install_snapshot_lib.sh"
source "$here/adversarial_lib.sh"
qf_e2e_start

payload_files=$'./locales\n./locales/en-GB.pak\n./moxalo.dll\n./moxalo.exe'
downloads='C:\Downloads'
downloads_dir=$(qf_unix_path "$downloads")
bundle_name=$(basename "$QF_BUNDLE")
rm -rf "$downloads_dir"
mkdir -p "$downloads_dir"
cp "$QF_BUNDLE" "$downloads_dir/$bundle_name"

# start_bundle ARGS...: starts the bundle from the Downloads folder, as a
# double click or a script there does, in the background; qf_wait_setup then
# puts its exit code into QF_EXIT. run_bundle: to its end, no box expected.
start_bundle() {
    (cd "$downloads_dir" && QF_WINE_LIMIT=120 exec wine "$downloads\\$bundle_name" "$@") &
    QF_SETUP_PID=$!
}
run_bundle() {
    start_bundle "$@"
    qf_wait_setup
}

# private_folders: the bundle's folders anywhere on drive C:, as
# FOLDER: FILES... a line each; none when it cleaned up.
private_folders() {
    local folder
    while read -r folder; do
        [ -n "$folder" ] || continue
        echo "$(basename "$folder"): $(cd "$folder" && find . -type f | LC_ALL=C sort | tr '\n' ' ')"
    done < <(find "$WINEPREFIX/drive_c" -regextype posix-extended -type d -regex '.*/qf-[0-9a-f]{32}')
}

# expect_box CAPTION TEXT: setup's message box on screen, pressed OK.
expect_box() {
    local box
    box=$(qf_message_box --press 1)
    qf_expect_eq "caption" "$1" "$(sed -n 's/^caption=//p' <<<"$box")"
    qf_expect_eq "text" "$2" "$(sed -n 's/^text=//p' <<<"$box")"
}

# expect_downloads_alone: the Downloads folder holds the bundle and nothing else.
expect_downloads_alone() {
    qf_expect_eq "Downloads" "./$bundle_name" "$(qf_files "$downloads")"
}

# private_folder_path: the Windows path of the private folder that setup
# runs from (the one that holds it); nothing when there is none.
private_folder_path() {
    local folder
    folder=$(find "$WINEPREFIX/drive_c" -regextype posix-extended -type f \
        -regex '.*/qf-[0-9a-f]{32}/quillfern-setup\.exe' | head -n 1)
    [ -n "$folder" ] || return 0
    folder=${folder%/*}
    folder=${folder#"$WINEPREFIX/drive_c"}
    echo "C:${folder//\//\\}"
}

# bundle_process_id: the bundle that start_bundle started, below its wrapper
# (scripts/lib/bin/wine) and the wrapper's time limit; nothing once it ended.
bundle_process_id() {
    local limit="" program=""
    read -r limit _ <"/proc/$QF_SETUP_PID/task/$QF_SETUP_PID/children"
    [ -n "$limit" ] && read -r program _ <"/proc/$limit/task/$limit/children"
    echo "$program"
}

# expect_rename_refused WHEN FOLDER: another program of the user's cannot
# rename the private folder away.
expect_rename_refused() {
    [ -n "$2" ] || { qf_fail "renaming it $1: no private folder"; return; }
    qf_expect_eq "renaming it $1" "refused" \
        "$(qf_probe rename "$2" "$2-moved" | sed 's/ error=.*//')"
}

# wait_for_setup_end: waits until no setup runs in the prefix (the bundle's
# setup, left running when the bundle was ended, has no wrapper to wait on):
# its current folder is its private folder until then.
wait_for_setup_end() {
    local waited=0
    while qf_wine_programs | grep -q ' quillfern-setup'; do
        [ "$waited" -lt $((60 * ${QF_WINE_TIME_SCALE:-1} * 2)) ] || {
            qf_fail "setup still runs"
            return
        }
        qf_nap 0.5
        waited=$((waited + 1))
    done
    qf_pass
}

qf_case "--silent --path --shortcuts: what setup itself installs, nothing else"
qf_reset_all
qf_run_setup --silent '--path=C:\Q' --shortcuts
qf_expect_eq "setup's exit code" 1 "$QF_EXIT"
by_setup=$(qf_install_snapshot 'C:\Q')
qf_reset_all
before=$(adv_outside_listing 'C:\Q')
run_bundle --silent '--path=C:\Q' --shortcuts
qf_expect_eq "exit code" 1 "$QF_EXIT"
by_bundle=$(qf_install_snapshot 'C:\Q')
qf_expect_contains "payload installed" "$payload_files" "$by_bundle"
adv_expect_same "installs" "$by_setup" "$by_bundle"
qf_expect_eq "no private folder left" "" "$(private_folders)"
# Outside the target only the shortcuts are new: no file of the bundle's.
adv_expect_same "drive C: outside the target and the shortcuts" "$before" \
    "$(adv_outside_listing 'C:\Q' | grep -v 'Quillfern\.lnk|')"
expect_downloads_alone

qf_case "a relative --path= lands in the folder the bundle was started from"
qf_reset_all
run_bundle --silent --path=Quillfern
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_eq "installed files" "$payload_files" "$(qf_files "$downloads\\Quillfern")"
qf_expect_eq "no private folder left" "" "$(private_folders)"
rm -rf "$downloads_dir/Quillfern"

# ARGUMENTS|EXIT CODE|CAPTION|TEXT: setup's refusals, passed on as they are.
while IFS='|' read -r arguments code caption text; do
    qf_case "[$arguments]: setup's exit code $code, nothing left behind"
    qf_reset_all
    before=$(adv_drive_listing)
    registry=$(adv_registry_snapshot bundle)
    adv_snapshot_read "$registry" || qf_fail "registry read: $registry"
    # shellcheck disable=SC2086
    start_bundle $arguments
    expect_box "$caption" "$text"
    qf_wait_setup
    qf_expect_eq "exit code" "$code" "$QF_EXIT"
    adv_expect_same "drive C:" "$before" "$(adv_drive_listing)"
    qf_expect_eq "registry changes" "" "$(adv_registry_changes bundle)"
done <<EOF
--silent --path=.|2|Quillfern Setup|$(foreign_files_message "$downloads")
--silent|0|Quillfern Setup|Failed to specify a valid path for unattended mode. Please provide a valid path and try again.
EOF
expect_downloads_alone

# --- libraries planted beside the programs ----------------------------------
# Under every name that the start-up loads by its full path where Windows
# cannot restrict the search (src/platform/system_libraries.cpp), cabinet.dll
# (the bundle's) and cryptbase.dll (what advapi32 forwards RtlGenRandom to),
# a library that leaves a mark when loaded. Windows takes a library that is
# not a known one from the program's folder first; Wine prefers its own copy
# unless told otherwise, so it is told to prefer native ones for these names,
# as Windows does. All names in one run: a Wine start costs seconds.
planted_names=$(sed -n 's/.*u"\([a-z0-9]*\.dll\)".*Loading::AtStartUp.*/\1/p' \
    "$QF_SOURCE_DIR/src/platform/system_libraries.cpp" | LC_ALL=C sort -u)
planted_names=$(printf '%s\ncabinet.dll\ncryptbase.dll\n' "$planted_names" | LC_ALL=C sort -u)
# plant_libraries DIR: the library under each name in DIR, and Wine told to
# prefer them (WINEDLLOVERRIDES, for the programs started until
# unplant_libraries). All but version.dll: Wine's own user32 imports it
# (Windows' does not), and Wine resolves its libraries' imports through the
# program's search path while it loads the program, where Windows takes a
# known DLL's dependencies from the system folder; told to prefer a native
# version.dll, Wine loads the planted one before the program's first
# instruction (seen with the search restricted and without), which no
# Windows does.
overrides=$WINEDLLOVERRIDES
plant_libraries() {
    local name preferred=""
    for name in $planted_names; do
        cp "$QF_PLANTED_LIBRARY" "$1/$name"
        [ "$name" = version.dll ] || preferred="$preferred;${name%.dll}=n,b"
    done
    export WINEDLLOVERRIDES="$overrides$preferred"
}
unplant_libraries() {
    local name
    export WINEDLLOVERRIDES=$overrides
    for name in $planted_names; do rm -f "$1/$name" "$1/$name.loaded"; done
}
# loaded_libraries DIR: the planted libraries that were loaded, by name;
# "not planted: NAME" for one that is missing, so that a planting that failed
# never passes as "none loaded".
loaded_libraries() {
    local name
    for name in $planted_names; do
        [ -e "$1/$name" ] || echo "not planted: $name"
        [ -e "$1/$name.loaded" ] && echo "$name"
    done
}

qf_case "libraries planted beside the bundle are not loaded"
qf_expect_contains "the start-up's names read" "uxtheme.dll" "$planted_names"
qf_reset_all
plant_libraries "$downloads_dir"
run_bundle --silent '--path=C:\Q' --shortcuts
unplanted=$(loaded_libraries "$downloads_dir")
unplant_libraries "$downloads_dir"
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q')"
qf_expect_eq "planted libraries loaded" "" "$unplanted"

# Setup started from its own download folder, beside its payload, showing its
# window (themed controls, a message box) and saving shortcuts.
qf_case "libraries planted beside setup are not loaded"
qf_reset_all
setup_dir=$(qf_unix_path "$QF_SETUP_DIR")
plant_libraries "$setup_dir"
qf_start_setup
if qf_window_read --wait 30; then
    qf_type_path 'C:\Q'
    qf_click 1003
    qf_press_ok_expecting_success
else
    qf_fail "the window did not open"
    qf_wait_setup
fi
unplanted=$(loaded_libraries "$setup_dir")
unplant_libraries "$setup_dir"
qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q')"
qf_expect_eq "planted libraries loaded" "" "$unplanted"

qf_case "the window: started without switches, it installs when OK is pressed"
qf_reset_all
start_bundle
qf_window_read --wait 30 || qf_fail "the window did not open"
qf_expect_eq "setup runs from its private folder" \
    "./NotoEmoji.ttf ./Quillfern/locales/en-GB.pak ./Quillfern/moxalo.dll ./Quillfern/moxalo.exe ./quillfern-setup.exe " \
    "$(private_folders | sed 's/^qf-[0-9a-f]*: //')"
private=$(private_folder_path)
expect_rename_refused "while the bundle holds it" "$private"
# A scanner that reads a payload file, sharing all but its deletion, until
# after setup has ended: the bundle's removal of that file fails (a program
# of its own, as it holds the file while the case goes on).
qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file "$private\\Quillfern\\moxalo.dll" 600 \
    --share-read-write
qf_expect_eq "the payload file held" "holding" "$QF_HOLDER_SAID"
qf_type_path 'C:\Q'
qf_press_ok_expecting_success
qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q')"
qf_expect_eq "the folder keeps only the file it could not remove" \
    "$(basename "$(qf_unix_path "$private")"): ./Quillfern/moxalo.dll " "$(private_folders)"
qf_stop_holder

qf_case "a bundle ended while setup runs: setup finishes, its folder stays whole until the next run"
qf_reset_all
start_bundle
qf_window_read --wait 30 || qf_fail "the window did not open"
# This run removed what the failed removal above left: no longer held.
qf_expect_eq "one private folder, the running one's" "1" "$(private_folders | grep -c .)"
private=$(private_folder_path)
bundle=$(bundle_process_id)
[ -n "$bundle" ] && kill -KILL "$bundle" || qf_fail "no bundle process to end"
qf_wait_setup
qf_expect_eq "the bundle ended" "137" "$QF_EXIT"
expect_rename_refused "while setup runs in it" "$private"
qf_type_path 'C:\Q'
qf_click 1006
box=$(qf_message_box --wait 60 --press 1)
qf_expect_eq "setup finished" "Quillfern setup has successfully completed." "$(sed -n 's/^text=//p' <<<"$box")"
qf_expect_eq "setup's window closed" "gone" "$(qf_probe window --gone --wait 30)"
wait_for_setup_end
qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q')"
qf_expect_eq "the folder left whole" \
    "./NotoEmoji.ttf ./Quillfern/locales/en-GB.pak ./Quillfern/moxalo.dll ./Quillfern/moxalo.exe ./quillfern-setup.exe " \
    "$(private_folders | sed 's/^qf-[0-9a-f]*: //')"

qf_case "the next run removes what earlier ones left, and nothing else"
qf_reset_all
stale=$(qf_unix_path "$private")
temporary=${stale%/*}
# Of the bundle's own names: one a running setup would hold, one with a link
# inside to a folder outside, one that is itself such a link; and one of
# another name. The folder the links lead to is outside the temporary folder.
in_use=$temporary/qf-0123456789abcdef0123456789abcdef
linked=$temporary/qf-1123456789abcdef0123456789abcdef
link=$temporary/qf-2123456789abcdef0123456789abcdef
other=$temporary/qf-0123456789ABCDEF0123456789abcdef
outside=$WINEPREFIX/drive_c/sweep-outside
rm -rf "$in_use" "$linked" "$link" "$other" "$outside"
mkdir -p "$in_use" "$linked" "$other" "$outside"
printf 'in use\n' >"$in_use/file.txt"
printf 'not a private folder\n' >"$other/file.txt"
printf 'outside\n' >"$outside/file.txt"
ln -s "$outside" "$linked/inside"
ln -s "$outside" "$link"
# Held as a running setup holds its current folder (a program of its own, as
# it holds the folder while the bundle runs).
qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file "${private%\\*}\\${in_use##*/}" 600 \
    --share-read-write
qf_expect_eq "the folder held" "holding" "$QF_HOLDER_SAID"
run_bundle --silent '--path=C:\Q'
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_stop_holder
qf_expect_eq "the ended bundle's folder removed" "gone" "$([ -e "$stale" ] && echo left || echo gone)"
qf_expect_eq "the folder in use left whole" "./file.txt" "$(cd "$in_use" 2>/dev/null && find . -type f)"
qf_expect_eq "another name left alone" "./file.txt" "$(cd "$other" 2>/dev/null && find . -type f)"
qf_expect_eq "the folder a link leads to left whole" "./file.txt" \
    "$(cd "$outside" 2>/dev/null && find . -type f)"
qf_expect_eq "the link of a private name left" "link" "$([ -L "$link" ] && echo link || echo gone)"
rm -rf "$in_use" "$linked" "$link" "$other" "$outside"

# The bundle's names are random: a separate program makes its folder with
# names the test chooses (no probe carries the bundle's code; one Wine start).
qf_case "a folder of the would-be name made beforehand is never taken"
parent='C:\private-folder-check'
parent_dir=$(qf_unix_path "$parent")
rm -rf "$parent_dir"
mkdir -p "$parent_dir/taken"
printf 'someone else\n' >"$parent_dir/taken/theirs.txt"
cp "$QF_PRIVATE_FOLDER_CHECK" "$parent_dir/check.exe"
checked=$(cd "$parent_dir" && wine "$parent\\check.exe" "$parent" 2>/dev/null | tr -d '\r')
qf_expect_eq "taken" "taken refused error=183" "$(grep '^taken ' <<<"$checked")"
qf_expect_eq "the taken folder as it was" "./theirs.txt" "$(qf_files "$parent\\taken")"
qf_expect_eq "fresh" "fresh created" "$(grep '^fresh created' <<<"$checked")"
# Held, it cannot be renamed (a sharing violation); let go, it can.
qf_expect_eq "renaming it while held" "held refused error=32" "$(grep '^held ' <<<"$checked")"
qf_expect_eq "renaming it once let go" "released renamed" "$(grep '^released ' <<<"$checked")"
# outsiders LABEL: whom the access list on the check's LABEL line lets in
# besides the user the check ran as (its "user sid=" line), SYSTEM and the
# Administrators, an entry a line; "none" when nobody, "no list" when there
# is none, "no user" when the user's SID was not read (any other account's
# entry then counts). (Wine keeps a folder's access list as its Unix mode
# bits: the list it gives back is the one it makes of them, neither
# protected nor naming the Administrators.)
user_sid=$(sed -n 's/^user sid=\(S-1-5-[0-9-]*\)$/\1/p' <<<"$checked")
outsiders() {
    local list
    list=$(sed -n "s/^$1 acl=//p" <<<"$checked")
    [[ $list == D:* ]] || { echo "no list: ${list:-nothing}"; return; }
    [ -n "$user_sid" ] || { echo "no user"; return; }
    list=$(grep -oE '\([^)]*\)' <<<"$list" | grep -vE ";;;($user_sid|SY|BA)\)$")
    echo "${list:-none}"
}
qf_expect_eq "the fresh folder lets in nobody else" "none" "$(outsiders fresh)"
qf_expect_eq "the bundle's own lets in nobody else" "none" "$(outsiders random)"
# The look above must tell a folder open to others apart: one made as any
# program makes a folder lets others read it.
qf_expect_eq "a plain folder lets others in" "yes" \
    "$(outsiders plain | grep -qvE '^(none|no list)' && echo yes)"
qf_expect_eq "random name in the temporary folder" "1" \
    "$(grep -cE '^random name=qf-[0-9a-f]{32}$' <<<"$checked")"
rm -rf "$parent_dir"

qf_reset_all
rm -rf "$downloads_dir"
