# shellcheck shell=bash disable=SC2034  # sourced: its variables are read by the tests
# The registry layout that a fresh registration into C:\Q writes, and the
# checks that read it back. Sourced after lib.sh by the tests that install and
# then look at the registry.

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
# keys relative to KEY, sorted. The dump's lines are picked in the shell
# itself; only the sort is a process.
values() {
    local dump line found=""
    qf_probe_to dump reg-dump "$1" "$2"
    while IFS= read -r line; do
        [[ $line == "value "* ]] || continue
        line=${line#"value "}
        found+=${line#"$2"}$'\n'
    done <<<"$dump"
    [ -z "$found" ] || LC_ALL=C sort <<<"${found%$'\n'}"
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

# expect_layout REGISTRATION_ROOT [OTHER_UNINSTALL]: the whole layout under
# that root, the HKEY_CLASSES_ROOT copy, and nothing of it under the other
# root; but for an uninstall entry there that must stay, OTHER_UNINSTALL
# being its reg-dump (default "missing").
expect_layout() {
    local root=$1 other_uninstall=${2:-missing} other=HKLM dump
    [ "$root" = HKLM ] && other=HKCU
    qf_expect_eq "document type under $root" "$doctype_layout" "$(values "$root" "$doctype")"
    qf_expect_eq "document type under HKCR" "$doctype_layout" "$(values HKCR QuillfernHTM)"
    qf_expect_eq "client under $root" "$client_layout" "$(values "$root" "$client")"
    qf_expect_eq "uninstall entry under $root" "$uninstall_layout" "$(values "$root" "$uninstall")"
    qf_probe_to dump reg-dump "$other" "$client"
    qf_expect_eq "no client under $other" "missing" "$dump"
    qf_probe_to dump reg-dump "$other" "$uninstall"
    qf_expect_eq "uninstall entry under $other" "$other_uninstall" "$dump"
}

# The three layouts as the checks compare them, sized and sorted: made once,
# not again for every check.
doctype_layout=$(doctype_rows | with_sizes | sorted)
client_layout=$(client_rows | with_sizes | sorted)
uninstall_layout=$(uninstall_rows | with_sizes | sorted)

# registered_value ROOT: the registered-application value under ROOT as
# "name|type|bytes|data" (nothing when it is not there).
registered_value() {
    local dump line
    qf_probe_to dump reg-dump "$1" "$registered"
    while IFS= read -r line; do
        [[ $line == *'|Quilfern|'* ]] && printf '%s\n' "${line#*|}"
    done <<<"$dump"
    return 0
}
expected_registered='Quilfern|1|114|Software\Clients\StartMenuInternet\Quilfern\Capabilities'
