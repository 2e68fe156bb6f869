# Whether this machine can run the Wine layers at all. The setup program is a
# 32-bit Windows program: Wine runs it through its 32-bit loader, in a 64-bit
# prefix too (WoW64 in Debian's Wine uses the same loader), and a kernel
# without IA-32 emulation (booted with ia32_emulation=off, or built without
# it, as some sandboxed virtual machines are) refuses to start that loader
# with "Exec format error". Asking the loader for its version is the most
# direct test there is: it starts no Wine server and makes no prefix.
#
# QF_WINE_LOADER names the loader to ask (Debian's by default), so that the
# decision can be tested against a stand-in.

# qf_machine_runs_wine: zero when Wine's 32-bit loader answers; otherwise
# non-zero with the reason, one paragraph saying what is wrong and what to do,
# in QF_NO_WINE_REASON, and in QF_NO_WINE_KERNEL 1 when the kernel is what
# refuses it (an emulated machine with a kernel of its own can run it then).
qf_machine_runs_wine() {
    local loader=${QF_WINE_LOADER:-/usr/lib/wine/wine} output status=0
    QF_NO_WINE_REASON=""
    QF_NO_WINE_KERNEL=0
    # Started by a shell, not by timeout itself: timeout's execvp would hand a
    # program the kernel refuses to /bin/sh, and hide the "Exec format error".
    output=$(timeout 60 bash -c '"$0" --version' "$loader" 2>&1) || status=$?
    if [ "$status" -eq 0 ] && [[ $output == wine-* ]]; then
        return 0
    fi
    if [ "$status" -eq 126 ] || [[ $output == *"Exec format error"* ]]; then
        QF_NO_WINE_KERNEL=1
        QF_NO_WINE_REASON="This kernel runs no 32-bit programs: Wine's 32-bit loader ($loader) fails with \"Exec format error\". The setup program is a 32-bit Windows program, and Wine runs it only on a kernel that runs 32-bit code. Boot this machine with ia32_emulation=on, or use a machine whose kernel has IA-32 emulation."
    else
        QF_NO_WINE_REASON="Wine's 32-bit loader ($loader) does not answer (exit $status: $(tail -n 1 <<<"$output")). The setup program is a 32-bit Windows program, and Wine runs it only through that loader: install Debian's wine32:i386 (./scripts/install-deps.sh does) on a kernel that runs 32-bit code."
    fi
    return 1
}

# qf_require_wine_machine: stops the calling script at once, non-zero, with
# the reason, when this machine cannot run Wine's 32-bit side.
qf_require_wine_machine() {
    qf_machine_runs_wine && return 0
    echo "$QF_NO_WINE_REASON" >&2
    exit 1
}

# qf_choose_wine_machine WHAT: for a script whose Wine programs (WHAT: "the
# demo", say) may run in the emulated machine: sets QF_WINE_IN_VM to 1 where
# they run there (a kernel without 32-bit programs, or QF_WINE_VM=1), to 0
# where they run here; stops the script at once, non-zero, with the reason,
# where they can run in neither (QF_WINE_VM=0 refuses that machine, and a
# missing or broken Wine is for its installation to mend).
qf_choose_wine_machine() {
    local what=$1
    QF_WINE_IN_VM=0
    if [ "${QF_WINE_VM:-}" = 1 ]; then
        QF_WINE_IN_VM=1
        return 0
    fi
    qf_machine_runs_wine && return 0
    if [ "${QF_WINE_VM:-}" = 0 ]; then
        echo "$QF_NO_WINE_REASON QF_WINE_VM=0 refuses the emulated machine that would run $what." >&2
        exit 1
    fi
    if [ "$QF_NO_WINE_KERNEL" != 1 ]; then
        echo "$QF_NO_WINE_REASON QF_WINE_VM=1 runs $what in an emulated machine instead." >&2
        exit 1
    fi
    echo "$QF_NO_WINE_REASON So $what runs in an emulated machine (QF_WINE_VM=0 refuses it)."
    QF_WINE_IN_VM=1
}
