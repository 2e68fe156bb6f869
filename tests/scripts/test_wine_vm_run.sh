#!/usr/bin/env bash
# The emulated machine's run path (scripts/lib/wine_vm.sh), as the demo and
# the test run take it, against a stand-in guest: a qemu-system-x86_64 that
# runs the job the library wrote into its control folder here and reports its
# status as the real guest's init does. A first run (no run folder yet) under
# the caller's errexit must run the command and bring its status back; every
# failure says what failed in one line; a caller stopped by a signal, or
# killed outright, leaves no guest running.
set -uo pipefail
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"

work="$QF_BUILD_DIR/scripts-test/wine-vm-run"
rm -rf "$work"
mkdir -p "$work/bin" "$work/shared"
export STANDIN_PIDS="$work/guest-pids"
stop_guests() {
    local pid
    while read -r pid; do kill -KILL "$pid" 2>/dev/null; done <"$STANDIN_PIDS" 2>/dev/null
}
trap 'status=$?; stop_guests; rm -rf "$work"; qf_cases_finish $status' EXIT

# The stand-in guest. STANDIN_GUEST=silent: it comes up but ends without a
# status, as a guest that died would.
cat >"$work/bin/qemu-system-x86_64" <<'STANDIN'
#!/usr/bin/env bash
echo $$ >>"$STANDIN_PIDS"
ctl=""
for arg in "$@"; do
    case "$arg" in
        local,path=*,mount_tag=qfctl,*) ctl=${arg#local,path=}; ctl=${ctl%%,mount_tag=qfctl,*} ;;
    esac
done
[ -d "$ctl" ] || { echo "stand-in guest: no control folder" >&2; exit 1; }
# A guest takes seconds to boot; a caller stopped in the moment between
# starting it and watching it is not what the cases below are about.
sleep 2
: >"$ctl/booted"
[ "${STANDIN_GUEST:-}" = silent ] && exit 0
bash "$ctl/job.sh" </dev/null &
job=$!
echo "$job" >>"$STANDIN_PIDS"
trap 'kill -TERM "$job" 2>/dev/null; exit 143' TERM
wait "$job"
rc=$?
# STANDIN_ACCT=1: process accounting as the kernel writes it (acct(2),
# version 3): Xvfb 100 s (a time with an exponent), wine 3 s, bash twice
# 0.75 s, and a record of another version, which does not count.
[ "${STANDIN_ACCT:-}" = 1 ] && python3 -c '
import struct, sys
def record(version, name, user, system):
    return struct.pack("<ccHIIIIIIf8H16s", b"\0", bytes([version]), 0, 0, 0, 0, 1, 0, 0, 0.0,
                       user, system, 0, 0, 0, 0, 0, 0, name)
with open(sys.argv[1], "wb") as acct:
    acct.write(record(3, b"bash", 50, 25) + record(3, b"Xvfb", (1 << 13) | 1250, 0)
               + record(2, b"old", 500, 0) + record(3, b"wine", 200, 100) + record(3, b"bash", 75, 0))
' "$ctl/acct"
echo "rc $rc" >"$ctl/status"
STANDIN
printf '#!/bin/sh\nfor last; do :; done\n: >"$last"\n' >"$work/bin/qemu-img"
chmod +x "$work/bin/qemu-system-x86_64" "$work/bin/qemu-img"

# A made image, as qf_vm_image leaves it: its stamp is the recipe's hash.
export QF_VM_DIR="$work/vm"
mkdir -p "$QF_VM_DIR/image"
(source "$QF_SOURCE_DIR/scripts/lib/wine_vm.sh" && _qf_vm_recipe_hash) >"$QF_VM_DIR/image/stamp"
export PATH="$work/bin:$PATH"

# caller COMMAND: the demo's way into the machine, under its errexit, with no
# run folder left by an earlier run; its output in OUT, its status in STATUS.
caller() {
    rm -rf "$QF_VM_DIR/runs"
    OUT=$(bash -c 'set -euo pipefail
        source "$QF_SOURCE_DIR/scripts/lib/wine_vm.sh"
        qf_vm_image
        qf_vm_run "$1" 60 "$2"
        echo "the caller went on"' caller "$work/shared" "$1" 2>&1)
    STATUS=$?
}
runs_left() { find "$QF_VM_DIR/runs" -mindepth 1 2>/dev/null | wc -l; }

qf_case "a first run under the caller's errexit: the command runs in the shared folder and the caller goes on"
caller 'echo "in the guest: $PWD"'
qf_expect_eq "status" 0 "$STATUS"
qf_expect_contains "the command's output" "in the guest: $work/shared" "$OUT"
qf_expect_contains "the caller went on" "the caller went on" "$OUT"
qf_expect_eq "no run folder left" 0 "$(runs_left)"

qf_case "where the guest's CPU went: the costliest commands said, all of them in QF_VM_CPU_TABLE"
STANDIN_ACCT=1 QF_VM_CPU_TABLE="$work/cpu-table" caller 'true'
qf_expect_eq "status" 0 "$STATUS"
qf_expect_contains "the line" "CPU s by command, as processes ended: Xvfb 100.0 (1), wine 3.0 (1), bash 1.5 (2)" "$OUT"
qf_expect_eq "the table" "$(printf 'Xvfb|100.0|1\nwine|3.0|1\nbash|1.5|2')" "$(cat "$work/cpu-table" 2>&1)"

qf_case "a command that fails: its status, and one line that says so"
caller 'echo working; exit 3'
qf_expect_eq "status" 3 "$STATUS"
qf_expect_contains "the line" "qf_vm_run: the command in the guest failed (exit 3)" "$OUT"
qf_expect_eq "the caller stopped there" "" "$(grep -F 'the caller went on' <<<"$OUT")"

qf_case "a guest that ends without a status: a failure with its reason, never success"
STANDIN_GUEST=silent caller 'true'
qf_expect_eq "status" 125 "$STATUS"
qf_expect_contains "the line" "qf_vm_run: the guest stopped without reporting the command's status" "$OUT"

# stopped SIGNAL: a caller in a process group of its own, as under a test
# runner or a terminal, running a guest that would run for ten minutes; the
# whole group gets SIGNAL once the guest is up. GUEST_LEFT says whether the
# stand-in guest still ran 15 s later.
stopped() {
    rm -rf "$QF_VM_DIR/runs"
    : >"$STANDIN_PIDS"
    setsid bash -c 'set -euo pipefail
        source "$QF_SOURCE_DIR/scripts/lib/wine_vm.sh"
        qf_vm_run "$1" 600 "sleep 600"' caller "$work/shared" >"$work/stopped.out" 2>&1 &
    local caller_pid=$! guest="" waited
    for waited in $(seq 1 100); do
        guest=$(head -n 1 "$STANDIN_PIDS")
        [ -n "$guest" ] && [ -n "$(ls "$QF_VM_DIR"/runs/*/booted 2>/dev/null)" ] && break
        sleep 0.2
    done
    kill "-$1" -- "-$caller_pid"
    wait "$caller_pid" 2>/dev/null
    GUEST_LEFT=gone
    for waited in $(seq 1 30); do
        kill -0 "$guest" 2>/dev/null || break
        sleep 0.5
    done
    kill -0 "$guest" 2>/dev/null && GUEST_LEFT="still running (pid $guest)"
}

qf_case "a caller stopped by a signal (Ctrl-C, a time limit) stops its guest and says so"
stopped TERM
qf_expect_eq "the guest" gone "$GUEST_LEFT"
qf_expect_contains "the line" "qf_vm_run: interrupted; the guest was stopped" "$(cat "$work/stopped.out")"

qf_case "a caller killed outright with its whole group: its guest does not run on"
stopped KILL
qf_expect_eq "the guest" gone "$GUEST_LEFT"
