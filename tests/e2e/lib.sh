# Shared by the end-to-end tests: the real quillfern-setup.exe in an isolated
# Wine prefix under the build folder, with its own HOME and Xvfb display.
# The prefix is booted once and reused; each case resets what it touches.
#
# Environment (set by CTest): QF_BUILD_DIR, QF_SOURCE_DIR, QF_EXE, QF_PROBE,
# QF_WINE_ARCH: win32 (the default) or win64, the Windows the whole suite
# runs on, and QF_WINE_PREFIX: the prefix's folder under build/wine
# (e2e-ARCH unless set; each architecture's scripts run in two).
set -uo pipefail

source "$QF_SOURCE_DIR/scripts/lib/wine.sh"
source "$QF_SOURCE_DIR/scripts/lib/payload.sh"
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"

QF_WINE_ARCH=${QF_WINE_ARCH:-win32}
# The Program Files folder a 32-bit program is given: on 64-bit Windows the
# x86 one.
if [ "$QF_WINE_ARCH" = win64 ]; then
    QF_PROGRAM_FILES='C:\Program Files (x86)'
else
    QF_PROGRAM_FILES='C:\Program Files'
fi

QF_PROBE_STDERR=/dev/null # the last probe run's error output; set by qf_e2e_start

# Windows paths the tests use inside the prefix.
QF_SETUP_DIR='C:\setup'      # the current directory: payload, font, setup program
QF_TOOLS_DIR='C:\qf-tools'   # the probe

# qf_e2e_start: the prefix of this architecture (QF_WINE_ARCH, win32 unless
# set), a display, the probe, Windows 10 and a reset prefix. A step that fails
# ends the script at once, as a failed case: no case runs on a broken prefix.
qf_e2e_start() {
    QF_WINE_ARCH=${QF_WINE_ARCH:-win32}
    # The prefix's own folder (Wine's prefix, HOME, the test's scratch files):
    # no test running beside this one uses it, unlike the rest of build/wine.
    QF_TEST_HOME="$QF_BUILD_DIR/wine/${QF_WINE_PREFIX:-e2e-$QF_WINE_ARCH}"
    local home=$QF_TEST_HOME
    qf_wine_env "$home" "$QF_WINE_ARCH" || qf_abort "no Wine environment"
    trap qf_e2e_finish EXIT
    qf_xvfb_start || qf_abort "no display"
    qf_prefix_boot || qf_abort "the Wine prefix could not be made"
    QF_PROBE_FAILURES="$home/probe-failures"
    QF_PROBE_STDERR="$home/probe-stderr"
    QF_WINE_TIMEOUTS="$home/wine-timeouts"
    : >"$QF_PROBE_FAILURES"
    : >"$QF_WINE_TIMEOUTS"
    mkdir -p "$(qf_unix_path "$QF_TOOLS_DIR")" &&
        cp "$QF_PROBE" "$(qf_unix_path "$QF_TOOLS_DIR")/qf-probe.exe" || qf_abort "the probe could not be copied"
    qf_set_windows_version win10 || qf_abort "the Windows version could not be set"
    if [ "${QF_PROBE_SERVER:-1}" != 0 ]; then
        qf_probe_serve_start || echo "the probe does not serve: every question starts one" >&2
    fi
    qf_reset || qf_abort "the prefix could not be reset"
}

# qf_start_holding PROGRAM ARGS...: a Windows program that holds something
# (a file, a mutex, itself running) and says so ("holding", or "abandoned"),
# run in the background until qf_stop_holder; what it said by then in
# QF_HOLDER_SAID. Its own limit outlasts the case, which ends it. Its log is
# the prefix's own: the other chain of tests runs beside this one with the
# same architecture.
QF_HOLDER=""
qf_start_holding() {
    local log="$QF_TEST_HOME/holding.log" waited=0
    rm -f "$log"
    QF_WINE_LIMIT=600 wine "$@" >"$log" 2>/dev/null &
    QF_HOLDER=$!
    while ! grep -q -E 'holding|abandoned' "$log" 2>/dev/null && kill -0 "$QF_HOLDER" 2>/dev/null &&
        [ "$waited" -lt $((600 * ${QF_WINE_TIME_SCALE:-1})) ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    QF_HOLDER_SAID=$(tr -d '\r' <"$log")
    rm -f "$log"
}

qf_stop_holder() {
    [ -n "$QF_HOLDER" ] || return 0
    kill "$QF_HOLDER" 2>/dev/null
    wait "$QF_HOLDER" 2>/dev/null
    QF_HOLDER=""
}

# qf_abort WHY: the script cannot go on; counted as one failure.
qf_abort() {
    QF_CASE=${QF_CASE:-start}
    qf_fail "$1"
    exit 1
}

# qf_e2e_finish: ends the prefix's processes and the display, then the
# verdict (cases_lib.sh).
qf_e2e_finish() {
    local status=$?
    qf_wine_stop
    if [ -s "$QF_PROBE_FAILURES" ]; then
        qf_fail "a probe read failed after the last check: $(tr '\n' ';' <"$QF_PROBE_FAILURES")"
    fi
    [ "$QF_PROBE_FAILURES" = /dev/null ] || rm -f "$QF_PROBE_FAILURES" "$QF_PROBE_STDERR"
    qf_timeouts_fail
    [ "$QF_WINE_TIMEOUTS" = /dev/null ] || rm -f "$QF_WINE_TIMEOUTS"
    qf_cases_finish "$status"
}

# qf_expect_file 'C:\path' / qf_expect_no_file 'C:\path'
qf_expect_file() {
    if [ -e "$(qf_unix_path "$1")" ]; then qf_pass; else qf_fail "missing: $1"; fi
}
qf_expect_no_file() {
    if [ -e "$(qf_unix_path "$1")" ]; then qf_fail "should not exist: $1"; else qf_pass; fi
}

# protected_folder_message TARGET / foreign_files_message TARGET: two
# refusals of a target folder, as the probe reads them (a line feed as "\n").
protected_folder_message() {
    printf 'Quillfern Setup will not use this folder:\\n%s\\nInstalling removes the folder with everything in it, and this folder is a drive, a system folder or the folder that holds the setup files. Choose a folder of its own for Quillfern.' "$1"
}
foreign_files_message() {
    printf 'Quillfern Setup will not use this folder:\\n%s\\nInstalling removes the folder with everything in it, and this folder holds files that are not an earlier installation of Quillfern. Choose a new or empty folder, or the folder of an earlier installation.' "$1"
}
# link_message TARGET KIND LINK: the refusal of a target that holds a link
# to another KIND ("folder" or "file"). another_install_message: the refusal
# while another install runs.
link_message() {
    printf 'Quillfern Setup will not use this folder:\\n%s\\nInstalling removes the folder with everything in it, and this folder holds a link to another %s:\\n%s\\nRemove the link, or choose another folder.' "$1" "$2" "$3"
}
another_install_message() {
    printf 'Another Quillfern Setup is installing Quillfern now.\\nWait until it has finished, then try again.'
}

# --- the payload and the prefix's state ------------------------------------

# qf_make_payload: the setup folder with the setup program, the payload and
# the emoji font.
qf_make_payload() { qf_write_payload "$(qf_unix_path "$QF_SETUP_DIR")" "$QF_EXE"; }

# qf_seed_target 'C:\dir': an earlier installation (its browser) with a file
# the payload lacks.
qf_seed_target() {
    mkdir -p "$(qf_unix_path "$1")/old"
    printf 'earlier\n' >"$(qf_unix_path "$1")/moxalo.exe"
    printf 'stale\n' >"$(qf_unix_path "$1")/old/stale.dll"
}

# qf_reg_delete 'HKCU\path': removes a key tree, if it is there.
qf_reg_delete() { qf_reg delete "$1" /f >/dev/null 2>&1 || true; }

# qf_reset: back to a prefix that never saw the setup program. The registry
# is put back by one probe run (a Wine process start costs far more than the
# deletions); it creates nothing, so a key a case removed stays removed.
qf_reset() {
    local status=0
    qf_probe reg-delete \
        'HKCU\Software\Clients\StartMenuInternet' 'HKLM\Software\Clients\StartMenuInternet' \
        'HKCU\Software\Classes\QuillfernHTM' 'HKLM\Software\Classes\QuillfernHTM' \
        'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern' \
        'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern' \
        'HKCU\Software\RegisteredApplications|Quilfern' 'HKLM\Software\RegisteredApplications|Quilfern' \
        'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts|Segoe UI Emoji   (TrueType)' \
        >/dev/null || status=1
    rm -rf "$(qf_unix_path 'C:\Q')" "$(qf_unix_path "$QF_PROGRAM_FILES\\Quillfern")" \
        "$(qf_unix_path 'C:\windows\Fonts\NotoEmoji.ttf')"
    qf_make_payload
    return $status
}

# --- running the programs ----------------------------------------------------

# qf_start_setup ARGS...: starts the setup program in the setup folder in the
# background; qf_wait_setup then puts its exit code into QF_EXIT.
qf_start_setup() {
    # Its limit leaves time for the boxes and clicks that the case answers.
    (cd "$(qf_unix_path "$QF_SETUP_DIR")" && QF_WINE_LIMIT=120 exec wine "$QF_SETUP_DIR\\quillfern-setup.exe" "$@") &
    QF_SETUP_PID=$!
}

qf_wait_setup() {
    QF_EXIT=0
    wait "$QF_SETUP_PID" || QF_EXIT=$?
}

# qf_run_setup ARGS...: runs it to its end (no message box expected); its exit
# code in QF_EXIT.
qf_run_setup() {
    qf_start_setup "$@"
    qf_wait_setup
}

# qf_hidden_run ARGS...: the setup program on a hidden station from the setup
# folder; the starter's lines in HIDDEN (station=..., then exit=N, or timeout
# after 30 seconds).
qf_hidden_run() {
    HIDDEN=$(cd "$(qf_unix_path "$QF_SETUP_DIR")" &&
        qf_probe_run hidden-station 30 "$QF_SETUP_DIR\\quillfern-setup.exe" "$@" 2>/dev/null |
        tr -d '\r')
}

# qf_probe_serve_start: one probe that stays running and answers the
# script's questions (serve.cpp), so that a question costs no Wine start.
# Without it (QF_PROBE_SERVER=0, or it did not start, or it was ended) every
# question starts a probe of its own.
QF_PROBE_SERVE=""
qf_probe_serve_start() {
    local folder waited=0
    folder=$(qf_unix_path "$QF_TOOLS_DIR\\serve")
    rm -rf "$folder" && mkdir -p "$folder" || return 1
    # It lives as long as the script; each question has a limit of its own.
    QF_WINE_LIMIT=3600 wine "$QF_TOOLS_DIR\\qf-probe.exe" serve "$QF_TOOLS_DIR\\serve" \
        >"$folder.log" 2>"$QF_PROBE_STDERR" &
    QF_PROBE_SERVE_PID=$!
    while ! grep -q serving "$folder.log" 2>/dev/null; do
        kill -0 "$QF_PROBE_SERVE_PID" 2>/dev/null && [ "$waited" -lt $((300 * ${QF_WINE_TIME_SCALE:-1})) ] ||
            return 1
        qf_nap 0.1
        waited=$((waited + 1))
    done
    QF_PROBE_SERVE=$folder
}

# qf_nap SECONDS: waits without starting a process. A script waits on the
# probe hundreds of times a second; a "sleep" started for each wait costs a
# slow (emulated) machine more than the programs under test. A read from a
# pipe nobody writes to times out instead (the pipe is made once, in the
# script's own folder, and only its open end is kept).
QF_NAP_FD=""
qf_nap() {
    if [ -z "$QF_NAP_FD" ]; then
        local pipe="$QF_PREFIX/nap.$$"
        mkfifo "$pipe" && exec {QF_NAP_FD}<>"$pipe" && rm -f "$pipe" || {
            sleep "$1"
            return
        }
    fi
    read -r -t "$1" -u "$QF_NAP_FD" _ || true
}

# qf_probe_ask ARGS...: one question to the running probe, in the shell's
# current folder where it lies in the prefix (C:\ elsewhere); its answer on
# stdout and its exit code. 125 when no probe serves (any more: then the
# caller starts one); 124 when the answer did not come within the limit that
# a probe started for it would have had (QF_WINE_LIMIT), and then, as for a
# program ended at its limit, the prefix's processes are ended and the case
# fails.
qf_probe_ask() {
    local folder=$QF_PROBE_SERVE cwd='C:\' limit=$((${QF_WINE_LIMIT:-60} * ${QF_WINE_TIME_SCALE:-1}))
    local started=$SECONDS
    [ -n "$folder" ] || return 125
    case "$PWD/" in
        "$QF_PREFIX/drive_c/"*) cwd="C:${PWD#"$QF_PREFIX/drive_c"}" && cwd=${cwd//\//\\} ;;
    esac
    printf '%s\n' "$cwd" "$@" >"$folder/request.tmp" && mv "$folder/request.tmp" "$folder/request"
    # Counted beside the Wine starts (scripts/lib/bin/wine), as the start it saved.
    [ -z "${QF_WINE_STARTS:-}" ] || echo "asked: $*" >>"$QF_WINE_STARTS"
    until [ -e "$folder/answer" ]; do
        kill -0 "$QF_PROBE_SERVE_PID" 2>/dev/null || return 125
        if [ $((SECONDS - started)) -ge "$limit" ]; then
            wineserver -k >/dev/null 2>&1
            echo "no answer after $limit s, ended with the prefix's processes: qf-probe.exe $*" >>"$QF_WINE_TIMEOUTS"
            return 124
        fi
        qf_nap 0.02
    done
    cat "$folder/answer"
    local status
    status=$(cat "$folder/status")
    rm -f "$folder/answer" "$folder/status"
    return "$status"
}

# qf_probe_run ARGS...: the probe's answer and exit code, from the running
# probe or, where none serves, from one started for the question.
qf_probe_run() {
    local status=0
    qf_probe_ask "$@" || status=$?
    [ "$status" -eq 125 ] || return "$status"
    wine "$QF_TOOLS_DIR\\qf-probe.exe" "$@" 2>"$QF_PROBE_STDERR"
}

# qf_probe ARGS...: asks the probe in the prefix; its output on stdout. The
# probe answers with exit code 0 (found) or 1 (not there: "missing", "none",
# "present"), always with output. Any other ending (the probe or Wine failed,
# or nothing was printed) is a failed read. Wine under load has been seen to
# lose a start now and then, so a failed read is tried once more; a second
# failure ends the output with a "probe failed" line, which matches no
# expectation, and is recorded so that the next check fails.
qf_probe() {
    local output status attempt
    for attempt in 1 2; do
        status=0
        output=$(qf_probe_run "$@") || status=$?
        output=${output//$'\r'/}
        [ "$status" -le 1 ] && [ -n "$output" ] && break
    done
    [ -n "$output" ] && printf '%s\n' "$output"
    if [ "$status" -gt 1 ] || [ -z "$output" ]; then
        echo "probe failed (exit $status): $*"
        echo "probe $* (exit $status, ${#output} bytes, twice; $(grep -v 'working directory' "$QF_PROBE_STDERR" | tail -n 1))" \
            >>"$QF_PROBE_FAILURES"
    fi
    return "$status"
}

# qf_read_ok TEXT: whether TEXT came from probe reads that all worked.
qf_read_ok() { [ -n "$1" ] && ! grep -q '^probe failed ' <<<"$1"; }

# qf_message_box [--press ID] [--wait S]: the caption=, text=, buttons= and
# owner= lines of the message box on screen.
qf_message_box() { qf_probe message-box "$@"; }

# qf_reg_dump ROOT PATH: the registry below ROOT\PATH, as the probe reads it.
qf_reg_dump() { qf_probe reg-dump "$@"; }

# qf_guide_block ID: the lines of the fenced block after "<!-- guide: ID ...-->"
# in README.md, the deployment guide's commands as written.
qf_guide_block() {
    awk -v id="$1" '
        $0 ~ "^<!-- guide: " id "( |-->)" { marked = 1; next }
        marked && /^```/ { if (inside) exit; inside = 1; next }
        inside { print }' "$QF_SOURCE_DIR/README.md"
}

# qf_files 'C:\dir': the files below a folder, relative, sorted.
qf_files() {
    local dir
    dir=$(qf_unix_path "$1")
    [ -d "$dir" ] || return 0
    (cd "$dir" && find . -mindepth 1 | LC_ALL=C sort)
}
