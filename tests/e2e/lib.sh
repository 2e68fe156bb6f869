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
source "$QF_SOURCE_DIR/tests/e2e/text_lib.sh"

# qf_shell_builtins: the shell's own rm, mkdir, unlink and ln (Debian's
# bash-builtins), for the commands the scripts run most on their own, outside
# a pipeline (ln once for every question to the probe): on an emulated
# machine each process costs more than what it does. Without the package they
# stay the system's commands, which do the same for the options the scripts
# use. The shell's ln takes -f and -s only (not -n): a link that must point
# elsewhere is removed and made again (qf_relink).
qf_shell_builtins() {
    local name
    for name in rm mkdir unlink ln; do
        [ ! -f "/usr/lib/bash/$name" ] || enable -f "/usr/lib/bash/$name" "$name" 2>/dev/null || true
    done
}
qf_shell_builtins

# qf_relink TARGET LINK: LINK, a symbolic link (to a folder, perhaps), made to
# point at TARGET, as ln -sfn does.
qf_relink() { rm -f "$2" && ln -s "$1" "$2"; }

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

# qf_e2e_home: the prefix's own folder in QF_TEST_HOME (Wine's prefix, HOME,
# the test's scratch files; no test running beside this one uses it, unlike
# the rest of build/wine), and the Wine environment for it.
qf_e2e_home() {
    QF_WINE_ARCH=${QF_WINE_ARCH:-win32}
    QF_TEST_HOME="$QF_BUILD_DIR/wine/${QF_WINE_PREFIX:-e2e-$QF_WINE_ARCH}"
    qf_wine_env "$QF_TEST_HOME" "$QF_WINE_ARCH"
}

# qf_e2e_start: the prefix of this architecture (QF_WINE_ARCH, win32 unless
# set), a display, the probe, Windows 10 and a reset prefix: the layer's
# session where one runs (tests/e2e/wine_session.sh), else the script's own.
# A step that fails ends the script at once, as a failed case: no case runs
# on a broken prefix.
QF_IN_SESSION=0
qf_e2e_start() {
    qf_e2e_home || qf_abort "no Wine environment"
    local home=$QF_TEST_HOME
    QF_PROBE_FAILURES="$home/probe-failures"
    QF_PROBE_STDERR="$home/probe-stderr"
    QF_WINE_TIMEOUTS="$home/wine-timeouts"
    : >"$QF_PROBE_FAILURES"
    : >"$QF_WINE_TIMEOUTS"
    if qf_session_read; then
        QF_IN_SESSION=1
        export DISPLAY=$QF_SESSION_DISPLAY
    fi
    qf_cost_start
    trap qf_e2e_finish EXIT
    [ "$QF_IN_SESSION" = 1 ] || qf_xvfb_start || qf_abort "no display"
    qf_prefix_boot || qf_abort "the Wine prefix could not be made"
    qf_copy_probe || qf_abort "the probe could not be copied"
    if [ "${QF_PROBE_SERVER:-1}" != 0 ]; then
        qf_probe_serve_start || echo "the probe does not serve: every question starts one" >&2
    fi
    qf_set_windows_version win10 || qf_abort "the Windows version could not be set"
    qf_reset || qf_abort "the prefix could not be reset"
}

# qf_copy_probe: the probe into the prefix. Not over the copy that a session's
# probe runs from: Wine maps a program's file, and a file rewritten under a
# running program crashes it.
qf_copy_probe() {
    local copy
    copy="$(qf_unix_path "$QF_TOOLS_DIR")/qf-probe.exe"
    cmp -s "$QF_PROBE" "$copy" && return 0
    mkdir -p "${copy%/*}" && cp "$QF_PROBE" "$copy.new" && mv -f "$copy.new" "$copy"
}

# qf_session_start: the layer's session of this prefix (the fixture's start):
# the prefix made, a display and the serving probe, written down for the
# scripts. An earlier session of the prefix is ended first.
qf_session_start() {
    qf_e2e_home || return 1
    qf_session_end
    QF_PROBE_STDERR="$QF_TEST_HOME/session-probe.log"
    qf_xvfb_start || return 1
    qf_prefix_from_booted && qf_prefix_boot && qf_copy_probe && qf_probe_serve_start detached || {
        qf_wine_stop
        return 1
    }
    printf 'display=%s\nxvfb=%s\nserve=%s\n' "$DISPLAY" "$QF_XVFB_PID" "$QF_PROBE_SERVE_PID" \
        >"$HOME/session"
}

# qf_prefix_from_booted: a prefix not made yet comes from the architecture's
# booted prefix (build/wine/booted-ARCH), which the first session of that
# architecture boots, once: a boot costs far more than a copy, and the two
# prefixes of an architecture start side by side. The first to take it gets
# a copy, the second the booted prefix itself (a 64-bit prefix's copy costs
# some 20 s of an emulated machine's CPU); a prefix made again later boots
# it again.
qf_prefix_from_booted() {
    [ ! -f "$QF_PREFIX/.qf-ready" ] || return 0
    local booted="$QF_BUILD_DIR/wine/booted-$QF_WINE_ARCH" prefix=$QF_PREFIX
    (
        exec 9>"$QF_BUILD_DIR/wine/booted-$QF_WINE_ARCH.lock"
        flock 9 || exit 1
        if [ ! -f "$booted/prefix/.qf-ready" ]; then
            rm -f "$booted/copied"
            qf_wine_env "$booted" "$QF_WINE_ARCH" && qf_prefix_boot || exit 1
            # Its server ends before it is copied: a copy of a registry that
            # is still being written is not one.
            wineserver -k >/dev/null 2>&1 || true
            timeout 120 wineserver -w >/dev/null 2>&1 || true
        fi
        rm -rf "${prefix:?}" "$prefix.copy" || exit 1
        if [ -f "$booted/copied" ]; then
            mv "$booted/prefix" "$prefix"
        else
            cp -a "$booted/prefix" "$prefix.copy" && mv "$prefix.copy" "$prefix" &&
                touch "$booted/copied"
        fi
    )
}

# qf_session_end: ends the prefix's session (the fixture's end), if it runs,
# with every Wine process of the prefix.
qf_session_end() {
    local xvfb=""
    [ -f "$HOME/session" ] || return 0
    xvfb=$(sed -n 's/^xvfb=//p' "$HOME/session")
    rm -f "$HOME/session"
    wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 || true
    [ -n "$xvfb" ] || return 0
    kill "$xvfb" 2>/dev/null || return 0
    local waited=0
    while kill -0 "$xvfb" 2>/dev/null && [ "$waited" -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
}

# qf_start_holding PROGRAM ARGS...: a Windows program that holds something
# (a file, a mutex, itself running) and says so ("holding", or "abandoned"),
# run in the background until qf_stop_holder; what it said by then in
# QF_HOLDER_SAID. Its own limit outlasts the case, which ends it. Its log is
# the prefix's own: the other chain of tests runs beside this one with the
# same architecture.
QF_HOLDER=""
qf_start_holding() {
    local log="$QF_TEST_HOME/holding.log" waited=0 said=""
    rm -f "$log"
    QF_WINE_LIMIT=600 wine "$@" >"$log" 2>/dev/null &
    QF_HOLDER=$!
    while [[ $said != *holding* && $said != *abandoned* ]] && kill -0 "$QF_HOLDER" 2>/dev/null &&
        [ "$waited" -lt $((600 * ${QF_WINE_TIME_SCALE:-1})) ]; do
        qf_nap 0.1
        waited=$((waited + 1))
        IFS= read -r -d '' said <"$log"
    done
    QF_HOLDER_SAID=${said//$'\r'/}
    while [[ $QF_HOLDER_SAID == *$'\n' ]]; do QF_HOLDER_SAID=${QF_HOLDER_SAID%$'\n'}; done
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

# qf_e2e_finish: ends the programs the script started (in a session) or the
# prefix's processes and the display (without one), then the verdict
# (cases_lib.sh).
qf_e2e_finish() {
    local status=$?
    local prefix_cpu
    prefix_cpu=$(qf_prefix_cpu)
    if [ "$QF_IN_SESSION" = 1 ] && qf_probe_serving; then
        qf_end_script_programs
        qf_release_script_output
    else
        # A session whose probe was ended (a hung program ends the prefix's
        # processes) keeps its display; the next script starts a probe again.
        qf_wine_stop
    fi
    if [ -s "$QF_PROBE_FAILURES" ]; then
        qf_fail "a probe read failed after the last check: $(tr '\n' ';' <"$QF_PROBE_FAILURES")"
    fi
    [ "$QF_PROBE_FAILURES" = /dev/null ] || rm -f "$QF_PROBE_FAILURES" "$QF_PROBE_STDERR"
    qf_timeouts_fail
    [ "$QF_WINE_TIMEOUTS" = /dev/null ] || rm -f "$QF_WINE_TIMEOUTS"
    qf_cost_write "$prefix_cpu"
    qf_cases_finish "$status"
}

# qf_wine_programs: "PID NAME" of each Wine process of this prefix (its
# environment names the prefix; Wine names a process after its program).
qf_wine_programs() {
    local environ pid stat
    for environ in $(grep -l -z -x -F "WINEPREFIX=$QF_PREFIX" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        read -r stat <"/proc/$pid/stat" 2>/dev/null || continue
        stat=${stat#*(}
        printf '%s %s\n' "$pid" "${stat%)*}"
    done
}

# qf_runs_below PID ANCESTOR: zero when the process PID is ANCESTOR or runs
# below it, 1 when not, 2 when a process on the way ended while it was
# looked at.
qf_runs_below() {
    local pid=$1 stat
    while [ "$pid" != "$2" ]; do
        [ "$pid" -gt 1 ] || return 1
        read -r stat <"/proc/$pid/stat" 2>/dev/null || return 2
        stat=${stat##*) }
        stat=${stat#* }
        pid=${stat%% *}
    done
}

# qf_end_script_programs: ends what the script left running in the session,
# as the end of its own session would have, and says what it was: every
# process of the prefix but the Wine server, Wine's own services and desktop,
# and the serving probe (with the wrapper and time limit it runs under).
qf_end_script_programs() {
    local pid name ended="" programs
    mapfile -t programs < <(qf_wine_programs)
    for pid in "${programs[@]}"; do
        name=${pid#* }
        pid=${pid%% *}
        case "$name" in
            wineserver* | Xvfb | services.exe | winedevice.exe | plugplay.exe | explorer.exe | \
                svchost.exe | rpcss.exe) continue ;;
        esac
        # The probe's own, or a process that ended while it was looked at.
        qf_runs_below "$pid" "$QF_PROBE_SERVE_PID"
        [ $? -eq 1 ] || continue
        kill -KILL "$pid" 2>/dev/null && ended+=" $name"
    done
    [ -z "$ended" ] || echo "ended what the script left running:$ended" >&2
}

# qf_release_script_output: a process of the session that one of the
# script's programs started (Wine starts its desktop, its services and its
# server on demand, for the first program that needs them) keeps that
# program's standard output and error, the script's own, for as long as the
# session runs; its runner waits for their end after the script's last
# case. Where one of them holds them, the prefix's processes are ended (the
# next script starts its probe, and with it the session's services, again),
# and it is said which held them.
qf_release_script_output() {
    local pid name fd ours holders="" programs outputs=()
    # Only pipes: a file or /dev/null that the session's programs also have
    # open holds nothing up.
    for ours in /proc/$$/fd/1 /proc/$$/fd/2; do
        [ ! -p "$ours" ] || outputs+=("$ours")
    done
    [ ${#outputs[@]} -gt 0 ] || return 0
    mapfile -t programs < <(qf_wine_programs)
    for pid in "${programs[@]}"; do
        name=${pid#* }
        pid=${pid%% *}
        for fd in "/proc/$pid/fd/"*; do
            # -ef compares what both name: the same pipe, without a process.
            for ours in "${outputs[@]}"; do
                [ "$fd" -ef "$ours" ] && holders+=" $name" && break 2
            done
        done
    done
    [ -n "$holders" ] || return 0
    echo "the session's$holders held the script's output: the prefix's processes are ended" >&2
    wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 || true
}

# --- what a script costs -------------------------------------------------------
# Each script leaves one line in the test run's costs folder (build/test-run/
# costs, or the build folder's own when CTest runs it alone), from which the
# test run prints its costliest scripts: what to make cheaper is chosen from
# these figures, not guessed.
#   script|wall s|CPU s of the script and what it waited for|CPU s of the
#   wineserver|CPU s of the prefix's other Wine processes still running at
#   the end (the session's services, the probe that serves)|Wine starts|
#   questions asked of the serving probe|bytes of large answers (registry
#   dumps, listings) that came through the shell
QF_COST_STARTED="" # SECONDS when the script began
QF_COST_PREFIX_CPU="0 0" # the session's CPU when the script began
QF_MOVED=/dev/null
qf_cost_start() {
    QF_COST_STARTED=$SECONDS
    QF_COST_PREFIX_CPU=$(qf_prefix_cpu)
    export QF_WINE_STARTS="$QF_TEST_HOME/wine-starts" QF_MOVED="$QF_TEST_HOME/moved"
    : >"$QF_WINE_STARTS"
    : >"$QF_MOVED"
}

# qf_prefix_cpu: "WINESERVER OTHERS", the CPU seconds of the prefix's Wine
# processes that still run and that the script never waits for: the
# wineserver, and the session's own programs that Wine starts beside it
# (services, the desktop, device drivers). What the script started itself is
# counted with the script once it has ended.
qf_prefix_cpu() {
    local environ pid stat fields server=0 others=0 ticks
    ticks=$(getconf CLK_TCK 2>/dev/null) || ticks=100
    for environ in $(grep -l -z -x -F "WINEPREFIX=$QF_PREFIX" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        read -r stat <"/proc/$pid/stat" 2>/dev/null || continue
        # The fields after the name, which may hold blanks, in brackets:
        # state, parent, ..., user time (11), system time (12).
        read -ra fields <<<"${stat##*) }"
        ! qf_runs_below "$pid" "$$" || continue
        case "$stat" in
            *"(wineserver"*) server=$((server + fields[11] + fields[12])) ;;
            *) others=$((others + fields[11] + fields[12])) ;;
        esac
    done
    awk -v s="$server" -v o="$others" -v t="$ticks" 'BEGIN { printf "%.1f %.1f", s / t, o / t }'
}

# qf_cost_write "WINESERVER OTHERS": the script's line.
qf_cost_write() {
    local dir=${QF_TEST_RUN:-$QF_BUILD_DIR/test-run}/costs shell children starts=0 asked=0 moved=0 line
    local name
    name=$(basename "$0" .sh)
    name="${name#test_}-$QF_WINE_ARCH"
    [ -n "$QF_COST_STARTED" ] || return 0
    mkdir -p "$dir" || return 0
    # The shell's own builtin, in the shell itself: a subshell's would be its own.
    times >"$QF_TEST_HOME/times"
    { read -r shell; read -r children; } <"$QF_TEST_HOME/times"
    rm -f "$QF_TEST_HOME/times"
    while read -r line; do
        case "$line" in
            "asked: "*) asked=$((asked + 1)) ;;
            *) starts=$((starts + 1)) ;;
        esac
    done <"$QF_WINE_STARTS"
    while read -r line; do moved=$((moved + line)); done <"$QF_MOVED"
    awk -v name="$name" -v wall=$((SECONDS - QF_COST_STARTED)) -v times="$shell $children" \
        -v prefix="$1" -v before="$QF_COST_PREFIX_CPU" -v starts="$starts" -v asked="$asked" -v moved="$moved" 'BEGIN {
            n = split(times, t, " ")
            for (i = 1; i <= n; i++) {
                split(t[i], ms, /[ms]/)
                cpu += ms[1] * 60 + ms[2]
            }
            # What the session used while the script ran: a process of it
            # that ended meanwhile takes its share with it.
            split(prefix, p, " ")
            split(before, b, " ")
            server = p[1] - b[1]; others = p[2] - b[2]
            if (server < 0) server = 0
            if (others < 0) others = 0
            printf "%s|%d|%.1f|%.1f|%.1f|%d|%d|%d\n", name, wall, cpu, server, others, starts, asked, moved
        }' >"$dir/$name.cost"
    # What it started and asked, kept beside its line: what to answer from
    # the probe instead is read there.
    mv -f "$QF_WINE_STARTS" "$dir/$name.starts"
    rm -f "$QF_MOVED"
}

# qf_expect_file 'C:\path' / qf_expect_no_file 'C:\path'
qf_expect_file() {
    local file
    qf_unix_path_to file "$1"
    if [ -e "$file" ]; then qf_pass; else qf_fail "missing: $1"; fi
}
qf_expect_no_file() {
    local file
    qf_unix_path_to file "$1"
    if [ -e "$file" ]; then qf_fail "should not exist: $1"; else qf_pass; fi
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
qf_make_payload() {
    local dir
    qf_unix_path_to dir "$QF_SETUP_DIR"
    qf_write_payload "$dir" "$QF_EXE"
}

# qf_seed_target 'C:\dir': an earlier installation (its browser) with a file
# the payload lacks.
qf_seed_target() {
    local dir
    qf_unix_path_to dir "$1"
    mkdir -p "$dir/old"
    printf 'earlier\n' >"$dir/moxalo.exe"
    printf 'stale\n' >"$dir/old/stale.dll"
}

# qf_reg_delete 'HKCU\path': removes a key tree, if it is there. The probe
# does it (it sees the registry as the 32-bit setup program does): a reg.exe
# started for each key costs seconds on a slow machine.
qf_reg_delete() { qf_probe reg-delete "$1" >/dev/null || true; }

# qf_reg_set 'ROOT\path|name' TEXT, or qf_reg_set 'ROOT\path': a REG_SZ value
# (the default one for an empty name) or only the key, made by the probe as
# "reg add ... /f" would, on the same 32-bit view, without a reg.exe start. A
# value that could not be written fails the case: the checks after it would
# look at a registry the case did not set up.
qf_reg_set() {
    local said
    qf_probe_to said reg-set "$@" || qf_fail "the registry could not be set up: reg-set $*: $said"
}

# qf_set_windows_version VERSION: as scripts/lib/wine.sh's, through the probe.
qf_set_windows_version() { qf_probe reg-set 'HKCU\Software\Wine|Version' "$1" >/dev/null; }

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
    local target program_files font
    qf_unix_path_to target 'C:\Q'
    qf_unix_path_to program_files "$QF_PROGRAM_FILES\\Quillfern"
    qf_unix_path_to font 'C:\windows\Fonts\NotoEmoji.ttf'
    rm -rf "$target" "$program_files" "$font"
    qf_make_payload
    return $status
}

# --- running the programs ----------------------------------------------------

# qf_start_setup ARGS...: starts the setup program in the setup folder in the
# background; qf_wait_setup then puts its exit code into QF_EXIT.
qf_start_setup() {
    local dir
    qf_unix_path_to dir "$QF_SETUP_DIR"
    # Its limit leaves time for the boxes and clicks that the case answers.
    (cd "$dir" && QF_WINE_LIMIT=120 exec wine "$QF_SETUP_DIR\\quillfern-setup.exe" "$@") &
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

# qf_probe_serve_start [detached]: one probe that stays running and answers
# the script's questions (serve.cpp), so that a question costs no Wine start:
# the session's, where it still serves, else one of the script's own. Without
# it (QF_PROBE_SERVER=0, or it did not start, or it was ended) every question
# starts a probe of its own. "detached": the session's probe, which outlives
# the script that starts it (a session of its own, nothing of CTest's open).
QF_PROBE_SERVE=""
QF_PROBE_SERVE_PID=""
QF_ANSWERED_FD="" # the serving probe's standard output: a pipe it says "answered" on
qf_probe_serve_start() {
    local folder waited=0 said=""
    # The pipe lies beside the prefix, not on its drive: the tests list the
    # whole drive before and after an install, and a pipe's time changes
    # with every word said through it.
    local pipe="$QF_TEST_HOME/serve.pipe"
    folder=$(qf_unix_path "$QF_TOOLS_DIR\serve")
    if [ "$QF_IN_SESSION" = 1 ] && qf_probe_alive "$QF_SESSION_SERVE" &&
        [ -p "$pipe" ] && exec {QF_ANSWERED_FD}<>"$pipe"; then
        QF_PROBE_SERVE=$folder QF_PROBE_SERVE_PID=$QF_SESSION_SERVE
        return 0
    fi
    rm -rf "$folder" "$pipe" && mkdir -p "$folder" && mkfifo "$pipe" || return 1
    # Opened for reading and writing, by the probe and by the script: neither
    # open waits for the other end, and the probe's writes never find the
    # pipe without a reader.
    exec {QF_ANSWERED_FD}<>"$pipe" || return 1
    if [ "${1:-}" = detached ] || [ "$QF_IN_SESSION" = 1 ]; then
        # It lives as long as the layer; each question has a limit of its own.
        QF_WINE_LIMIT=14400 setsid wine "$QF_TOOLS_DIR\qf-probe.exe" serve "$QF_TOOLS_DIR\serve" \
            </dev/null 1<>"$pipe" 2>>"$QF_TEST_HOME/session-probe.log" &
    else
        # It lives as long as the script; each question has a limit of its own.
        QF_WINE_LIMIT=3600 wine "$QF_TOOLS_DIR\qf-probe.exe" serve "$QF_TOOLS_DIR\serve" \
            1<>"$pipe" 2>"$QF_PROBE_STDERR" &
    fi
    QF_PROBE_SERVE_PID=$!
    until [ "$said" = serving ]; do
        kill -0 "$QF_PROBE_SERVE_PID" 2>/dev/null && [ "$waited" -lt $((300 * ${QF_WINE_TIME_SCALE:-1})) ] ||
            return 1
        IFS= read -r -t 1 -u "$QF_ANSWERED_FD" said || said=""
        said=${said%$'\r'}
        waited=$((waited + 1))
    done
    QF_PROBE_SERVE=$folder
    # A session's probe started again by a script: the scripts after it use
    # it too.
    if [ "$QF_IN_SESSION" = 1 ]; then
        sed -i "s/^serve=.*/serve=$QF_PROBE_SERVE_PID/" "$HOME/session"
    fi
}

# qf_probe_serving: whether the probe that serves still runs.
qf_probe_serving() { qf_probe_alive "$QF_PROBE_SERVE_PID"; }

# qf_probe_alive PID: whether the probe started under the wrapper PID
# (scripts/lib/bin/wine) runs: the wrapper, its time limit and the probe
# below it. A probe ended with the prefix's processes leaves its wrapper
# behind for a moment, which must not pass for a probe that serves.
qf_probe_alive() {
    local limit program state
    [ -n "$1" ] && kill -0 "$1" 2>/dev/null || return 1
    # Where the kernel lists no children, the wrapper's life must do.
    [ -r "/proc/$1/task/$1/children" ] || return 0
    # (The list ends without a line feed: read then fails, having read it.)
    read -r limit _ <"/proc/$1/task/$1/children"
    [ -n "$limit" ] || return 1
    read -r program _ <"/proc/$limit/task/$limit/children"
    [ -n "$program" ] || return 1
    read -r state <"/proc/$program/stat" || return 1
    state=${state##*) }
    [ "${state%% *}" != Z ]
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
# current folder where it lies in the prefix (C:\ elsewhere); its answer in
# QF_ANSWER and its exit code. 125 when no probe serves (any more: then the
# caller starts one); 124 when the answer did not come within the limit that
# a probe started for it would have had (QF_WINE_LIMIT), and then, as for a
# program ended at its limit, the prefix's processes are ended and the case
# fails. Asked in the shell itself: a question costs no process.
QF_ANSWER=""
qf_probe_ask() {
    local folder=$QF_PROBE_SERVE cwd='C:\' limit=$((${QF_WINE_LIMIT:-60} * ${QF_WINE_TIME_SCALE:-1}))
    local started=$SECONDS
    QF_ANSWER=""
    [ -n "$folder" ] || return 125
    case "$PWD/" in
        "$QF_PREFIX/drive_c/"*) cwd="C:${PWD#"$QF_PREFIX/drive_c"}" && cwd=${cwd//\//\\} ;;
    esac
    # An "answered" left over from an answer found before it was said.
    while read -r -t 0 -u "$QF_ANSWERED_FD"; do read -r -u "$QF_ANSWERED_FD" _; done
    # Written under another name, then linked under its own and the first
    # name removed: the probe never reads half a request; the shell's
    # loadable ln and unlink (qf_shell_builtins), no process.
    printf '%s\n' "$cwd" "$@" >"$folder/request.tmp" && ln -f "$folder/request.tmp" "$folder/request" &&
        unlink "$folder/request.tmp"
    # Counted beside the Wine starts (scripts/lib/bin/wine), as the start it saved.
    [ -z "${QF_WINE_STARTS:-}" ] || echo "asked: $*" >>"$QF_WINE_STARTS"
    until [ -e "$folder/answer" ]; do
        qf_probe_serving || return 125
        if [ $((SECONDS - started)) -ge "$limit" ]; then
            wineserver -k >/dev/null 2>&1
            echo "no answer after $limit s, ended with the prefix's processes: qf-probe.exe $*" >>"$QF_WINE_TIMEOUTS"
            return 124
        fi
        # Woken by the probe's word; every second it looks whether the
        # probe still runs and the limit has come.
        read -r -t 1 -u "$QF_ANSWERED_FD" _ || true
    done
    local status
    # Read by the shell itself: a cat started for each of hundreds of answers
    # costs a slow machine more than the read.
    IFS= read -r -d '' QF_ANSWER <"$folder/answer"
    # Large answers are counted, in bytes: they are what the shell carries.
    local LC_ALL=C
    [ "${#QF_ANSWER}" -lt 4096 ] || echo "${#QF_ANSWER}" >>"$QF_MOVED"
    IFS= read -r status <"$folder/status"
    rm -f "$folder/answer" "$folder/status"
    return "$status"
}

# qf_probe_answer ARGS...: the probe's answer in QF_ANSWER and its exit code,
# from the running probe or, where none serves, from one started for the
# question.
qf_probe_answer() {
    local status=0
    qf_probe_ask "$@" || status=$?
    [ "$status" -eq 125 ] || return "$status"
    status=0
    QF_ANSWER=$(wine "$QF_TOOLS_DIR\\qf-probe.exe" "$@" 2>"$QF_PROBE_STDERR") || status=$?
    return "$status"
}

# qf_probe_run ARGS...: the same on stdout.
qf_probe_run() {
    local status=0
    qf_probe_answer "$@" || status=$?
    printf '%s' "$QF_ANSWER"
    return "$status"
}

# qf_probe_to NAME ARGS...: asks the probe in the prefix; into the variable
# NAME its output (without carriage returns and trailing line feeds), as
# $(qf_probe ARGS...) would give it, without that subshell. The probe answers
# with exit code 0 (found) or 1 (not there: "missing", "none", "present"),
# always with output. Any other ending (the probe or Wine failed, or nothing
# was printed) is a failed read. Wine under load has been seen to lose a start
# now and then, so a failed read is tried once more; a second failure ends
# the output with a "probe failed" line, which matches no expectation, and is
# recorded so that the next check fails. QF_ANSWER stays as it was, as it
# did in the subshell.
qf_probe_to() {
    local qf_name=$1 qf_output qf_status qf_attempt QF_ANSWER
    shift
    for qf_attempt in 1 2; do
        qf_status=0
        qf_probe_answer "$@" || qf_status=$?
        qf_output=${QF_ANSWER//$'\r'/}
        while [[ $qf_output == *$'\n' ]]; do qf_output=${qf_output%$'\n'}; done
        [ "$qf_status" -le 1 ] && [ -n "$qf_output" ] && break
    done
    if [ "$qf_status" -gt 1 ] || [ -z "$qf_output" ]; then
        echo "probe $* (exit $qf_status, ${#qf_output} bytes, twice; $(grep -v 'working directory' "$QF_PROBE_STDERR" | tail -n 1))" \
            >>"$QF_PROBE_FAILURES"
        qf_output+="${qf_output:+$'\n'}probe failed (exit $qf_status): $*"
    fi
    printf -v "$qf_name" '%s' "$qf_output"
    return "$qf_status"
}

# qf_probe ARGS...: the same on stdout, a line feed after it.
qf_probe() {
    local said status=0
    qf_probe_to said "$@" || status=$?
    printf '%s\n' "$said"
    return "$status"
}

# qf_read_ok TEXT: whether TEXT came from probe reads that all worked.
qf_read_ok() { [ -n "$1" ] && [[ $'\n'$1 != *$'\n''probe failed '* ]]; }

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
