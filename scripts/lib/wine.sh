# Shared by the demo and the tests: an isolated Wine prefix under the
# build folder, its own HOME, and its own Xvfb display. Never touches the
# user's own prefix or home. Source it, then call the functions.

# The folder of the time-limited wine (bin/wine).
QF_WINE_LIMITED=$(cd "$(dirname "${BASH_SOURCE[0]}")/bin" && pwd)

# qf_wine_env DIR [ARCH]: use DIR as the prefix's home (the prefix is
# DIR/prefix); ARCH is win32 (the default) or win64. The prefix path is kept
# in QF_PREFIX: the functions below that delete anything in a prefix work only
# on the one set here, never on a WINEPREFIX that came from elsewhere.
qf_wine_env() {
    local dir=$1 arch=${2:-win32}
    case "$dir" in
        /*) ;;
        *) echo "qf_wine_env: $dir is not an absolute path" >&2; return 1 ;;
    esac
    mkdir -p "$dir/home"
    QF_PREFIX="$dir/prefix"
    export WINEPREFIX="$QF_PREFIX"
    export WINEARCH=$arch
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
    export HOME="$dir/home"
    export XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share"
    export XDG_CACHE_HOME="$dir/home/.cache" XDG_RUNTIME_DIR="$dir/home/.run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    # Every Wine program started from here on has a time limit (bin/wine).
    case ":$PATH:" in
        *":$QF_WINE_LIMITED:"*) ;;
        *) export PATH="$QF_WINE_LIMITED:$PATH" ;;
    esac
}

# qf_wine_unlimited: Wine programs started from here on have no time limit:
# for the benchmark, which times each start, and the wrapper's own start
# would count in it.
qf_wine_unlimited() {
    PATH=:$PATH:
    PATH=${PATH//:$QF_WINE_LIMITED:/:}
    PATH=${PATH#:}
    export PATH=${PATH%:}
}

# qf_xvfb_start [SECONDS]: starts Xvfb on a free display and exports DISPLAY.
# Xvfb writes the display number it chose into a file; a server that dies or
# stays silent for SECONDS (default 30) fails the start instead of hanging it.
qf_xvfb_start() {
    local limit=${1:-30} number_file number="" waited=0
    number_file=$(mktemp "${TMPDIR:-/tmp}/qf-xvfb.XXXXXX")
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    QF_XVFB_PID=$!
    while [ "$waited" -lt $((limit * 10)) ]; do
        number=$(head -n 1 "$number_file")
        [ -n "$number" ] && break
        kill -0 "$QF_XVFB_PID" 2>/dev/null || break
        sleep 0.1
        waited=$((waited + 1))
    done
    rm -f "$number_file"
    case "$number" in
        '' | *[!0-9]*)
            echo "qf_xvfb_start: Xvfb gave no display within ${limit}s" >&2
            kill "$QF_XVFB_PID" 2>/dev/null
            wait "$QF_XVFB_PID" 2>/dev/null
            QF_XVFB_PID=
            return 1
            ;;
    esac
    export DISPLAY=":$number"
}

# qf_wine_stop: ends the prefix's Wine processes and the display.
qf_wine_stop() {
    wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 || true
    if [ -n "${QF_XVFB_PID:-}" ]; then
        kill "$QF_XVFB_PID" 2>/dev/null || true
        wait "$QF_XVFB_PID" 2>/dev/null || true
        QF_XVFB_PID=
    fi
}

# --- one session for many scripts -------------------------------------------
# The end-to-end scripts of one prefix share one Wine session for the whole
# test layer: its display, its Wine server with Wine's own services, and the
# probe that answers their questions start once (tests/e2e/wine_session.sh,
# a CTest fixture) and end once, instead of once for each script: on an
# emulated machine a session's start costs more than most cases. The
# session is written down in HOME/session as "display=", "xvfb=" and
# "serve=" lines (the serving probe's wrapper process).

# qf_session_read: zero when this prefix has a session whose display runs;
# its display in QF_SESSION_DISPLAY, its serving probe in QF_SESSION_SERVE
# (which may have been ended since: a hung program's end takes the whole
# prefix's processes with it).
qf_session_read() {
    local key value xvfb=""
    QF_SESSION_DISPLAY="" QF_SESSION_SERVE=""
    [ -f "$HOME/session" ] || return 1
    while IFS='=' read -r key value; do
        case $key in
            display) QF_SESSION_DISPLAY=$value ;;
            xvfb) xvfb=$value ;;
            serve) QF_SESSION_SERVE=$value ;;
        esac
    done <"$HOME/session"
    [ -n "$xvfb" ] && [ -n "$QF_SESSION_DISPLAY" ] && kill -0 "$xvfb" 2>/dev/null
}

# qf_prefix_boot: makes the prefix once. The program deletes folders, so the
# Z: drive (the host's root) is removed and the user folders become real
# folders inside the prefix instead of links to HOME. Every step is checked:
# a prefix is marked ready (.qf-ready) only when all of them worked, so that a
# failed boot is made again by the next run instead of being used. Nonzero,
# with a message, when a step fails.
qf_prefix_boot() {
    if [ -z "${QF_PREFIX:-}" ] || [ "${WINEPREFIX:-}" != "$QF_PREFIX" ]; then
        echo "qf_prefix_boot: call qf_wine_env first; WINEPREFIX is not the tests' own prefix" >&2
        return 1
    fi
    if [ ! -f "$QF_PREFIX/.qf-ready" ]; then
        # Through wine, for its time limit (Debian's wineboot starts Wine's
        # own loader script directly). In an emulated machine under heavy
        # load a first boot of a prefix has failed now and then (a 64-bit
        # one with "could not load kernel32.dll"), and the same boot worked
        # at once afterwards: a failed boot is made anew once, from nothing.
        # Callers run under errexit (the demo does): nothing here may end
        # them on the way to the retry, and a failed boot may leave no
        # server to end ("wineserver -k" then fails).
        local tries
        for tries in 1 2; do
            rm -rf "${QF_PREFIX:?}"
            qf_boot_step "wineboot" env QF_WINE_LIMIT=300 wine wineboot -i && break
            wineserver -k >/dev/null 2>&1 || true
            timeout 60 wineserver -w >/dev/null 2>&1 || true
            [ "$tries" -eq 1 ] || return 1
            echo "qf_prefix_boot: making the prefix anew, once" >&2
        done
        qf_boot_step "the first Wine session's end" timeout 120 wineserver -w || return 1
        [ -f "$QF_PREFIX/system.reg" ] && [ -d "$QF_PREFIX/drive_c/windows" ] ||
            { echo "qf_prefix_boot: wineboot left no registry or Windows folder in $QF_PREFIX" >&2; return 1; }
        rm -f "$QF_PREFIX/dosdevices/z:"
        local link
        for link in "$QF_PREFIX"/drive_c/users/*/*; do
            if [ -L "$link" ]; then
                rm -f "$link"
                mkdir -p "$link" || return 1
            fi
        done
        # No window manager: without this Wine waits at exit of a windowed program.
        qf_boot_step "the X11 driver setting" \
            wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f || return 1
        qf_boot_step "the registry's save" timeout 120 wineserver -w || return 1
        touch "$QF_PREFIX/.qf-ready"
    fi
    rm -f "$QF_PREFIX/dosdevices/z:"
    qf_caption_font || return 1
    [ ! -e "$QF_PREFIX/dosdevices/z:" ] && [ ! -L "$QF_PREFIX/dosdevices/z:" ]
}

# qf_caption_font: Wine draws a window's caption buttons with the Marlett
# font (without it the close button shows as the letter "r"). Debian's
# fonts-wine puts it where this Wine does not look, so the prefix gets a copy
# in its own fonts folder.
qf_caption_font() {
    local font=/usr/share/wine/fonts/marlett.ttf fonts="$QF_PREFIX/drive_c/windows/Fonts"
    [ -f "$fonts/marlett.ttf" ] && return 0
    [ -f "$font" ] || { echo "qf_caption_font: no $font (Debian's fonts-wine)" >&2; return 1; }
    cp "$font" "$fonts/marlett.ttf"
}

# qf_boot_step WHAT COMMAND...: runs one step of the prefix's making; its
# output is shown only when it fails.
qf_boot_step() {
    local what=$1 output
    shift
    if ! output=$("$@" 2>&1); then
        echo "qf_prefix_boot: $what failed in $QF_PREFIX:" >&2
        printf '%s\n' "$output" | tail -n 20 >&2
        return 1
    fi
}

# qf_set_windows_version VERSION: winxp, win7, win81 or win10.
qf_set_windows_version() {
    wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$1" /f >/dev/null 2>&1
}

# qf_unix_path 'C:\path': the prefix's file for a C: path.
qf_unix_path() {
    local p
    qf_unix_path_to p "$1"
    printf '%s' "$p"
}

# qf_unix_path_to NAME 'C:\path': the same into the variable NAME, without the
# subshell that $(qf_unix_path ...) costs.
qf_unix_path_to() {
    local _p=${2#[Cc]:}
    _p=${_p//\\//}
    printf -v "$1" '%s/drive_c%s' "${QF_PREFIX:?qf_wine_env sets the prefix}" "$_p"
}

# qf_reg ARGS...: Windows' reg tool on the registry as a 32-bit program sees
# it. On 64-bit Windows that is a view of its own (HKLM\Software of 32-bit
# programs lies in Wow6432Node), which only the 32-bit tool in SysWOW64 shows.
qf_reg() {
    if [ "$WINEARCH" = win64 ]; then
        wine 'C:\windows\syswow64\reg.exe' "$@"
    else
        wine reg "$@"
    fi
}

# qf_regedit ARGS...: the registry editor on the same 32-bit view.
qf_regedit() {
    if [ "$WINEARCH" = win64 ]; then
        wine 'C:\windows\syswow64\regedit.exe' "$@"
    else
        wine regedit "$@"
    fi
}
