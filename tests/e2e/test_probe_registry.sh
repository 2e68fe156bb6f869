#!/usr/bin/env bash
# The probe that answers the tests' questions keeps what it read of a
# registry tree and reads again only the keys whose change notification
# fired. A kept dump that missed a change would let every before-and-after
# comparison of the registry pass over it. So each kind of change is made by
# another process (regedit, as the setup program would make it), and the
# served dump must equal the whole tree read anew (reg-dump --afresh: what a
# probe started for the question reads, asked of the serving one). Once, at
# the start, that reading is itself compared with a probe started afresh.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qf_e2e_start

tree='Software\QfKeptDumpTest'
reg_file=$(qf_unix_path "$QF_TOOLS_DIR\\kept-dump.reg")

# change: the .reg lines on stdin, KEY standing for the tree under both
# roots, imported by one regedit run.
change() {
    local lines root prefix
    lines=$(cat)
    {
        printf 'Windows Registry Editor Version 5.00\n\n'
        for root in HKEY_CURRENT_USER HKEY_LOCAL_MACHINE; do
            prefix="$root\\$tree"
            printf '%s\n' "${lines//KEY/"$prefix"}"
        done
    } | sed 's/$/\r/' >"$reg_file"
    qf_regedit /S "$QF_TOOLS_DIR\\kept-dump.reg" >/dev/null 2>&1
    rm -f "$reg_file"
}

# expect_served_as_fresh ROOT PATH: the served dump against the tree read
# anew.
expect_served_as_fresh() {
    local served fresh
    qf_probe_to served reg-dump "$1" "$2"
    qf_probe_to fresh reg-dump --afresh "$1" "$2"
    qf_expect_eq "$1: read afresh" yes "$(qf_read_ok "$fresh" && echo yes)"
    qf_expect_eq "$1: served as read afresh" "$fresh" "$served"
}

qf_reg_delete "HKCU\\$tree"
qf_reg_delete "HKLM\\$tree"
change <<'REG'
[KEY\a]
"v"="aaaa"
"n"=dword:00000001
[KEY\c]
"first"="1"
[KEY\c\sub]
"deep"="1"
[KEY\e]
"x"="1"
REG
qf_case "a tree read once"
for root in HKCU HKLM; do expect_served_as_fresh "$root" "$tree"; done
# The serving probe's reading anew against a probe started for the question.
for root in HKCU HKLM; do
    qf_probe_to afresh reg-dump --afresh "$root" "$tree"
    started=$(QF_PROBE_SERVE='' qf_reg_dump "$root" "$tree")
    qf_expect_eq "$root: a probe started afresh read it" yes "$(qf_read_ok "$started" && echo yes)"
    qf_expect_eq "$root: read anew as by a probe started afresh" "$started" "$afresh"
done

while IFS='|' read -r label lines; do
    qf_case "$label"
    # Each line of the table holds its .reg lines joined by ";".
    tr ';' '\n' <<<"$lines" | change
    for root in HKCU HKLM; do expect_served_as_fresh "$root" "$tree"; done
done <<'CASES'
a value added|[KEY\a];"new"="x"
a text changed to another of the same length|[KEY\a];"v"="bbbb"
a number changed|[KEY\a];"n"=dword:00000002
a value deleted|[KEY\a];"v"=-
a default value set|[KEY\a];@="default"
a key added four levels down|[KEY\a\b\c\d\e];"x"="1"
a key deleted with the keys below it|[-KEY\a\b]
a key deleted and made again in one run, with other values and no subkey|[-KEY\c];[KEY\c];"other"="2"
a key deleted and made again in other letter case|[-KEY\e];[KEY\E];"x"="1"
the dumped key itself deleted|[-KEY]
the dumped key made again|[KEY\z];"y"="1"
CASES

# The dumps the tests compare: the whole of both roots' software settings,
# before and after a real install.
qf_case "the software settings after an install"
for root in HKCU HKLM; do qf_reg_dump "$root" Software >/dev/null; done
qf_run_setup --silent '--path=C:\Q'
qf_expect_eq "exit code" 1 "$QF_EXIT"
for root in HKCU HKLM; do expect_served_as_fresh "$root" Software; done

qf_reg_delete "HKCU\\$tree"
qf_reg_delete "HKLM\\$tree"
