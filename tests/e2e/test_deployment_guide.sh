#!/usr/bin/env bash
# The deployment guide in README.md, run as written: every command block
# marked "<!-- guide: ID -->" is taken from the README and run with cmd /c in
# the setup folder, and its exit code and effects are checked here.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qf_e2e_start

readme=$QF_SOURCE_DIR/README.md
label=$(sed -n 's/^QF_DISPLAY_VERSION:STRING=//p' "$QF_BUILD_DIR/CMakeCache.txt")
readme_label="1.0.0.0 R1" # the label the guide's commands are written with
output=$HOME/guide.out # HOME: the prefix's own, inside the build folder


# write_guide ID FILE: the block, with the build's label, as FILE in the setup folder.
write_guide() {
    qf_guide_block "$1" | sed -e "s/$readme_label/$label/g" -e 's/$/\r/' >"$(qf_unix_path "$QF_SETUP_DIR")/$2"
}

# run_guide ID [FILE]: writes the block as FILE, or as guide-ID.cmd, and runs
# it in the setup folder with cmd /c; the exit code in GUIDE_EXIT, the output
# in GUIDE_OUT.
run_guide() {
    local file=${2:-guide-$1.cmd}
    write_guide "$1" "$file"
    (cd "$(qf_unix_path "$QF_SETUP_DIR")" && QF_WINE_LIMIT=120 wine cmd /c "$QF_SETUP_DIR\\$file" >"$output" 2>/dev/null)
    GUIDE_EXIT=$?
    GUIDE_OUT=$(tr -d '\r' <"$output")
    rm -f "$output"
}

# installed_in CSIDL 'SUBFOLDER': the Windows path of SUBFOLDER in a special folder.
installed_in() { printf '%s\\%s' "$(qf_probe folder "$1")" "$2"; }

qf_case "every command block of the guide is marked and known to this test"
section=$(awk '/^## Deploying Quillfern/ {on = 1; next} /^## / {on = 0} on' "$readme")
# The package's blocks (msi-...) run in test_msi_package.sh.
qf_expect_eq "marked blocks" "per-user all-users detection startup-script powershell msi-install msi-remove" \
    "$(sed -n 's/^<!-- guide: \([a-z-]*\).*-->$/\1/p' <<<"$section" | tr '\n' ' ' | sed 's/ $//')"
qf_expect_eq "fenced blocks" 7 "$(grep -c '^```[a-z]' <<<"$section")"
for id in per-user all-users detection startup-script powershell msi-install msi-remove; do
    if [ -z "$(qf_guide_block "$id")" ]; then qf_fail "no command under guide: $id"; else qf_pass; fi
done

qf_case "per-user command line"
qf_reset
run_guide per-user
qf_expect_eq "exit code" 1 "$GUIDE_EXIT"
per_user=$(installed_in 28 'Programs\Quillfern')
qf_expect_contains "in the local application data folder" '\Programs\Quillfern' "$per_user"
qf_expect_file "$per_user\\moxalo.exe"
rm -rf "$(qf_unix_path "$per_user")"

qf_case "all-users command line and the detection rule"
qf_reset
run_guide detection
qf_expect_eq "detection before the install" 1 "$GUIDE_EXIT"
run_guide all-users
qf_expect_eq "exit code" 1 "$GUIDE_EXIT"
qf_expect_file "$(installed_in 38 'Quillfern')\\moxalo.exe"
run_guide detection
qf_expect_eq "detection after the install" 0 "$GUIDE_EXIT"
qf_expect_contains "detected version" "$label" "$GUIDE_OUT"

qf_case "startup script installs once"
qf_reset
run_guide startup-script install-quillfern.cmd
qf_expect_eq "exit code" 0 "$GUIDE_EXIT"
target=$(installed_in 38 'Quillfern')
qf_expect_file "$target\\moxalo.exe"
printf 'kept\n' >"$(qf_unix_path "$target")/not-reinstalled"
run_guide startup-script install-quillfern.cmd
qf_expect_eq "exit code when installed already" 0 "$GUIDE_EXIT"
qf_expect_file "$target\\not-reinstalled"

qf_case "startup script on a station nobody sees (the system account's): a failure ends by itself"
qf_reset
rm -f "$(qf_unix_path "$QF_SETUP_DIR")/Quillfern/moxalo.exe"
write_guide startup-script install-quillfern.cmd
hidden=$(cd "$(qf_unix_path "$QF_SETUP_DIR")" &&
    QF_WINE_LIMIT=90 qf_probe_run hidden-station 60 cmd.exe /c "$QF_SETUP_DIR\\install-quillfern.cmd" 2>/dev/null |
    tr -d '\r')
qf_expect_eq "the script's exit code" "exit=1" "$(grep -E '^(exit=|timeout)' <<<"$hidden")"
qf_expect_no_file "$(installed_in 38 'Quillfern')\\moxalo.exe"

qf_case "the PowerShell example runs the all-users command line"
all_users=$(qf_guide_block all-users)
arguments=$(qf_guide_block powershell | sed -n "s/.*-ArgumentList \(.*\) -Wait.*/\1/p" | tr -d "'," | tr -s ' ')
qf_expect_eq "arguments" "${all_users#quillfern-setup.exe }" "$arguments"
qf_expect_contains "program" "-FilePath .\\quillfern-setup.exe " "$(qf_guide_block powershell)"
qf_expect_contains "waits and reads the exit code" "-Wait -PassThru" "$(qf_guide_block powershell)"
qf_expect_contains "1 is success" '.ExitCode -ne 1' "$(qf_guide_block powershell)"

qf_reset
