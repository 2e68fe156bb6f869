#!/usr/bin/env bash
# The registry layout of real unattended installs under Wine, read back value
# by value through RegQueryValueExW (type, stored size in bytes, data), for the
# roots that the Windows version and the scope decide.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qf_e2e_start

client='SOFTWARE\Clients\StartMenuInternet\Quilfern'
doctype='Software\Classes\QuillfernHTM'
uninstall='SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern'
registered='SOFTWARE\RegisteredApplications'

# The layout of a fresh registration into C:\Q: "key|value|type|data", keys
# relative to the group's top key; with_sizes adds the stored size that each
# type gives (REG_SZ: 2n + 2 bytes with the terminator, REG_DWORD: 4).
doctype_rows() {
    cat <<'ROWS'
||1|Quillfern HTML Document
\DefaultIcon||1|C:\Q\moxalo.exe,0
\shell\open\command||1|"C:\Q\moxalo.exe" --single-argument %1
ROWS
}
client_rows() {
    cat <<'ROWS'
||1|Quillfern
\Capabilities|ApplicationDescription|1|Quillfern is a web browser targetting legacy versions of Windows and has various other important features.
\Capabilities|ApplicationIcon|1|C:\Q\moxalo.exe,0
\Capabilities|ApplicationName|1|Quillfern
\Capabilities\StartMenu|StartMenuInternet|1|Quilfern
\DefaultIcon||1|C:\Q\moxalo.exe,0
\InstallInfo|HideIconsCommand|1|"C:\Q\moxalo.exe" --hide-icons
\InstallInfo|IconsVisible|4|1
\InstallInfo|ReinstallCommand|1|"C:\Q\moxalo.exe" --make-default-browser
\InstallInfo|ShowIconsCommand|1|"C:\Q\moxalo.exe" --show-icons
\shell\open\command||1|"C:\Q\moxalo.exe" --single-argument %1
ROWS
    local name
    for name in .htm .html .pdf .shtml .svg .webp .xht .xhtml; do
        echo "\\Capabilities\\FileAssociations|$name|1|QuillfernHTM"
    done
    for name in http https irc mailto mms news nntp sms smsto snews tel urn webcal; do
        echo "\\Capabilities\\URLAssociations|$name|1|QuillfernHTM"
    done
}
uninstall_rows() {
    cat <<'ROWS'
|DisplayIcon|1|C:\Q\moxalo.exe
|DisplayName|1|Quillfern
|DisplayVersion|1|1.0.0.0 R1
|EstimatedSize|4|250000
|InstallLocation|1|C:\Q
|NoModify|4|1
|NoRepair|4|1
|UninstallString|1|C:\Q\uninstall.exe
ROWS
}

# values ROOT KEY: the values below ROOT\KEY as "key|value|type|bytes|data",
# keys relative to KEY, sorted.
values() {
    qf_reg_dump "$1" "$2" | sed -n 's/^value //p' | sed "s|^$(sed 's/\\/\\\\/g' <<<"$2")||" | LC_ALL=C sort
}
sorted() { LC_ALL=C sort; }
with_sizes() {
    local key name type data
    while IFS='|' read -r key name type data; do
        if [ "$type" = 4 ]; then
            echo "$key|$name|4|4|$data"
        else
            echo "$key|$name|1|$((2 * ${#data} + 2))|$data"
        fi
    done
}

# expect_layout REGISTRATION_ROOT: the whole layout under that root, the
# HKEY_CLASSES_ROOT copy, and nothing of it under the other root.
expect_layout() {
    local root=$1 other
    other=$([ "$root" = HKLM ] && echo HKCU || echo HKLM)
    qf_expect_eq "document type under $root" "$(doctype_rows | with_sizes | sorted)" "$(values "$root" "$doctype")"
    qf_expect_eq "document type under HKCR" "$(doctype_rows | with_sizes | sorted)" "$(values HKCR QuillfernHTM)"
    qf_expect_eq "client under $root" "$(client_rows | with_sizes | sorted)" "$(values "$root" "$client")"
    qf_expect_eq "uninstall entry under $root" "$(uninstall_rows | with_sizes | sorted)" "$(values "$root" "$uninstall")"
    qf_expect_eq "no client under $other" "missing" "$(qf_reg_dump "$other" "$client")"
    qf_expect_eq "no uninstall entry under $other" "missing" "$(qf_reg_dump "$other" "$uninstall")"
}

registered_value() {
    qf_reg_dump "$1" "$registered" | grep -F '|Quilfern|' | cut -d'|' -f2-
}
expected_registered='Quilfern|1|114|Software\Clients\StartMenuInternet\Quilfern\Capabilities'

# version scope registration-root scope-root
while read -r version scope root scope_root; do
    qf_case "$version, $scope"
    qf_set_windows_version "$version"
    qf_reset
    wine reg add "HKCU\\$registered" /f >/dev/null 2>&1
    wine reg add "HKLM\\$registered" /f >/dev/null 2>&1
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
        wine reg add "$root\\Software\\Clients\\StartMenuInternet\\$name\\Capabilities\\URLAssociations" /v http /d QuillfernHTM /f >/dev/null 2>&1
        wine reg add "$root\\Software\\Clients\\StartMenuInternet\\$name\\shell\\open\\command" /ve /d '"C:\Old\moxalo.exe"' /f >/dev/null 2>&1
    done
    wine reg add "$root\\Software\\Clients\\StartMenuInternet\\quillfern lower" /ve /d other /f >/dev/null 2>&1
    wine reg add "$root\\Software\\Clients\\StartMenuInternet\\OtherBrowser\\shell\\open\\command" /ve /d other.exe /f >/dev/null 2>&1
done
wine reg add 'HKLM\Software\Classes\Old Quilfern Beta\shell\open\command' /ve /d old /f >/dev/null 2>&1
wine reg add "HKLM\\$uninstall" /v DisplayName /d Stale /f >/dev/null 2>&1
qf_run_setup --silent '--path=C:\Q'
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_eq "clients under HKCU" $'OtherBrowser\nQuilfern\nquillfern lower' \
    "$(qf_reg_dump HKCU 'Software\Clients\StartMenuInternet' | sed -n 's/^key Software\\Clients\\StartMenuInternet\\\([^\\]*\)$/\1/p' | sort -f)"
qf_expect_eq "clients under HKLM" $'OtherBrowser\nquillfern lower' \
    "$(qf_reg_dump HKLM 'Software\Clients\StartMenuInternet' | sed -n 's/^key Software\\Clients\\StartMenuInternet\\\([^\\]*\)$/\1/p' | sort -f)"
qf_expect_eq "class key of an old client" "missing" "$(qf_reg_dump HKLM 'Software\Classes\Old Quilfern Beta')"
qf_expect_eq "uninstall entry of this install" "$(uninstall_rows | with_sizes | sorted)" "$(values HKCU "$uninstall")"
qf_expect_eq "old uninstall entry under HKLM" "missing" "$(qf_reg_dump HKLM "$uninstall")"
expect_layout HKCU

qf_case "--no_registry_writes touches nothing"
qf_reset
before=$(qf_reg_dump HKLM Software | md5sum; qf_reg_dump HKCU Software | md5sum)
qf_run_setup --silent '--path=C:\Q' --no_registry_writes
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_eq "registry unchanged" "$before" "$(qf_reg_dump HKLM Software | md5sum; qf_reg_dump HKCU Software | md5sum)"
qf_expect_file 'C:\Q\moxalo.exe'
