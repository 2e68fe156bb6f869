# Shared by the demo and the tests: an isolated Wine prefix under the build
# folder, its own HOME, and its own Xvfb display. Never touches the user's own
# prefix or home. Source it, then call the functions.

# qf_wine_env DIR [ARCH]: use DIR as the prefix's home (the prefix is
# DIR/prefix). ARCH: win32 (the default), or win64 for a 64-bit Windows, where
# the 32-bit setup program runs under WoW64.
qf_wine_env() {
    local dir=$1
    mkdir -p "$dir/home"
    export WINEPREFIX="$dir/prefix"
    export WINEARCH=${2:-win32}
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
    export HOME="$dir/home"
    export XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share"
    export XDG_CACHE_HOME="$dir/home/.cache" XDG_RUNTIME_DIR="$dir/home/.run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# qf_xvfb_start: starts Xvfb on a free display and exports DISPLAY.
qf_xvfb_start() {
    local fifo
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/qf-xvfb.XXXXXX")
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    QF_XVFB_PID=$!
    local number
    read -r number <"$fifo"
    rm -f "$fifo"
    export DISPLAY=":$number"
}

# qf_wine_stop: ends the prefix's Wine processes and the display.
qf_wine_stop() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    if [ -n "${QF_XVFB_PID:-}" ]; then
        kill "$QF_XVFB_PID" 2>/dev/null || true
        wait "$QF_XVFB_PID" 2>/dev/null || true
        QF_XVFB_PID=
    fi
}

# qf_prefix_boot: makes the prefix once. The program deletes folders, so the
# Z: drive (the host's root) is removed and the user folders become real
# folders inside the prefix instead of links to HOME.
qf_prefix_boot() {
    if [ ! -f "$WINEPREFIX/.qf-ready" ]; then
        rm -rf "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wineserver -w
        rm -f "$WINEPREFIX/dosdevices/z:"
        local link
        for link in "$WINEPREFIX"/drive_c/users/*/*; do
            if [ -L "$link" ]; then
                rm -f "$link"
                mkdir -p "$link"
            fi
        done
        # No window manager: without this Wine waits at exit of a windowed program.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/.qf-ready"
    fi
    rm -f "$WINEPREFIX/dosdevices/z:"
}

# qf_set_windows_version VERSION: winxp, win7, win81 or win10.
qf_set_windows_version() {
    wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$1" /f >/dev/null 2>&1
}

# qf_unix_path 'C:\path': the prefix's file for a C: path.
qf_unix_path() {
    local p=${1#[Cc]:}
    p=${p//\\//}
    printf '%s/drive_c%s' "$WINEPREFIX" "$p"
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
