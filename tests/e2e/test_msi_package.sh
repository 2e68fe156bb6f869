#!/usr/bin/env bash
# The Windows Installer package under Wine's msiexec, as Group Policy and
# Intune run it: msiexec /i ... /qn for all users, its result codes, rollback
# of the staged files, upgrade and downgrade, and msiexec /x. The packages are
# made beforehand by tests/e2e/msi_packages.sh (wixl does not run in the
# emulated machine): build target msi_test_packages.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$QF_SOURCE_DIR/tests/e2e/adversarial_lib.sh"
packages=$QF_BUILD_DIR/msi
[ -f "$packages/new.msi" ] && [ -f "$packages/old.msi" ] && [ -f "$packages/same.msi" ] &&
    [ -f "$packages/slow.msi" ] ||
    { QF_CASE=start; qf_fail "no packages in $packages: build the target msi_test_packages first"; exit 1; }
qf_e2e_start

msi_dir='C:\msi'
staging="$QF_PROGRAM_FILES\\Quillfern Setup"
target="$QF_PROGRAM_FILES\\Quillfern"
log="$msi_dir\\install.log"
mkdir -p "$(qf_unix_path "$msi_dir")"
cp "$packages/new.msi" "$packages/old.msi" "$packages/same.msi" "$packages/slow.msi" "$(qf_unix_path "$msi_dir")/"
payload_files=$(qf_files "$QF_SETUP_DIR\\Quillfern")

# msiexec ARGS...: Wine's msiexec with a verbose log, on a window station
# nobody sees, as Group Policy runs it at start-up; its whole exit code in
# MSI_EXIT (a Wine process's own exit status keeps only its low 8 bits, 67
# for 1603), the log's text in MSI_LOG.
msiexec() {
    rm -f "$(qf_unix_path "$log")"
    MSI_EXIT=$(QF_WINE_LIMIT=400 qf_probe_run hidden-station 300 msiexec.exe "$@" /l*v "$log" 2>/dev/null |
        tr -d '\r' | sed -n 's/^exit=//p')
    MSI_LOG=$(tr -d '\0\r' <"$(qf_unix_path "$log")" 2>/dev/null)
}

# msiexec_denied ARGS...: msiexec as msiexec() runs it, but without root's
# rights to pass over file modes (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH):
# every Wine process here runs as root, whom no mode stops, and Wine gives a
# Windows program access denied (5) only where Linux refuses it. A probe of
# its own, a new Wine process, starts it: the serving probe's children keep
# the rights, and these are dropped for good only when a process starts.
msiexec_denied() {
    rm -f "$(qf_unix_path "$log")"
    MSI_EXIT=$(QF_WINE_LIMIT=400 setpriv --bounding-set=-dac_override,-dac_read_search \
        wine "$QF_TOOLS_DIR\\qf-probe.exe" hidden-station 300 msiexec.exe "$@" /l*v "$log" 2>/dev/null |
        tr -d '\r' | sed -n 's/^exit=//p')
    MSI_LOG=$(tr -d '\0\r' <"$(qf_unix_path "$log")" 2>/dev/null)
}

# drive_listing: drive C: as adv_drive_listing gives it, without the
# package's folder, where the logs come and go, and without Windows
# Installer's own cache folder, which its first run makes in a new prefix and
# Windows always has.
drive_listing() { adv_drive_listing | grep -v -F -e './msi/' -e './windows/Installer|d'; }

# registration: the browser's keys and values that setup writes for all
# users, as the probe reads them.
registration() {
    qf_reg_dump HKLM 'Software\Clients\StartMenuInternet'
    qf_reg_dump HKLM 'Software\Classes\QuillfernHTM'
    qf_reg_dump HKLM 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern'
    qf_reg_dump HKLM 'Software\RegisteredApplications'
}

# registry_changes: what changed in the software settings since the
# snapshot "package" (adv_registry_changes), without the empty keys of
# Windows Installer's own product lists, which its first install makes in a
# new prefix and Windows always has (their values, a product left
# registered, still show).
registry_changes() {
    adv_registry_changes package |
        grep -v -E '^[-+]HK.. key Software\\(Classes|Microsoft\\Windows\\CurrentVersion)\\Installer(\\|$)'
}

# package_entries: the uninstall entries of Windows Installer products named
# Quillfern (the package's), one line each.
package_entries() {
    qf_reg_dump HKLM 'Software\Microsoft\Windows\CurrentVersion\Uninstall' |
        grep -E '\\\{[0-9A-F-]+\}\|DisplayName\|.*\|Quillfern$'
}

# clean [PACKAGE...]: the packages a case left installed (new, old) removed,
# and the prefix reset.
clean() {
    local package
    for package in "$@"; do msiexec /x "$msi_dir\\$package.msi" /qn; done
    qf_reset
    rm -rf "$(qf_unix_path "$staging")"
}

# guide ID: the deployment guide's block ID run as a batch file in the
# package's folder, with the package under the name the guide gives it; its
# exit code in MSI_EXIT.
guide() {
    qf_guide_block "$1" | sed -e 's/$/\r/' >"$(qf_unix_path "$msi_dir")/guide.cmd"
    cp "$packages/new.msi" "$(qf_unix_path "$msi_dir")/quillfern-1.0.0.0.msi"
    (cd "$(qf_unix_path "$msi_dir")" && QF_WINE_LIMIT=400 wine cmd /c "$msi_dir\\guide.cmd" >/dev/null 2>&1)
    MSI_EXIT=$?
    rm -f "$(qf_unix_path "$msi_dir")/guide.cmd"
}

qf_case "a hand run of --silent --system-level, to compare the package's registration with"
qf_run_setup --silent --system-level
qf_expect_eq "exit code" 1 "$QF_EXIT"
by_hand=$(registration)
qf_expect_contains "registered" 'QuillfernHTM' "$by_hand"
qf_reset

registration_before=$(registration)
drive_before=$(drive_listing)
registry_lines=$(adv_registry_snapshot package)
qf_expect_eq "registry read" yes "$(adv_snapshot_read "$registry_lines" && echo yes)"

qf_case "msiexec /i /qn: success, the payload in the all-users default, setup's registration"
msiexec /i "$msi_dir\\new.msi" /qn
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
qf_expect_eq "installed files" "$payload_files" "$(qf_files "$target")"
qf_expect_eq "registration" "$by_hand" "$(registration)"
qf_expect_contains "log: setup's exit code" "Quillfern Setup exit code 1 " "$MSI_LOG"
qf_expect_eq "staged" "$(printf './NotoEmoji.ttf\n./Quillfern\n%s\n./quillfern-setup.exe' \
    "$(sed 's|^\./|./Quillfern/|' <<<"$payload_files")" | LC_ALL=C sort)" "$(qf_files "$staging")"
qf_expect_no_file 'C:\windows\Fonts\NotoEmoji.ttf'
qf_expect_no_file "$(qf_probe folder 25)\\Quillfern.lnk"
qf_expect_no_file "$(qf_probe folder 23)\\Quillfern.lnk"
qf_expect_eq "one Windows Installer entry, hidden from Apps & Features" 1 "$(package_entries | grep -c .)"

qf_case "msiexec /x: the browser, its registration and the staged files go, nothing else"
msiexec /x "$msi_dir\\new.msi" /qn
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
qf_expect_contains "log: the folder removed" "Quillfern: the browser's folder $target: removed" "$MSI_LOG"
qf_expect_eq "drive C:" "$drive_before" "$(drive_listing)"
qf_expect_eq "registry" "" "$(registry_changes)"
clean

qf_case "removal with a file of the user's in the browser's folder, held open: the file and the folder stay"
msiexec /i "$msi_dir\\new.msi" /qn
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
printf 'mine\n' >"$(qf_unix_path "$target")/notes.txt"
# The removal looks only at what it deletes: a program holding the user's
# file does not stop it.
qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file "$target\\notes.txt" 3600
qf_expect_eq "seeded: notes.txt held" holding "$QF_HOLDER_SAID"
# A link of that name that the package did not make stays too.
printf 'not the package'"'"'s\n' >"$(qf_unix_path "$(qf_probe folder 25)\\Quillfern.lnk")"
msiexec /x "$msi_dir\\new.msi" /qn
qf_stop_holder
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
qf_expect_contains "log: the folder stays" \
    "Quillfern: the browser's folder $target: the browser's files removed; the folder stays" "$MSI_LOG"
qf_expect_eq "the browser's folder" "./notes.txt" "$(qf_files "$target")"
qf_expect_eq "registration" "$registration_before" "$(registration)"
qf_expect_eq "staged files" "" "$(qf_files "$staging")"
qf_expect_file "$(qf_probe folder 25)\\Quillfern.lnk"
rm -f "$(qf_unix_path "$(qf_probe folder 25)\\Quillfern.lnk")"
clean

qf_case "removal while the browser runs: 1603, nothing removed, the package still installed"
msiexec /i "$msi_dir\\new.msi" /qn
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
installed_registration=$(registration)
qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file "$target\\moxalo.exe" 3600
qf_expect_eq "seeded: moxalo.exe held" holding "$QF_HOLDER_SAID"
msiexec /x "$msi_dir\\new.msi" /qn
qf_stop_holder
qf_expect_eq "msiexec exit code" 1603 "$MSI_EXIT"
qf_expect_contains "log: why, and which file" "holds a file in use (Quillfern is likely running), or one that cannot be opened for deleting: nothing removed: $target\\moxalo.exe" "$MSI_LOG"
qf_expect_eq "installed files" "$payload_files" "$(qf_files "$target")"
qf_expect_eq "registration" "$installed_registration" "$(registration)"
qf_expect_file "$staging\\quillfern-setup.exe"
# Windows rolls the whole removal back and keeps the package's entry; Wine's
# msiexec drops the entry before the failed action, but keeps the product,
# whose removal succeeds once the browser is closed.
msiexec /x "$msi_dir\\new.msi" /qn
qf_expect_eq "the removal again, the browser closed" 0 "$MSI_EXIT"
qf_expect_eq "the browser's folder" "" "$(qf_files "$target")"
qf_expect_eq "registration" "$registration_before" "$(registration)"
clean

qf_case "removal over a registry link in the document type to another program's class: that class stays whole; the link stays, said in the log (1603)"
msiexec /i "$msi_dir\\new.msi" /qn
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
other_class='HKLM\Software\Classes\OtherAppHTML'
qf_expect_eq "seeded: the other class" set "$(qf_probe reg-set "$other_class\shell\open\command|" '"C:\Other\other.exe" %1')"
qf_expect_contains "seeded: a link in the document type" linked \
    "$(qf_probe reg-link 'HKLM\Software\Classes\QuillfernHTM\shell\print' "$other_class\shell")"
other_before=$(qf_reg_dump HKLM 'Software\Classes\OtherAppHTML')
msiexec /x "$msi_dir\\new.msi" /qn
qf_expect_eq "msiexec exit code" 1603 "$MSI_EXIT"
qf_expect_contains "log" "Quillfern: the browser's registration could not all be removed" "$MSI_LOG"
qf_expect_eq "the other class" "$other_before" "$(qf_reg_dump HKLM 'Software\Classes\OtherAppHTML')"
qf_expect_eq "the link stays" "key Software\Classes\QuillfernHTM\shell\print" \
    "$(qf_reg_dump HKLM 'Software\Classes\QuillfernHTM' | grep -x 'key .*\\print')"
qf_reg_delete 'HKLM\Software\Classes\QuillfernHTM\shell\print'
qf_reg_delete "$other_class"
msiexec /x "$msi_dir\\new.msi" /qn
qf_expect_eq "the removal again, the link gone" 0 "$MSI_EXIT"
qf_expect_eq "registration" "$registration_before" "$(registration)"
clean

qf_case "INSTALLDIR, SHORTCUTS=1, EMOJI=1: setup gets the folder, the shortcuts and the font"
msiexec /i "$msi_dir\\new.msi" /qn 'INSTALLDIR=C:\Q Apps\Quillfern\' SHORTCUTS=1 EMOJI=1
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
qf_expect_eq "installed files" "$payload_files" "$(qf_files 'C:\Q Apps\Quillfern')"
qf_expect_file 'C:\windows\Fonts\NotoEmoji.ttf'
qf_expect_file "$(qf_probe folder 25)\\Quillfern.lnk"
qf_expect_file "$(qf_probe folder 23)\\Quillfern.lnk"
# The staged files deleted by hand: the removal knows the browser's files
# from the package itself.
rm -rf "$(qf_unix_path "$staging")"
msiexec /x "$msi_dir\\new.msi" /qn
qf_expect_eq "removal's exit code, without the staged files" 0 "$MSI_EXIT"
qf_expect_contains "log: the shortcuts" "Quillfern: the shortcuts removed" "$MSI_LOG"
qf_expect_contains "log: the font" "Quillfern: the emoji font removed" "$MSI_LOG"
qf_expect_contains "log: the registration" "Quillfern: the browser's registration removed" "$MSI_LOG"
qf_expect_no_file 'C:\Q Apps\Quillfern'
qf_expect_file 'C:\Q Apps'
qf_expect_no_file 'C:\windows\Fonts\NotoEmoji.ttf'
qf_expect_eq "font list entry" "" \
    "$(qf_reg_dump HKLM 'Software\Microsoft\Windows NT\CurrentVersion\Fonts' | grep -F 'Segoe UI Emoji   (TrueType)')"
qf_expect_no_file "$(qf_probe folder 25)\\Quillfern.lnk"
qf_expect_no_file "$(qf_probe folder 23)\\Quillfern.lnk"
rm -rf "$(qf_unix_path 'C:\Q Apps')"
clean

qf_case "removal while the browser's folder cannot be read: 1603, the folder, the registration and the package stay"
msiexec /i "$msi_dir\\new.msi" /qn 'INSTALLDIR=C:\Q Apps\Quillfern\'
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
# The folder that holds the browser's made unreadable (mode 000, and the
# removal's msiexec without root's rights over modes): the browser's folder
# cannot even be looked up, and the removal must not take it for gone.
apps=$(qf_unix_path 'C:\Q Apps')
apps_mode=$(stat -c %a "$apps")
chmod 000 "$apps"
msiexec_denied /x "$msi_dir\\new.msi" /qn
chmod "$apps_mode" "$apps"
qf_expect_eq "removal of an unreadable folder: exit code" 1603 "$MSI_EXIT"
qf_expect_contains "log: the folder" "Quillfern: the browser's folder C:\Q Apps\Quillfern" "$MSI_LOG"
qf_expect_contains "log: the error" " cannot be read (error 5): nothing removed" "$MSI_LOG"
qf_expect_eq "the browser's files stay" "$payload_files" "$(qf_files 'C:\Q Apps\Quillfern')"
qf_expect_contains "the registration stays" 'QuillfernHTM' "$(registration)"

# Windows rolls the failed removal back whole; Wine's msiexec keeps the
# product but not the choices it recorded, so its next removal would look at
# the default folder: the prefix is reset instead.
rm -rf "$(qf_unix_path 'C:\Q Apps')"
clean

qf_case "NOREGISTRY=1: nothing registered"
msiexec /i "$msi_dir\\new.msi" /qn NOREGISTRY=1
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
qf_expect_eq "installed files" "$payload_files" "$(qf_files "$target")"
qf_expect_eq "uninstall entry" missing "$(qf_reg_dump HKLM 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern')"
clean new

qf_case "the deployment guide's package commands: installed with shortcuts, then removed"
guide msi-install
qf_expect_eq "install exit code" 0 "$MSI_EXIT"
qf_expect_eq "installed files" "$payload_files" "$(qf_files "$target")"
qf_expect_file "$(qf_probe folder 25)\\Quillfern.lnk"
qf_expect_file "$msi_dir\\quillfern-install.log"
guide msi-remove
qf_expect_eq "removal exit code" 0 "$MSI_EXIT"
qf_expect_eq "Windows Installer entries" "" "$(package_entries)"
qf_expect_eq "staged files" "" "$(qf_files "$staging")"
rm -f "$(qf_unix_path "$(qf_probe folder 25)\\Quillfern.lnk")" "$(qf_unix_path "$(qf_probe folder 23)\\Quillfern.lnk")"
clean

# refused INSTALLDIR: setup refuses the folder: 1603, the drive as it
# was, nothing staged left, setup's exit code 2 in the log.
refused() {
    local before
    before=$(drive_listing)
    msiexec /i "$msi_dir\\new.msi" /qn "INSTALLDIR=$1"
    qf_expect_eq "msiexec exit code" 1603 "$MSI_EXIT"
    qf_expect_contains "log: setup's exit code" "Quillfern Setup exit code 2 " "$MSI_LOG"
    qf_expect_eq "staged files" "" "$(qf_files "$staging")"
    qf_expect_eq "drive C: unchanged" "$before" "$(drive_listing)"
    qf_expect_eq "Windows Installer entries" "" "$(package_entries)"
}

qf_case "INSTALLDIR a protected folder (Program Files): 1603, rolled back"
refused "$QF_PROGRAM_FILES"
clean

qf_case "INSTALLDIR a folder of other files: 1603, rolled back"
mkdir -p "$(qf_unix_path 'C:\Data')"
printf 'mine\n' >"$(qf_unix_path 'C:\Data')/letter.txt"
refused 'C:\Data'
qf_expect_eq "the other files" "./letter.txt" "$(qf_files 'C:\Data')"
rm -rf "$(qf_unix_path 'C:\Data')"
clean

qf_case "a file of the earlier installation held open: 1603, rolled back"
qf_seed_target "$target"
qf_start_holding "$QF_TOOLS_DIR\\qf-probe.exe" hold-file "$target\\moxalo.exe" 3600
qf_expect_eq "seeded: moxalo.exe held" holding "$QF_HOLDER_SAID"
refused ""
qf_stop_holder
clean

qf_case "SETUPTIMEOUT=0: refused as every value but whole seconds from 1 is, before setup runs"
before=$(drive_listing)
msiexec /i "$msi_dir\\new.msi" /qn SETUPTIMEOUT=0
qf_expect_eq "msiexec exit code" 1603 "$MSI_EXIT"
qf_expect_contains "log: why" "Quillfern: SETUPTIMEOUT is not a number of seconds from 1 to 4294967" "$MSI_LOG"
qf_expect_eq "log: setup not run" "" "$(grep -F 'quillfern-setup.exe" --silent' <<<"$MSI_LOG")"
qf_expect_eq "staged files" "" "$(qf_files "$staging")"
qf_expect_eq "drive C: unchanged" "$before" "$(drive_listing)"
clean

# setup_pids: the Unix processes of the package's quillfern-setup.exe (Wine
# gives a Windows process its command line as its own), read with the
# shell's builtins alone, fast enough to stop setup in its copy.
setup_pids() {
    local proc args
    for proc in /proc/[0-9]*; do
        mapfile -d '' args <"$proc/cmdline" 2>/dev/null || continue
        [[ ${args[*]} == *'Quillfern Setup'[/\\]quillfern-setup.exe* ]] && echo "${proc#/proc/}"
    done
}

# stall_copy FILE SECONDS: run beside the install: once FILE, the large
# payload file, has begun to arrive in the browser's folder, stops setup's
# process there, in the middle of its copy, for SECONDS, as a copy to a slow
# or stuck disk holds it; then lets it go on, ended or not. Says "stopped at
# BYTES" (FILE's size as setup stopped) or why it did not stop setup.
# Stopped from the Linux side: no payload is large enough for its copy to
# outlast a bound of whole seconds in every prefix, and a Windows program
# cannot stop setup without a debugger that would change what ending it does.
stall_copy() {
    local pids=() until=$((SECONDS + 300 * ${QF_WINE_TIME_SCALE:-1}))
    while [ "${#pids[@]}" -eq 0 ] && [ "$SECONDS" -lt "$until" ]; do
        mapfile -t pids < <(setup_pids)
        qf_nap 0.02
    done
    [ "${#pids[@]}" -eq 1 ] || { echo "setup not found: ${pids[*]}"; return; }
    while [ ! -s "$1" ] && [ -d "/proc/${pids[0]}" ]; do qf_nap 0.01; done
    kill -STOP "${pids[0]}" 2>/dev/null || { echo "setup ended before its copy was stopped"; return; }
    echo "stopped at $(stat -c %s "$1")"
    until=$((SECONDS + $2))
    while [ -d "/proc/${pids[0]}" ] && [ "$SECONDS" -lt "$until" ]; do qf_nap 0.2; done
    kill -CONT "${pids[0]}" 2>/dev/null
}

# The bound ends setup while it copies the payload; what it leaves of the
# browser's folder is said in the log, and the next install completes it.
qf_case "SETUPTIMEOUT ends setup in the middle of its copy: 1603, the log says the browser's folder may be incomplete and what completes it"
slow_files=$(cd "$packages/slow/Quillfern" && find . -mindepth 1 | LC_ALL=C sort)
large_size=$(stat -c %s "$packages/slow/Quillfern/resources.pak")
large="$(qf_unix_path "$target")/resources.pak"
# Long enough for setup to start and reach its copy under the slowest Wine;
# setup stays stopped 15 s past it. (Wine's server takes a process for ended
# as it ends it, before its Unix process has gone: that the action waits for
# setup to be gone cannot be seen here.)
bound=$((6 * ${QF_WINE_TIME_SCALE:-1}))
stall_copy "$large" $((bound + 15)) >"$QF_TEST_HOME/stall.log" &
staller=$!
msiexec /i "$msi_dir\\slow.msi" /qn "SETUPTIMEOUT=$bound"
wait "$staller"
stalled=$(cat "$QF_TEST_HOME/stall.log")
rm -f "$QF_TEST_HOME/stall.log"
stopped_at=$(sed -n 's/^stopped at \([0-9]*\)$/\1/p' <<<"$stalled")
qf_expect_eq "seeded: setup stopped in the middle of the large file (of $large_size bytes): $stalled" yes \
    "$([ -n "$stopped_at" ] && [ "$stopped_at" -gt 0 ] && [ "$stopped_at" -lt "$large_size" ] && echo yes)"
qf_expect_eq "msiexec exit code" 1603 "$MSI_EXIT"
qf_expect_contains "log: what the ended setup may have left, and what completes it" \
    "Quillfern: setup did not end within $bound seconds (SETUPTIMEOUT) and was ended: the browser's folder $target may now be incomplete; install the package again (or repair it) with a longer SETUPTIMEOUT to complete it" "$MSI_LOG"
qf_expect_eq "the large file cut short" yes "$([ "$(stat -c %s "$large" 2>/dev/null || echo 0)" -lt "$large_size" ] && echo yes)"
qf_expect_eq "staged files rolled back" "" "$(qf_files "$staging")"
msiexec /i "$msi_dir\\slow.msi" /qn
qf_expect_eq "installed again with the default bound: exit code" 0 "$MSI_EXIT"
qf_expect_eq "installed files" "$slow_files" "$(qf_files "$target")"
qf_expect_eq "the large file whole" "$large_size" "$(stat -c %s "$large" 2>/dev/null)"
clean slow

qf_case "a newer package over an older one: one msiexec /i, one entry"
msiexec /i "$msi_dir\\old.msi" /qn
qf_expect_eq "older package's exit code" 0 "$MSI_EXIT"
msiexec /i "$msi_dir\\new.msi" /qn
qf_expect_eq "newer package's exit code" 0 "$MSI_EXIT"
qf_expect_eq "Windows Installer entries" 1 "$(package_entries | grep -c .)"
qf_expect_eq "installed files" "$payload_files" "$(qf_files "$target")"
qf_expect_contains "the newer setup's uninstall entry" \
    "$(sed -n 's/^QF_DISPLAY_VERSION:STRING=//p' "$QF_BUILD_DIR/CMakeCache.txt")" \
    "$(qf_reg_dump HKLM 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern')"

qf_case "the same version rebuilt (a new product code) replaces the installed package"
msiexec /i "$msi_dir\\same.msi" /qn
qf_expect_eq "msiexec exit code" 0 "$MSI_EXIT"
qf_expect_eq "Windows Installer entries" 1 "$(package_entries | grep -c .)"
qf_expect_eq "installed files" "$payload_files" "$(qf_files "$target")"

# Windows writes the launch condition's message into the log; Wine's msiexec
# fails the condition without writing it.
qf_case "an older package over a newer one: refused"
before=$(drive_listing)
msiexec /i "$msi_dir\\old.msi" /qn
qf_expect_eq "msiexec exit code" 1603 "$MSI_EXIT"
qf_expect_contains "log: the newer product found" "WIX_DOWNGRADE_DETECTED = {" "$MSI_LOG"
qf_expect_eq "Windows Installer entries" 1 "$(package_entries | grep -c .)"
qf_expect_eq "drive C: unchanged" "$before" "$(drive_listing)"

# The same package installed again repairs. (Wine's msiexec /f takes no
# product code, "not implemented", and no package path, 1605. Wine runs the
# whole install again for an installed package even without REINSTALL, which
# Windows needs and the package sets: here this case holds without it.)
qf_case "the same package again is a repair: staged again, setup runs again"
rm -f "$(qf_unix_path "$target")/moxalo.dll" "$(qf_unix_path "$staging")/quillfern-setup.exe"
msiexec /i "$msi_dir\\same.msi" /qn
qf_expect_eq "repair exit code" 0 "$MSI_EXIT"
qf_expect_contains "log: setup ran" "Quillfern Setup exit code 1 " "$MSI_LOG"
qf_expect_eq "installed files" "$payload_files" "$(qf_files "$target")"
qf_expect_file "$staging\\quillfern-setup.exe"
clean same
