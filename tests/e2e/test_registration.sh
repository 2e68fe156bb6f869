#!/usr/bin/env bash
# The registry layout of real unattended installs under Wine, read back value
# by value through RegQueryValueExW (type, stored size in bytes, data), for the
# roots that the Windows version and the scope decide.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qf_e2e_start

source "$(dirname "${BASH_SOURCE[0]}")/layout_lib.sh"

# version scope registration-root scope-root
while read -r version scope root scope_root; do
    qf_case "$version, $scope"
    qf_set_windows_version "$version"
    qf_reset
    qf_reg_set "HKCU\\$registered"
    qf_reg_set "HKLM\\$registered"
    scope_switch=()
    [ "$scope" = all-users ] && scope_switch=(--system-level)
    qf_run_setup --silent '--path=C:\Q' "${scope_switch[@]}"
    qf_expect_eq "exit code" 1 "$QF_EXIT"
    expect_layout "$root"
    qf_expect_eq "registered application under $scope_root" "$expected_registered" "$(registered_value "$scope_root")"
    other_scope=$([ "$scope_root" = HKLM ] && echo HKCU || echo HKLM)
    qf_expect_eq "no registered application under $other_scope" "" "$(registered_value "$other_scope")"
done <<'CASES'
win7 per-user HKLM HKCU
win7 all-users HKLM HKLM
win10 per-user HKCU HKCU
win10 all-users HKLM HKLM
CASES
qf_set_windows_version win10

qf_case "RegisteredApplications is opened, never created"
qf_reset
qf_reg_delete "HKCU\\$registered"
qf_run_setup --silent '--path=C:\Q'
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_eq "key still missing" "missing" "$(qf_reg_dump HKCU "$registered")"

qf_case "earlier registrations are removed"
qf_reset
for root in HKCU HKLM; do
    for name in Quillfern 'Old Quilfern Beta'; do
        qf_reg_set "$root\\Software\\Clients\\StartMenuInternet\\$name\\Capabilities\\URLAssociations|http" QuillfernHTM
        qf_reg_set "$root\\Software\\Clients\\StartMenuInternet\\$name\\shell\\open\\command|" '"C:\Old\moxalo.exe"'
    done
    qf_reg_set "$root\\Software\\Clients\\StartMenuInternet\\quillfern lower|" other
    qf_reg_set "$root\\Software\\Clients\\StartMenuInternet\\OtherBrowser\\shell\\open\\command|" other.exe
done
qf_reg_set 'HKLM\Software\Classes\Old Quilfern Beta\shell\open\command|' old
qf_reg_set "HKLM\\$uninstall|DisplayName" Stale
qf_run_setup --silent '--path=C:\Q'
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_eq "clients under HKCU" $'OtherBrowser\nQuilfern\nquillfern lower' \
    "$(qf_reg_dump HKCU 'Software\Clients\StartMenuInternet' | sed -n 's/^key Software\\Clients\\StartMenuInternet\\\([^\\]*\)$/\1/p' | sort -f)"
qf_expect_eq "clients under HKLM" $'OtherBrowser\nquillfern lower' \
    "$(qf_reg_dump HKLM 'Software\Clients\StartMenuInternet' | sed -n 's/^key Software\\Clients\\StartMenuInternet\\\([^\\]*\)$/\1/p' | sort -f)"
qf_expect_eq "class key of an old client" "missing" "$(qf_reg_dump HKLM 'Software\Classes\Old Quilfern Beta')"
qf_expect_eq "uninstall entry of this install" "$uninstall_layout" "$(values HKCU "$uninstall")"
qf_expect_eq "old uninstall entry under HKLM" "missing" "$(qf_reg_dump HKLM "$uninstall")"
expect_layout HKCU

# software_snapshot: every key and value below HKCU\Software and HKLM\Software
# (which holds HKEY_CLASSES_ROOT), each line led by its root, but for Wine's
# own settings (Software\Wine), which Wine rewrites as programs start.
software_snapshot() {
    local root
    for root in HKCU HKLM; do qf_reg_dump "$root" Software | sed "s/^/$root /"; done |
        grep -v -i -E '^HK.. (key|value) Software\\Wine($|[\\|])'
}

qf_case "--no_registry_writes touches nothing"
qf_reset
before=$(software_snapshot)
# Both hives were read, not an empty or failed answer that an equally empty
# answer afterwards would match.
qf_expect_eq "both hives read" "HKCU key Software|HKLM key Software" \
    "$(grep -x -E 'HK.. key Software' <<<"$before" | paste -s -d'|')"
qf_run_setup --silent '--path=C:\Q' --no_registry_writes
qf_expect_eq "exit code" 1 "$QF_EXIT"
after=$(software_snapshot)
qf_expect_eq "registry unchanged" "" "$(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | head -n 8)"
qf_expect_eq "registry read after the install" "$(wc -l <<<"$before")" "$(wc -l <<<"$after")"
qf_expect_file 'C:\Q\moxalo.exe'
