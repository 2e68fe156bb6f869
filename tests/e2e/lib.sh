# Shared by the end-to-end tests: the real quillfern-setup.exe in an isolated
# Wine prefix under the build folder, with its own HOME and Xvfb display.
# The prefix is booted once and reused; each case resets what it touches.
#
# Environment (set by CTest): QF_BUILD_DIR, QF_SOURCE_DIR, QF_EXE, QF_PROBE,
# and QF_WINE_ARCH: win32 (the default) or win64, the Windows the whole suite
# runs on, each in a prefix of its own.
set -uo pipefail

source "$QF_SOURCE_DIR/scripts/lib/wine.sh"

QF_WINE_ARCH=${QF_WINE_ARCH:-win32}
# The Program Files folder a 32-bit program is given: on 64-bit Windows the
# x86 one.
if [ "$QF_WINE_ARCH" = win64 ]; then
    QF_PROGRAM_FILES='C:\Program Files (x86)'
else
    QF_PROGRAM_FILES='C:\Program Files'
fi

QF_PASSED=0
QF_FAILED=0
QF_CASE=""

# Windows paths the tests use inside the prefix.
QF_SETUP_DIR='C:\setup'      # the current directory: payload, font, setup program
QF_TOOLS_DIR='C:\qf-tools'   # the probe

qf_e2e_start() {
    qf_wine_env "$QF_BUILD_DIR/wine/e2e-$QF_WINE_ARCH" "$QF_WINE_ARCH"
    qf_xvfb_start
    trap qf_e2e_finish EXIT
    qf_prefix_boot
    mkdir -p "$(qf_unix_path "$QF_TOOLS_DIR")"
    cp "$QF_PROBE" "$(qf_unix_path "$QF_TOOLS_DIR")/qf-probe.exe"
    qf_set_windows_version win10
    qf_reset
}

qf_e2e_finish() {
    local status=$?
    qf_wine_stop
    echo "$QF_PASSED passed, $QF_FAILED failed"
    [ "$QF_FAILED" -eq 0 ] && [ "$status" -eq 0 ] || exit 1
}

# --- cases and checks -------------------------------------------------------

qf_case() {
    QF_CASE=$1
    echo "--- $QF_CASE"
}

qf_pass() { QF_PASSED=$((QF_PASSED + 1)); }
qf_fail() {
    QF_FAILED=$((QF_FAILED + 1))
    echo "FAIL [$QF_CASE]: $*" >&2
}

# qf_expect_eq WHAT EXPECTED ACTUAL
qf_expect_eq() {
    if [ "$2" == "$3" ]; then qf_pass; else qf_fail "$1: expected [$2], got [$3]"; fi
}

# qf_expect_file 'C:\path' / qf_expect_no_file 'C:\path'
qf_expect_file() {
    if [ -e "$(qf_unix_path "$1")" ]; then qf_pass; else qf_fail "missing: $1"; fi
}
qf_expect_no_file() {
    if [ -e "$(qf_unix_path "$1")" ]; then qf_fail "should not exist: $1"; else qf_pass; fi
}

# qf_expect_contains WHAT NEEDLE HAYSTACK
qf_expect_contains() {
    case "$3" in
        *"$2"*) qf_pass ;;
        *) qf_fail "$1: [$2] not found in [$3]" ;;
    esac
}

# protected_folder_message TARGET / foreign_files_message TARGET: the two
# refusals of a target folder, as the probe reads them (a line feed as "\n").
protected_folder_message() {
    printf 'Quillfern Setup will not use this folder:\\n%s\\nInstalling removes the folder with everything in it, and this folder is a drive, a system folder or the folder that holds the setup files. Choose a folder of its own for Quillfern.' "$1"
}
foreign_files_message() {
    printf 'Quillfern Setup will not use this folder:\\n%s\\nInstalling removes the folder with everything in it, and this folder holds files that are not an earlier installation of Quillfern. Choose a new or empty folder, or the folder of an earlier installation.' "$1"
}

# --- the payload and the prefix's state ------------------------------------

# qf_make_payload: the setup folder with the setup program, a payload folder
# "Quillfern" (a stand-in browser and a sub-folder) and the emoji font.
qf_make_payload() {
    local setup
    setup=$(qf_unix_path "$QF_SETUP_DIR")
    rm -rf "$setup"
    mkdir -p "$setup/Quillfern/locales"
    cp "$QF_EXE" "$setup/quillfern-setup.exe"
    printf 'MZ stand-in browser\n' >"$setup/Quillfern/moxalo.exe"
    printf 'library\n' >"$setup/Quillfern/moxalo.dll"
    printf 'en-GB\n' >"$setup/Quillfern/locales/en-GB.pak"
    printf 'font\n' >"$setup/NotoEmoji.ttf"
}

# qf_reg_delete 'HKCU\path': removes a key tree, if it is there.
qf_reg_delete() { qf_reg delete "$1" /f >/dev/null 2>&1 || true; }

# qf_reset: back to a prefix that never saw the setup program.
qf_reset() {
    local key
    for key in 'HKCU\Software\Clients\StartMenuInternet' 'HKLM\Software\Clients\StartMenuInternet' \
        'HKCU\Software\Classes\QuillfernHTM' 'HKLM\Software\Classes\QuillfernHTM' \
        'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern' \
        'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern'; do
        qf_reg_delete "$key"
    done
    qf_reg delete 'HKCU\Software\RegisteredApplications' /v Quilfern /f >/dev/null 2>&1 || true
    qf_reg delete 'HKLM\Software\RegisteredApplications' /v Quilfern /f >/dev/null 2>&1 || true
    qf_reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
        /v 'Segoe UI Emoji   (TrueType)' /f >/dev/null 2>&1 || true
    rm -rf "$(qf_unix_path 'C:\Q')" "$(qf_unix_path "$QF_PROGRAM_FILES\\Quillfern")" \
        "$(qf_unix_path 'C:\windows\Fonts\NotoEmoji.ttf')"
    qf_make_payload
}

# --- running the programs ----------------------------------------------------

# qf_start_setup ARGS...: starts the setup program in the setup folder in the
# background; qf_wait_setup then puts its exit code into QF_EXIT.
qf_start_setup() {
    (cd "$(qf_unix_path "$QF_SETUP_DIR")" && exec timeout 180 wine "$QF_SETUP_DIR\\quillfern-setup.exe" "$@") &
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

# qf_probe ARGS...: runs the probe in the prefix; its output on stdout.
qf_probe() { wine "$QF_TOOLS_DIR\\qf-probe.exe" "$@" 2>/dev/null | tr -d '\r'; }

# qf_message_box [--press ID] [--wait S]: the caption=, text=, buttons= and
# owner= lines of the message box on screen.
qf_message_box() { qf_probe message-box "$@"; }

# qf_reg_dump ROOT PATH: the registry below ROOT\PATH, as the probe reads it.
qf_reg_dump() { qf_probe reg-dump "$@"; }

# qf_files 'C:\dir': the files below a folder, relative, sorted.
qf_files() {
    local dir
    dir=$(qf_unix_path "$1")
    [ -d "$dir" ] || return 0
    (cd "$dir" && find . -mindepth 1 | LC_ALL=C sort)
}
