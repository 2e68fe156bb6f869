#!/usr/bin/env bash
# Unattended installs of the real quillfern-setup.exe under Wine over hostile
# registries: ten thousand clients, names up to the registry's 255-character
# limit, open commands of the wrong type or at the edge of their buffer, a
# client with verbs of its own, and no "RegisteredApplications" key. Every
# install must end with exit code 1 and the layout of a fresh registration,
# leave exactly the earlier registrations that the removal is designed to
# leave, and touch no unrelated key. Where the setup window reads the same
# registry (the folder it proposes), that is checked before the install.
# Last, registry links among the browser's keys: the removal deletes nothing
# through them, and the writer writes nothing through them (it leaves out
# what lies behind a link and writes the rest), per user, for all users and
# on Windows 7.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/layout_lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/adversarial_lib.sh"
adv_start "adversarial registries" adversarial-registries

category='Software\Clients\StartMenuInternet'
# The Windows version of the setup program alone, for the writer's cases.
appdefaults='HKCU\Software\Wine\AppDefaults\quillfern-setup.exe'
program_files_proposal="$QF_PROGRAM_FILES\\Quillfern"

# --- seeding the registry in bulk ---------------------------------------------
# One .reg file per case, imported by a single regedit run: ten thousand keys
# take well under a second this way, where one "reg add" each would take
# an hour.
seed_file=$(qf_unix_path "$QF_TOOLS_DIR\\adv-seed.reg")
seed_reset() { printf 'Windows Registry Editor Version 5.00\r\n\r\n' >"$seed_file"; }
# hive NAME ROOT, reg_text NAME TEXT: into the variable NAME, ROOT's name in
# a .reg file, and TEXT as a .reg file's quoted text. Into variables: a case
# writes hundreds of seeds, and a subshell for each costs a slow machine more
# than the import.
hive() {
    if [ "$2" = HKLM ]; then printf -v "$1" '%s' HKEY_LOCAL_MACHINE; else printf -v "$1" '%s' HKEY_CURRENT_USER; fi
}
reg_text() {
    local qf_text=${2//\\/\\\\}
    printf -v "$1" '"%s"' "${qf_text//\"/\\\"}"
}
# seed_value ROOT PATH NAME TYPE DATA: TYPE sz or dword; an empty NAME is the
# key's default value. seed_no_default ROOT PATH, seed_no_value ROOT PATH NAME
# and seed_no_key ROOT PATH delete a default value, a value and a key tree.
seed_no_default() {
    local root
    hive root "$1"
    printf '[%s\\%s]\r\n@=-\r\n' "$root" "$2" >>"$seed_file"
}
seed_no_value() {
    local root name
    hive root "$1"
    reg_text name "$3"
    printf '[%s\\%s]\r\n%s=-\r\n' "$root" "$2" "$name" >>"$seed_file"
}
seed_no_key() {
    local root
    hive root "$1"
    printf '[-%s\\%s]\r\n' "$root" "$2" >>"$seed_file"
}
seed_value() {
    local root name='@' data
    hive root "$1"
    [ -n "$3" ] && reg_text name "$3"
    case $4 in
        sz) reg_text data "$5" ;;
        dword) printf -v data 'dword:%08x' "$5" ;;
    esac
    printf '[%s\\%s]\r\n%s=%s\r\n' "$root" "$2" "$name" "$data" >>"$seed_file"
}
seed_import() {
    qf_regedit /S "$QF_TOOLS_DIR\\adv-seed.reg" >/dev/null 2>&1
    rm -f "$seed_file"
}

# seed_client ROOT NAME FOLDER: an earlier registration of the browser from
# FOLDER as a client NAME, with every key the removal knows and a class key of
# the same name (remembered in seeded_classes, for the reset).
seeded_classes=()
seed_client() {
    seeded_classes+=("$1|Software\\Classes\\$2")
    local key="$category\\$2" command="\"$3\\moxalo.exe\" --single-argument %1"
    seed_value "$1" "$key" '' sz Quillfern
    seed_value "$1" "$key\\Capabilities" ApplicationName sz Quillfern
    seed_value "$1" "$key\\Capabilities\\FileAssociations" .htm sz QuillfernHTM
    seed_value "$1" "$key\\Capabilities\\StartMenu" StartMenuInternet sz Quilfern
    seed_value "$1" "$key\\Capabilities\\URLAssociations" http sz QuillfernHTM
    seed_value "$1" "$key\\DefaultIcon" '' sz "$3\\moxalo.exe,0"
    seed_value "$1" "$key\\InstallInfo" IconsVisible dword 1
    seed_value "$1" "$key\\shell\\open\\command" '' sz "$command"
    seed_value "$1" "Software\\Classes\\$2\\shell\\open\\command" '' sz "$command"
    seed_value "$1" "Software\\Classes\\$2\\DefaultIcon" '' sz "$3\\moxalo.exe,0"
}

# What every case starts from besides its own seeds: other browsers' clients
# (one whose name holds the product name in lower case only, which is not a
# match), another program's uninstall entry, a stale uninstall entry of the
# browser, and other registered applications.
seed_neighbours() {
    local root
    for root in HKCU HKLM; do
        seed_value "$root" "$category\\OtherBrowser\\shell\\open\\command" '' sz '"C:\Other\other.exe" %1'
        seed_value "$root" "$category\\quillfern lower\\shell\\open\\command" '' sz '"C:\Lower\moxalo.exe"'
        seed_value "$root" 'Software\RegisteredApplications' OtherBrowser sz 'Software\Clients\StartMenuInternet\OtherBrowser\Capabilities'
        seed_value "$root" 'Software\Classes\OtherBrowserHTML\shell\open\command' '' sz '"C:\Other\other.exe" %1'
    done
    seed_value HKLM 'Software\Microsoft\Windows\CurrentVersion\Uninstall\OtherApp' DisplayName sz 'Other App'
    seed_value HKLM "$uninstall" DisplayName sz 'Quillfern (stale)'
}

# --- registry links ---------------------------------------------------------------
# Regedit can make no registry link and would delete through one, so the
# probe makes the case's links (LINK|TARGET, both ROOT\PATH, the target an
# existing key) after the seeds and deletes each link itself before the next
# seeds.
links=()
made_links=()
uninstall_linked=no
make_links() {
    local pair
    for pair in "${links[@]}"; do
        qf_expect_eq "registry link made: ${pair%%|*}" linked \
            "$(qf_probe reg-link "${pair%%|*}" "${pair#*|}" | cut -d' ' -f1)"
        made_links+=("${pair%%|*}")
    done
    links=()
}
delete_links() {
    local link
    for link in "${made_links[@]}"; do qf_reg_delete "$link"; done
    made_links=()
}

# --- before and after -----------------------------------------------------------
# The whole of HKEY_CURRENT_USER\Software and HKEY_LOCAL_MACHINE\Software
# (which holds HKEY_CLASSES_ROOT), every key and value, each line led by its
# root: kept by the serving probe before an install and compared there after
# it, so that only what changed comes through the shell (the ten thousand
# clients of a case are tens of thousands of lines each time).
trees=(HKCU Software HKLM Software)

# named: the lines that name the browser ("Quillfern" or "Quilfern"), as the
# registry holds them now.
named() { qf_probe reg-lines Quillfern Quilfern -- "${trees[@]}" | grep -v '^matched [0-9]*$'; }

# classify PART: the lines of a snapshot that belong to PART:
#   unrelated  everything the install must leave as it was: all but Wine's own
#              settings (Software\Wine, which Wine rewrites as programs start)
#              and the keys named after the browser;
#   earlier    keys with "Quillfern" or "Quilfern" in a name (case-sensitive,
#              as the removal matches) other than the fresh layout's own:
#              the earlier registrations that the removal may delete.
# The fresh layout (the "Quilfern" client, "QuillfernHTM", the uninstall entry
# and the registered-application value) is checked by expect_layout; the keys
# that lead to it belong to it.
classify() {
    LC_ALL=C awk -v part="$1" '
    {
        # A line of a difference keeps its mark: "-" gone, "+" new.
        mark = ""
        if ($0 ~ /^[-+]/) { mark = substr($0, 1, 1); $0 = substr($0, 2) }
        root = $1; kind = $2
        rest = substr($0, length(root) + length(kind) + 3)
        path = rest; name = ""
        if (kind == "value") {
            split(rest, field, "|"); path = field[1]; name = field[2]
        }
        lower = tolower(path)
        wine = lower ~ /^software\\wine(\\|$)/
        fresh = lower ~ /^software\\clients\\startmenuinternet\\quilfern(\\|$)/ ||
                lower ~ /^software\\classes\\quillfernhtm(\\|$)/ ||
                lower ~ /^software\\microsoft\\windows\\currentversion\\uninstall\\quillfern(\\|$)/ ||
                (lower == "software\\registeredapplications" && tolower(name) == "quilfern")
        # The keys on the way to the fresh layout, which the install creates
        # where they are missing (a fresh user has no Uninstall key of its
        # own); their values stay compared.
        if (kind == "key") {
            fresh = fresh || index("software\\clients\\startmenuinternet\\", lower "\\") == 1 ||
                    index("software\\classes\\", lower "\\") == 1 ||
                    index("software\\microsoft\\windows\\currentversion\\uninstall\\", lower "\\") == 1
        }
        named = path ~ /(^|\\)[^\\]*Quill?fern/
        if (part == "unrelated" && !wine && !fresh && !named) print mark $0
        if (part == "earlier" && !wine && !fresh && named) print mark $0
    }'
}

# survivors ROOT|NAME...: filters earlier registrations down to the clients
# NAME (and their class keys) under ROOT: what a removal that never reached
# them leaves. No arguments: nothing is left.
survivors() {
    LC_ALL=C awk -v list="$(printf '%s\n' "$@")" '
    BEGIN { n = split(list, kept, "\n") }
    {
        root = $1; kind = $2
        rest = substr($0, length(root) + length(kind) + 3)
        path = rest
        if (kind == "value") { split(rest, field, "|"); path = field[1] }
        lower = tolower(path)
        for (i = 1; i <= n; ++i) {
            if (kept[i] == "") continue
            split(kept[i], pair, "|")
            if (root != pair[1]) continue
            client = tolower("software\\clients\\startmenuinternet\\" pair[2])
            class = tolower("software\\classes\\" pair[2])
            if (lower == client || index(lower, client "\\") == 1 ||
                lower == class || index(lower, class "\\") == 1) { print; next }
        }
    }'
}

# expect_snapshot_taken: the serving probe keeps the registry as it is now
# as the snapshot "case", and it read the whole of it.
expect_snapshot_taken() {
    local snapshot taken=no
    qf_probe_to snapshot reg-snapshot case "${trees[@]}"
    adv_snapshot_read "$snapshot" && taken=yes
    qf_expect_eq "registry read" yes "$taken"
}

# registry_case LABEL PROPOSAL FILTER...: the common run of every case, after
# its seeds were written to the seed file.
#   PROPOSAL  the folder the setup window must propose from these seeds, or
#             "-" when the case is not about the lookup;
#   FILTER    a command that reads the earlier registrations as they were
#             before the install and prints those that must be left after it.
registry_case() {
    local label=$1 proposal=$2 named_before registered_before
    shift 2
    adv_case "$label"
    seed_import
    make_links
    # A link in place of the stale uninstall entry stays, showing what it
    # points to.
    local uninstall_left=missing
    [ "$uninstall_linked" = yes ] && uninstall_left=$(qf_reg_dump HKLM "$uninstall")
    if [ "$proposal" != - ]; then
        adv_window_proposal
        qf_expect_eq "proposed folder" "$proposal" "$ADV_PROPOSAL"
    fi
    qf_probe_to registered_before reg-dump HKCU "$registered"
    registered_before=${registered_before%%$'\n'*}
    expect_snapshot_taken
    named_before=$(named)

    adv_run_setup --silent '--path=C:\Q'
    qf_expect_eq "exit code" 1 "$ADV_EXIT"
    qf_expect_eq "message boxes" "" "$ADV_BOXES"
    qf_expect_eq "installed" "$(qf_files "$QF_SETUP_DIR\\Quillfern")" "$(qf_files 'C:\Q')"
    expect_layout HKCU "$uninstall_left"
    if [ "$registered_before" = missing ]; then
        qf_expect_eq "RegisteredApplications not created" missing "$(qf_reg_dump HKCU "$registered")"
    else
        qf_expect_eq "registered application" "$expected_registered" "$(registered_value HKCU)"
    fi
    qf_expect_eq "no registered application under HKLM" "" "$(registered_value HKLM)"

    adv_expect_same "earlier registrations left" \
        "$(classify earlier <<<"$named_before" | "$@")" "$(named | classify earlier)"
    adv_expect_same "unrelated keys" "" \
        "$(qf_probe reg-changes case "${trees[@]}" | grep -v '^changed [0-9]*$' | classify unrelated)"
}

# unseed: deletions for the seed file of everything the cases and the
# installs write: the keys that qf_reset clears and this test's own seeds.
unseed() {
    local root key
    for root in HKCU HKLM; do
        for key in "$category" "$doctype" "$uninstall" 'Software\Classes\OtherBrowserHTML'; do
            seed_no_key "$root" "$key"
        done
        seed_no_value "$root" "$registered" Quilfern
        seed_no_value "$root" "$registered" OtherBrowser
    done
    seed_no_key HKLM 'Software\Microsoft\Windows\CurrentVersion\Uninstall\OtherApp'
    for key in "${seeded_classes[@]}"; do seed_no_key "${key%%|*}" "${key#*|}"; done
    seeded_classes=()
}

# registry_reset: starts the next case's seed file, which resets the registry
# before it seeds it, so that a single regedit run does both; the files go
# back as qf_reset leaves them.
registry_reset() {
    delete_links
    seed_reset
    unseed
    seed_neighbours
    rm -rf "$(qf_unix_path 'C:\Q')"
    qf_make_payload
}

# RegisteredApplications as the prefix had it, put back at the end.
saved_registered() { printf '%s\\adv-registered-%s.reg' "$QF_TOOLS_DIR" "$1"; }
for root in HKCU HKLM; do
    rm -f "$(qf_unix_path "$(saved_registered "$root")")"
    qf_reg export "$root\\$registered" "$(saved_registered "$root")" >/dev/null 2>&1
done
registry_cleanup() {
    local root
    delete_links
    qf_reg_delete "$appdefaults"
    seed_reset
    unseed
    seed_import
    qf_reset
    for root in HKCU HKLM; do
        qf_reg_delete "$root\\$registered"
        if [ -f "$(qf_unix_path "$(saved_registered "$root")")" ]; then
            qf_regedit /S "$(saved_registered "$root")" >/dev/null 2>&1
            rm -f "$(qf_unix_path "$(saved_registered "$root")")"
        fi
    done
}
ADV_CLEANUP=registry_cleanup

# Class keys named after the browser that an interrupted earlier run may have
# left behind would count as earlier registrations here.
named | classify earlier |
    sed -n 's/^\(HK..\) key \(Software\\Classes\\[^\\]*\)$/\1\\\2/p' |
    while read -r key; do qf_reg_delete "$key"; done

# --- the cases ------------------------------------------------------------------

# Ten thousand clients, the earlier registration last of all in the order the
# registry lists them (9,997 others, the two neighbours, then "Zz ..."): the
# removal and the lookup both walk the whole list and reach it.
registry_reset
printf '[HKEY_CURRENT_USER\\Software\\Clients\\StartMenuInternet\\Browser %05d]\r\n' $(seq 0 9996) >>"$seed_file"
seed_client HKCU 'Zz Quillfern Old' 'C:\Old'
registry_case "10,000 clients, the earlier registration last" 'C:\Old' survivors

# Names of up to 99 characters fit the removal's name buffer; a longer one
# (up to the registry's limit of 255) ends the scan of its root where it
# stands, so an earlier registration listed after it stays, untouched. The
# lookup reads names into a 260-unit buffer and so reaches every one of them.
# Each long name comes first in the list ("0 ..."), an earlier registration
# "Quillfern Beta" after it.
while read -r root length matching proposal left; do
    registry_reset
    if [ "$matching" = yes ]; then
        name="0 Quillfern $(adv_repeat L $((length - 12)))"
        seed_client "$root" "$name" 'C:\Long'
    else
        name="0 Other $(adv_repeat L $((length - 8)))"
        seed_value "$root" "$category\\$name\\shell\\open\\command" '' sz '"C:\Long\other.exe"'
    fi
    seed_client "$root" 'Quillfern Beta' 'C:\Beta'
    kept=()
    [ "$left" = both ] && kept=("$root|$name" "$root|Quillfern Beta")
    registry_case "$root: a $length-character name, matching: $matching" "$proposal" survivors "${kept[@]}"
done <<'CASES'
HKCU 99  no  C:\Beta none
HKCU 99  yes C:\Long none
HKCU 100 no  C:\Beta both
HKCU 100 yes C:\Long both
HKLM 255 no  C:\Beta both
HKLM 255 yes C:\Long both
CASES

# Open commands that the lookup cannot use as they are: a number, an empty
# text, no value at all, and commands of 259 and 260 characters (the lookup's
# buffer holds 259 and the terminator). A command that cannot be read passes
# its client over, and the earlier registration under HKLM (C:\Fallback) is
# found instead; one that reads as a text without any backslash (Wine reads a
# number or a missing default value as such a text) proposes the Program
# Files default. The removal does not look at values and removes both.
folder225="C:\\$(adv_repeat L 222)"
folder226="C:\\$(adv_repeat L 223)"
while IFS='|' read -r label type data proposal; do
    registry_reset
    seed_client HKCU Quillfern 'C:\Old'
    seed_client HKLM Quillfern 'C:\Fallback'
    key="$category\\Quillfern\\shell\\open\\command"
    if [ "$type" = none ]; then
        seed_no_default HKCU "$key"
    else
        seed_value HKCU "$key" '' "$type" "$data"
    fi
    registry_case "an open command that is $label" "$proposal" survivors
done <<CASES
a REG_DWORD|dword|1|$program_files_proposal
an empty text|sz||$program_files_proposal
missing|none||$program_files_proposal
259 characters long|sz|"$folder225\moxalo.exe" --single-argument %1|$folder225
260 characters long|sz|"$folder226\moxalo.exe" --single-argument %1|C:\Fallback
CASES

# A matched client with a verb of its own beside "open": the removal deletes
# the keys it knows, keeps the "shell" key and the client key above the verb,
# moves past the client and still removes the earlier registration after it.
registry_reset
seed_client HKCU Quillfern 'C:\Old'
seed_value HKCU "$category\\Quillfern\\shell\\print\\command" '' sz '"C:\Old\moxalo.exe" --print %1'
seed_client HKCU 'Quillfern Two' 'C:\Two'
verb_survivors() {
    grep -E '^HKCU (key|value) Software\\Clients\\StartMenuInternet\\Quillfern(\\shell(\\print(\\command)?)?)?($|\|)'
}
registry_case "a matched client with a further verb" - verb_survivors

# No "RegisteredApplications" under either root: the value is not written and
# the key is not created.
registry_reset
seed_client HKCU Quillfern 'C:\Old'
seed_no_key HKCU "$registered"
seed_no_key HKLM "$registered"
registry_case "no RegisteredApplications key" - survivors
qf_expect_eq "no RegisteredApplications under HKLM" missing "$(qf_reg_dump HKLM "$registered")"

# Registry links among the browser's keys, as virtualisation layers make
# them, pointing into other programs' keys: the removal deletes nothing
# through them, so the other programs' keys stay whole (the "unrelated"
# comparison) and each link stays where it was, with what it shows.

# A client and its class key that are links to another browser's keys.
registry_reset
links=("HKCU\\$category\\Quillfern Linked|HKCU\\$category\\OtherBrowser"
    'HKCU\Software\Classes\Quillfern Linked|HKCU\Software\Classes\OtherBrowserHTML')
registry_case "a client and its class key that are registry links" - survivors 'HKCU|Quillfern Linked'

# A link below a matched client, in place of its "shell" key: the rest of
# the client and its class key go; the client key stays above the link.
registry_reset
seed_client HKLM 'Quillfern Below' 'C:\Below'
seed_no_key HKLM "$category\\Quillfern Below\\shell"
links=("HKLM\\$category\\Quillfern Below\\shell|HKLM\Software\Classes\OtherBrowserHTML\shell")
below_survivors() {
    grep -E '^HKLM (key|value) Software\\Clients\\StartMenuInternet\\Quillfern Below(\\shell(\\[^|]*)?)?($|\|)'
}
registry_case "a registry link below a matched client" - below_survivors

# The uninstall entry a link to another program's entry, which stays whole.
registry_reset
seed_no_key HKLM "$uninstall"
links=("HKLM\\$uninstall|HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OtherApp")
uninstall_linked=yes
registry_case "an uninstall entry that is a registry link" - survivors
uninstall_linked=no

# --- the writer and registry links ------------------------------------------------
# Registry links in place of the keys the writer creates (the document type
# under each root, the client, a key below the client or the document type,
# the uninstall entry), leading to other programs' keys: the writer leaves
# out what lies at or below a link and writes the rest. The other programs'
# keys stay as they were (the "unrelated" comparison, and what each link
# shows), and the install ends 1 with the payload installed. Links that do
# not stand in each other's way go into one install, so that the table costs
# one install a row: per user, for all users, and per user on Windows 7,
# where the registration root is the machine's (set for the setup program
# alone, under AppDefaults, so the probe goes on seeing Windows 10).
# writer_links_case LABEL VERSION SCOPE WRITTEN... -- LINK|TARGET...
#   WRITTEN  "GROUP ROOT [SKIPPED]": the group's rows (doctype, client,
#            uninstall) under ROOT as a fresh registration writes them, but
#            for the rows whose key starts with SKIPPED; "registered ROOT":
#            the registered-application value there, and under no other
#            root. A group not listed is not checked.
shown() { qf_reg_dump "${1%%\\*}" "${1#*\\}"; }
other_app='Software\Microsoft\Windows\CurrentVersion\Uninstall\OtherApp'
writer_links_case() {
    local label=$1 version=$2 scope=$3 written=() shown_before=() part group root skipped key i
    shift 3
    while [ "$1" != -- ]; do written+=("$1") && shift; done
    shift
    registry_reset
    # The stale uninstall entry goes, so that a link can take its place.
    seed_no_key HKLM "$uninstall"
    seed_value HKLM "$category\\OtherBrowser\\Capabilities" ApplicationName sz 'Other Browser'
    seed_value HKLM "$category\\OtherBrowser\\Capabilities\\URLAssociations" http sz OtherBrowserHTML
    seed_value HKLM 'Software\Classes\OtherBrowserHTML\DefaultIcon' '' sz 'C:\Other\other.exe,0'
    seed_value HKLM "$other_app" UninstallString sz 'C:\Other\remove.exe'
    links=("$@")
    adv_case "writer, $label: registry links in place of its keys"
    seed_import
    make_links
    qf_probe reg-set "$appdefaults|Version" "$version" >/dev/null
    # What each link shows: its target, read through it.
    for part in "$@"; do shown_before+=("$(shown "${part%%|*}")"); done
    expect_snapshot_taken
    scope_switch=()
    [ "$scope" = all-users ] && scope_switch=(--system-level)

    adv_run_setup --silent '--path=C:\Q' "${scope_switch[@]}"
    qf_expect_eq "exit code" 1 "$ADV_EXIT"
    qf_expect_eq "message boxes" "" "$ADV_BOXES"
    qf_expect_eq "installed" "$(qf_files "$QF_SETUP_DIR\\Quillfern")" "$(qf_files 'C:\Q')"
    adv_expect_same "unrelated keys" "" \
        "$(qf_probe reg-changes case "${trees[@]}" | grep -v '^changed [0-9]*$' | classify unrelated)"
    i=0
    for part in "$@"; do
        qf_expect_eq "what the link ${part%%|*} shows" "${shown_before[$i]}" "$(shown "${part%%|*}")"
        i=$((i + 1))
    done
    local registered_at=none
    for part in "${written[@]}"; do
        read -r group root skipped <<<"$part"
        if [ "$group" = registered ]; then registered_at=$root && continue; fi
        key=${!group}
        [ "$group/$root" = doctype/HKCR ] && key=QuillfernHTM
        qf_expect_eq "$group under $root" \
            "$("${group}_rows" | with_sizes | sorted | grep -v -F -e "${skipped:-no rows skipped}")" \
            "$(values "$root" "$key" | grep -v -F -e "${skipped:-no rows skipped}")"
    done
    for root in HKCU HKLM; do
        local expected=""
        [ "$root" = "$registered_at" ] && expected=$expected_registered
        qf_expect_eq "registered application under $root" "$expected" "$(registered_value "$root")"
    done
    qf_reg_delete "$appdefaults"
}

other_client="$category\\OtherBrowser"
writer_links_case "per user" win10 per-user \
    'doctype HKCR' 'client HKCU' 'registered HKCU' -- \
    "HKCU\\$doctype|HKCU\\Software\\Classes\\OtherBrowserHTML" \
    "HKCU\\$uninstall|HKLM\\$other_app"
writer_links_case "all users" win10 all-users \
    "client HKLM \\Capabilities" 'uninstall HKLM' -- \
    "HKLM\\$doctype|HKLM\\Software\\Classes\\OtherBrowserHTML" \
    "HKLM\\$client\\Capabilities|HKLM\\$other_client\\Capabilities"
writer_links_case "per user on Windows 7" win7 per-user \
    "doctype HKLM \\shell" -- \
    "HKLM\\$client|HKLM\\$other_client" \
    "HKLM\\$uninstall|HKLM\\$other_app" \
    "HKLM\\$doctype\\shell|HKLM\\Software\\Classes\\OtherBrowserHTML\\shell"
