# shellcheck shell=bash disable=SC2034  # sourced: its variables are read by the tests
# Shared by the adversarial end-to-end tests (hostile registries and file
# systems): cases counted for the reliability table, unattended runs that
# answer whatever message box comes up, and a look at the setup window's
# proposed folder. Sourced after lib.sh.

source "$QF_SOURCE_DIR/scripts/lib/reliability.sh"

ADV_FAMILY=""
ADV_FAMILY_FILE=""
ADV_CASES=0
ADV_FAILED_CASES=0
ADV_CASE_OPEN=0
ADV_CASE_FAILURES_AT=0 # QF_FAILED when the open case began
ADV_CASE_STARTED=0     # SECONDS when the open case began
ADV_CLEANUP=""         # a command that puts the prefix back, run at the end

# adv_start FAMILY FILE: boots the prefix as every end-to-end test does; at
# the end the family's line "FAMILY|cases|outcome" goes into
# build/reliability/FILE.txt, from which scripts/reliability-table.sh builds
# the reliability table (docs/reliability.md).
adv_start() {
    ADV_FAMILY=$1
    ADV_FAMILY_FILE=$2
    # The suite runs on 32-bit and on 64-bit Windows: a line for each.
    if [ "${QF_WINE_ARCH:-win32}" = win64 ]; then
        ADV_FAMILY+=" (64-bit Windows)"
        ADV_FAMILY_FILE+="-win64"
    fi
    qf_e2e_start
    trap adv_finish EXIT
}

# adv_case NAME: closes the case before it and opens this one. A case failed
# when any of its checks failed.
adv_case() {
    adv_close_case
    ADV_CASE_OPEN=1
    ADV_CASES=$((ADV_CASES + 1))
    ADV_CASE_FAILURES_AT=$QF_FAILED
    ADV_CASE_STARTED=$SECONDS
    qf_case "$1"
}

adv_close_case() {
    [ "$ADV_CASE_OPEN" -eq 1 ] || return 0
    ADV_CASE_OPEN=0
    # Shown only, never judged: the run's time is the machine's business.
    echo "    ($((SECONDS - ADV_CASE_STARTED)) s)"
    [ "$QF_FAILED" -gt "$ADV_CASE_FAILURES_AT" ] && ADV_FAILED_CASES=$((ADV_FAILED_CASES + 1))
    return 0
}

adv_finish() {
    local status=$?
    # A script that died inside a case (an unset variable, a crash of the
    # shell) failed that case even if no check said so.
    if [ "$status" -ne 0 ] && [ "$ADV_CASE_OPEN" -eq 1 ] && [ "$QF_FAILED" -eq "$ADV_CASE_FAILURES_AT" ]; then
        QF_FAILED=$((QF_FAILED + 1))
    fi
    adv_close_case
    # Also after a failure, while Wine still runs: the prefix is shared by
    # every end-to-end test.
    [ -n "$ADV_CLEANUP" ] && $ADV_CLEANUP
    if [ "$ADV_CASES" -gt 0 ]; then
        local outcome="all $ADV_CASES passed"
        [ "$ADV_FAILED_CASES" -gt 0 ] && outcome="$ADV_FAILED_CASES of $ADV_CASES failed"
        qf_reliability_line "$ADV_FAMILY_FILE" "$ADV_FAMILY" "$ADV_CASES" "$outcome"
    fi
    (exit "$status")
    qf_e2e_finish
}

# adv_expect_same WHAT EXPECTED ACTUAL: for long texts (listings, registry
# dumps): on a difference, shows only the first differing lines.
adv_expect_same() {
    if [ "$2" == "$3" ]; then
        qf_pass
    else
        qf_fail "$1 differ (- expected, + actual):"$'\n'"$(diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | grep '^[<>]' | head -n 8 | sed 's/^</-/; s/^>/+/')"
    fi
}

# adv_drive_listing: the whole drive C: as the host sees it: every entry's path
# and type, and a file's size and modification time (folders' times change
# whenever an entry comes or goes, and their entries are listed themselves).
adv_drive_listing() {
    (cd "$WINEPREFIX/drive_c" && find . -type d -printf '%p|d\n' -o -printf '%p|%y|%s|%T@\n') |
        LC_ALL=C sort
}

# adv_outside_listing TARGET: drive C: without the target, as the host sees it:
# every entry's path and type, and a file's size and modification time.
# Compared before and after an install, it shows anything deleted, created or
# rewritten outside the target: the setup and payload folders, the system and
# user folders, Program Files. The whole drive is in scope, since Wine keeps
# its registry files beside drive_c, not in it, and writes no logs there
# (WINEDEBUG=-all); the only thing left out is the times of folders, which
# change when an entry inside them comes or goes (C:\Q's, when the target is
# created or removed) and whose entries are compared themselves.
adv_outside_listing() {
    local target
    target=$(qf_unix_path "$1")
    target=${target#"$WINEPREFIX/drive_c/"}
    (cd "$WINEPREFIX/drive_c" &&
        find . -path "./$target" -prune -o -type d -printf '%p|d\n' -o -printf '%p|%y|%s|%T@\n') |
        LC_ALL=C sort
}

# adv_registry_snapshot NAME: every key and value of the user's and the
# machine's software settings (HKEY_CLASSES_ROOT is a view of them), as a
# 32-bit program sees them, kept by the serving probe under NAME; prints
# "lines N". (HKLM\System holds nothing but Wine's session and device state,
# rewritten at each start.)
adv_registry_snapshot() { qf_probe reg-snapshot "$1" HKCU Software HKLM Software; }

# adv_registry_changes NAME: what changed in them since the snapshot NAME, a
# line each ("-" gone, "+" new), nothing when nothing did; without
# the copy of the display settings that Wine writes anew whenever its session
# starts. Only the difference comes through the shell, not the tens of
# thousands of lines of both.
adv_registry_changes() {
    qf_probe reg-changes "$1" HKCU Software HKLM Software |
        grep -v -e '^changed [0-9]*$' -e 'Software\\Wine\\Temporary System Parameters'
}

# adv_snapshot_read SNAPSHOT_LINE: whether the snapshot's "lines N" shows a
# whole registry: an empty or failed read must never pass for "unchanged".
adv_snapshot_read() { [[ $1 == "lines "* ]] && [ "${1#lines }" -gt 1000 ]; }

# adv_run_setup ARGS...: runs the setup program to its end, pressing OK on
# every message box it shows. ADV_EXIT: its exit code; ADV_BOXES: one
# "caption|text" line per box, in order. The probe starts the program inside
# Wine and answers its boxes there, no Wine start but the program's; it ends
# a program that hangs after 240 seconds (no exit code then, which matches no
# expectation), within the limit of the probe's own start; both grow with
# QF_WINE_TIME_SCALE on a slower machine. The limit is for a hang, not for
# speed: an install of 2,000 files over 2,000 took 380-540 s in the emulated
# machine, where an earlier limit of 90 (450 s there) cut it off.
adv_run_setup() {
    local dir line last="" exits=""
    qf_unix_path_to dir "$QF_SETUP_DIR"
    # Asked from the setup folder, in the shell itself: the hundreds of runs
    # of these scripts start no process of their own for it.
    cd "$dir" || {
        ADV_EXIT="no exit code: no setup folder" ADV_BOXES=""
        return
    }
    QF_WINE_LIMIT=270 qf_probe_answer run-answering $((240 * ${QF_WINE_TIME_SCALE:-1})) \
        "$QF_SETUP_DIR\\quillfern-setup.exe" "$@" 2>/dev/null
    cd "$OLDPWD" || true
    ADV_BOXES=""
    while IFS= read -r line; do
        line=${line%$'\r'}
        case "$line" in
            exit=*) exits+="${exits:+$'\n'}${line#exit=}" ;;
            box=*) ADV_BOXES+="${ADV_BOXES:+$'\n'}${line#box=}" ;;
        esac
        [ -z "$line" ] || last=$line
    done <<<"$QF_ANSWER"
    ADV_EXIT=$exits
    [ -n "$ADV_EXIT" ] || ADV_EXIT="no exit code: $last"
}

# adv_window_proposal: opens the setup window, reads the folder its path box
# proposes into ADV_PROPOSAL and closes it again; the program must then end
# with exit code 0.
adv_window_proposal() {
    local window
    qf_start_setup
    qf_probe_to window window --wait 30
    qf_probe window --close >/dev/null
    qf_wait_setup
    qf_expect_eq "exit code of the closed window" 0 "$QF_EXIT"
    qf_first_line_with ADV_PROPOSAL "$window" ' id=1001 class=Edit '
    [[ $ADV_PROPOSAL != *" text="* ]] || ADV_PROPOSAL=${ADV_PROPOSAL##*" text="}
}

# adv_repeat CHAR COUNT: CHAR written COUNT times.
adv_repeat() {
    local out
    printf -v out '%*s' "$2" ''
    printf '%s' "${out// /$1}"
}
