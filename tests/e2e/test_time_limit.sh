#!/usr/bin/env bash
# The time limit of every Wine program, with real Wine in this prefix: a
# program that never exits fails its case within its limit, named with what
# was still running, the prefix's processes are ended, and the cases after
# it run.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$QF_SOURCE_DIR/tests/scripts/hang_checks.sh"
qf_e2e_start

held='C:\setup\held.txt'
export SCENARIO_DIR="$QF_BUILD_DIR/wine/hang-$QF_WINE_ARCH"
export HANG_PROGRAM="$QF_TOOLS_DIR\\qf-probe.exe hold-file $held 3600"
export ANSWER_PROGRAM="cmd /c echo answered" ANSWER=answered
rm -rf "$SCENARIO_DIR"
mkdir -p "$SCENARIO_DIR"
printf 'held\n' >"$(qf_unix_path "$held")"

qf_case "a program that never exits fails its case within its limit, and the next case runs"
expect_hang_scenario

qf_case "its holder was ended with the prefix's processes: the file is free"
qf_expect_eq "an open without sharing" holding "$(qf_probe hold-file "$held" 0)"
rm -rf "$SCENARIO_DIR" "$(qf_unix_path "$held")"
