# Runs commands inside a Debian 12 amd64 guest under QEMU's full-system
# emulation, for machines whose kernel runs no 32-bit programs (IA-32
# emulation off): there Wine's 32-bit loader fails with "Exec format error",
# while inside the guest, whose own kernel has IA-32 emulation, it works.
# The host does the MinGW build; the guest runs the tests on the same build
# tree, shared at the same absolute path so the tree's paths hold.
#
# Source it, then:
#   qf_vm_image                        make the guest image once (cached)
#   qf_vm_run DIR LIMIT COMMAND...     run COMMAND in a fresh guest
#
# Knobs (environment): QF_VM_DIR (where the image lives, default
# build/wine-vm under the repo), QF_VM_MEM (default 12G), QF_VM_SMP (default
# 2), QF_VM_MIRROR (Debian mirror; default: the one apt on the host uses),
# QF_VM_PASS_ENV (more variable names to pass into the guest), QF_VM_LOCAL
# (folders of the shared tree, relative to it, that the guest covers with its
# RAM for the run: Wine prefixes there are made 3-4 times faster than through
# 9p; what is put there is gone after the run).

_QF_VM_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Bump when the recipe changes in a way the hashed parts below do not show
# (the package list and the guest's init are hashed already): the stamp then
# differs and qf_vm_image makes the image anew.
QF_VM_RECIPE_VERSION=1

# What the guest needs: the project's packages that run what the host built
# (install-deps.sh --list-runtime: the guest builds nothing, and has no
# network to fetch a package from), strace for the benchmark's counts of
# system calls, and what a system without systemd needs to boot and end.
# --no-install-recommends as on the host, so the guest has what the host has
# of them, not more. The 32-bit half is installed apart: its maintainer
# scripts may run i386 programs, which fail in the chroot on this host; the
# guest's first boot finishes their configuration.
mapfile -t QF_VM_PACKAGES < <("$_QF_VM_LIB_DIR/../install-deps.sh" --list-runtime | grep -v ':i386$')
QF_VM_PACKAGES+=(xauth procps coreutils findutils gawk iproute2 kmod util-linux strace)
mapfile -t QF_VM_PACKAGES_I386 < <("$_QF_VM_LIB_DIR/../install-deps.sh" --list-runtime | grep ':i386$')

# _qf_vm_dir: prints the folder of the image and the runs' scratch.
_qf_vm_dir() {
    printf '%s\n' "${QF_VM_DIR:-$(cd "$_QF_VM_LIB_DIR/../.." && pwd)/build/wine-vm}"
}

# _qf_vm_say MESSAGE...: progress on stderr, so that a run's stdout carries
# only the guest command's output.
_qf_vm_say() {
    printf 'qf_vm [%s] %s\n' "$(date +%H:%M:%S)" "$*" >&2
}

# _qf_vm_init_script: prints the guest's PID 1, baked into the image. A plain
# script instead of systemd: boot to the command is what every run pays for
# (9-12 s under TCG), and the guest needs no services. It only mounts the
# run's control share and hands over to the second stage found there, so
# that how a run goes is the library's business, changed without remaking
# the image.
_qf_vm_init_script() {
    cat <<'INIT'
#!/bin/bash
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
# The initramfs hands over /sys and /dev already mounted.
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/qf
modprobe -a 9p 9pnet_virtio 2>/dev/null
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=524288,cache=mmap qfctl /run/qf \
    && [ -f /run/qf/init.sh ]; then
    exec /bin/bash /run/qf/init.sh
fi
echo "qf-init: no control share with an init.sh" >/dev/console
echo o >/proc/sysrq-trigger
sleep 5
INIT
}

# _qf_vm_stage2_script: prints the second stage of the guest's init, which
# the run puts in its control folder. It mounts the scratch and the shared
# folder (at its host path), runs the job with its output on the second
# serial port (the first one carries the kernel's console, kept in a log),
# writes the job's exit status to the control share and powers off.
_qf_vm_stage2_script() {
    cat <<'INIT'
ctl=/run/qf
opts=trans=virtio,version=9p2000.L,msize=524288,cache=mmap

# Ends everything else, puts the disk in order and powers off. If power-off
# does not come, PID 1 exits: with panic=-1 and QEMU's -no-reboot the panic
# ends QEMU too.
off() {
    kill -KILL -1 2>/dev/null
    sync
    [ -n "${dir:-}" ] && umount "$dir" 2>/dev/null
    umount "$ctl" 2>/dev/null
    mount -o remount,ro / 2>/dev/null
    echo o >/proc/sysrq-trigger
    sleep 5
    exit 1
}

# Reports why the job could not run, in place of an exit status.
fail() {
    echo "qf-init: $*" >/dev/console
    echo "error: $*" >"$ctl/status.new" && mv "$ctl/status.new" "$ctl/status"
    off
}

mkdir -p /dev/pts /dev/shm
mount -t devpts -o gid=5,mode=620,ptmxmode=666 devpts /dev/pts
# Scratch in guest RAM: /tmp (Wine's server sockets, X's, test prefixes put
# there) must not go through 9p.
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
mount -t tmpfs -o mode=1777 tmpfs /tmp
# Keep kernel messages off the console log unless they are serious.
echo 3 >/proc/sys/kernel/printk
hostname qf-vm
ip link set lo up 2>/dev/null
: >"$ctl/booted"
dir=$(cat "$ctl/dir" 2>/dev/null)
if [ -n "$dir" ]; then
    mkdir -p "$dir" || fail "cannot make $dir"
    mount -t 9p -o "$opts" share "$dir" || fail "cannot mount the shared folder at $dir"
fi
# Folders of the share kept in the guest for this run, on its scratch disk
# (the second one): Wine prefixes there are some 3-4 times faster to make
# than through 9p, and the guest's memory caches them. An ext4 file system,
# not tmpfs: Wine keeps the hidden and system attributes in extended
# attributes, which this kernel's tmpfs does not store (attrib +h would be
# lost without an error), and this kernel has no loop devices to put one in
# memory.
local_count=0
while IFS= read -r local_dir; do
    [ -n "$local_dir" ] || continue
    if [ "$local_count" -eq 0 ]; then
        mkdir -p /run/qf-scratch && mkfs.ext4 -q -F -O ^has_journal /dev/vdb &&
            mount /dev/vdb /run/qf-scratch || fail "cannot make the scratch disk"
    fi
    local_count=$((local_count + 1))
    mkdir -p "$local_dir" "/run/qf-scratch/$local_count" &&
        mount --bind "/run/qf-scratch/$local_count" "$local_dir" && chmod 755 "$local_dir" \
        || fail "cannot keep $local_dir in the guest"
done <"$ctl/local"
# Raw, so the output reaches the host byte for byte (no \r added). The job
# writes into a pipe, not the tty, as it would under ctest on the host: Wine's
# console draws with escape sequences when its output is a terminal.
stty -F /dev/ttyS1 raw -echo 2>/dev/null
mkfifo /run/qf-out
cat /run/qf-out >/dev/ttyS1 &
cat_pid=$!
# The guest's CPU time over the job, busy and in all (in clock ticks): a
# job that kept them busy is bound by the emulated CPUs, one that left them
# idle by its own waits.
cpu_ticks() { awk '$1 == "cpu" { busy = $2 + $3 + $4 + $7 + $8 + $9; print busy, busy + $5 + $6 }' /proc/stat; }
# Which commands took it: the kernel's process accounting writes each
# process's CPU when it ends, 64 bytes a process.
: >/run/qf-acct
python3 -c 'import ctypes; ctypes.CDLL(None).acct(b"/run/qf-acct")' 2>/dev/null
read -r busy_before all_before <<<"$(cpu_ticks)"
setsid -w bash "$ctl/job.sh" </dev/null >/run/qf-out 2>&1
rc=$?
read -r busy_after all_after <<<"$(cpu_ticks)"
echo "$((busy_after - busy_before)) $((all_after - all_before)) $(nproc)" >"$ctl/cpu"
# What the job left running (a persistent wineserver, an Xvfb) still holds
# the pipe open; ended, the reader sees the end of the output and drains.
for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    [ "$pid" = 1 ] || [ "$pid" = "$cat_pid" ] || kill -KILL "$pid" 2>/dev/null
done
wait "$cat_pid"
python3 -c 'import ctypes; ctypes.CDLL(None).acct(None)' 2>/dev/null
cp /run/qf-acct "$ctl/acct" 2>/dev/null
echo "rc $rc" >"$ctl/status.new" && mv "$ctl/status.new" "$ctl/status"
off
INIT
}

# _qf_vm_recipe_hash: prints a hash of everything the image is made from, so
# a changed recipe makes a new image instead of using a stale one.
_qf_vm_recipe_hash() {
    {
        echo "$QF_VM_RECIPE_VERSION"
        printf '%s\n' "${QF_VM_PACKAGES[@]}" "${QF_VM_PACKAGES_I386[@]}"
        _qf_vm_init_script
    } | sha256sum | cut -d' ' -f1
}

# _qf_vm_mirror: prints the Debian mirror to make the guest from: the one
# apt on the host already uses for bookworm (deb822 or one-line sources),
# unless QF_VM_MIRROR says otherwise. No host is written into this file.
_qf_vm_mirror() {
    if [ -n "${QF_VM_MIRROR:-}" ]; then
        printf '%s\n' "$QF_VM_MIRROR"
        return 0
    fi
    local uri
    uri=$(awk '
        /^[[:space:]]*$/ { if (uris != "" && ok) { print uris; exit } uris = ""; ok = 0; next }
        /^URIs:/ { uris = $2 }
        /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") ok = 1 }
        END { if (uris != "" && ok) print uris }
    ' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
    if [ -z "$uri" ]; then
        uri=$(awk '$1 == "deb" && $0 ~ / bookworm / { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1)
    fi
    [ -n "$uri" ] || return 1
    printf '%s\n' "$uri"
}

# _qf_vm_host_tools: installs what the host needs to make and boot the guest,
# from Debian's archive, when it is missing.
_qf_vm_host_tools() {
    local missing=() tool
    for tool in qemu-system-x86_64:qemu-system-x86 qemu-img:qemu-utils debootstrap:debootstrap \
        mkfs.ext4:e2fsprogs flock:util-linux timeout:coreutils; do
        command -v "${tool%%:*}" >/dev/null 2>&1 || missing+=("${tool#*:}")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -eq 0 ] || { echo "needs root to install ${missing[*]}"; return 1; }
    _qf_vm_say "installing ${missing[*]}"
    apt-get -o DPkg::Lock::Timeout=900 update -q >/dev/null 2>&1
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q \
        --no-install-recommends "${missing[@]}" >/dev/null 2>&1 \
        || { echo "apt-get could not install ${missing[*]}"; return 1; }
}

# _qf_vm_unmount_under DIR: unmounts whatever is mounted below DIR, deepest
# first: debootstrap and the chroot steps mount /proc and /sys there, and a
# killed build may leave them. Removing a tree with them still mounted would
# reach into the host's.
_qf_vm_unmount_under() {
    local root=$1 target
    findmnt -rn -o TARGET | awk -v r="$root/" 'index($0, r) == 1' | sort -r | while read -r target; do
        umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null
    done
}

# _qf_vm_remove DIR: removes a work folder, never crossing into a mount.
_qf_vm_remove() {
    [ -n "$1" ] && [ -d "$1" ] || return 0
    _qf_vm_unmount_under "$1"
    rm -rf --one-file-system "$1"
}

# _qf_vm_chroot ROOT COMMAND...: runs COMMAND in ROOT as apt expects it:
# /proc and /sys mounted, no services started, no questions asked.
_qf_vm_chroot() {
    local root=$1
    shift
    mountpoint -q "$root/proc" || mount -t proc proc "$root/proc" || return 1
    mountpoint -q "$root/sys" || mount -t sysfs sysfs "$root/sys" || return 1
    DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 HOME=/root \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        chroot "$root" "$@"
}

# _qf_vm_launch IMAGE_DIR DISK_MODE CTL DIR LIMIT: boots the guest and waits
# for it to power off, for LIMIT seconds at most (a guest that hangs is
# killed: two GUI programs started at the same instant once hung one).
# DISK_MODE is "overlay" (a throwaway qcow2 over the image, so each run starts
# clean) or "write" (the image itself, for the first boot that finishes it).
# The job and the status go through the control folder CTL; the guest's
# command output goes to stdout. Prints nothing else; returns QEMU's status
# (124 when the limit ended it) and sets QF_VM_INTERRUPTED to 1 when a signal
# (INT, TERM, HUP) stopped the guest.
_qf_vm_launch() {
    local image=$1 mode=$2 ctl=$3 dir=$4 limit=$5 drive
    if [ "$mode" = overlay ]; then
        qemu-img create -q -f qcow2 -F raw -b "$image/disk.raw" "$ctl/overlay.qcow2" >/dev/null 2>"$ctl/qemu.err" \
            || return 1
        drive="file=${ctl//,/,,}/overlay.qcow2,format=qcow2,if=virtio,cache=unsafe"
    else
        drive="file=${image//,/,,}/disk.raw,format=raw,if=virtio"
    fi
    # A scratch disk for the folders kept in the guest (QF_VM_LOCAL): it takes
    # host space only for what the guest writes, and goes with the run.
    local scratch=()
    if [ -s "$ctl/local" ]; then
        qemu-img create -q -f qcow2 "$ctl/scratch.qcow2" 16G >/dev/null 2>>"$ctl/qemu.err" || return 1
        scratch=(-drive "file=${ctl//,/,,}/scratch.qcow2,format=qcow2,if=virtio,cache=unsafe")
    fi
    local share=()
    # QEMU's option syntax needs a comma in a path doubled.
    [ -n "$dir" ] && share=(-virtfs "local,path=${dir//,/,,},mount_tag=share,security_model=passthrough,multidevs=remap")
    # -cpu max,-smap: with SMAP on, QEMU 7.2's TCG faults the stack read of a
    # 32-bit user-mode iret, and every Windows program is killed.
    # thread=multi with -smp 2: one host thread per guest CPU.
    # norandmaps: QEMU reuses the code it translated only at the same virtual
    # address, so with the libraries at the same place in every process a
    # Wine program starts some twice as fast (0.5 s against 1.2 s for a
    # console program); a throwaway test machine loses nothing by it.
    # ttyS0 is the kernel's console (kept in a log for when a boot fails);
    # ttyS1 carries the command's output to our stdout.
    timeout -k 5 "$limit" qemu-system-x86_64 \
        -machine q35 -accel tcg,thread=multi -cpu max,-smap \
        -smp "${QF_VM_SMP:-2}" -m "${QF_VM_MEM:-12G}" \
        -display none -monitor none -nic none -no-reboot \
        -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
        -append "root=/dev/vda rw console=ttyS0 quiet loglevel=3 panic=-1 norandmaps init=/sbin/qf-init" \
        -drive "$drive" "${scratch[@]}" \
        -virtfs "local,path=${ctl//,/,,},mount_tag=qfctl,security_model=passthrough" \
        "${share[@]}" \
        -serial "file:$ctl/console.log" \
        -chardev stdio,id=out,signal=off -serial chardev:out \
        </dev/null 2>>"$ctl/qemu.err" &
    local qemu=$! qrc
    # timeout puts itself and QEMU in a process group of their own, so a
    # signal to the caller's group (Ctrl-C, a test runner's time limit) would
    # not reach them and QEMU would run on to its own limit at full CPU: pass
    # such a signal on, and have a watcher outside every group of the caller
    # end the guest when the caller is gone without a word (killed).
    trap 'kill -TERM "$qemu" 2>/dev/null; QF_VM_INTERRUPTED=1' INT TERM HUP
    setsid bash -c 'while kill -0 "$1" && kill -0 "$2" && kill -0 "$3"; do sleep 2; done 2>/dev/null
                    kill -TERM "$3" 2>/dev/null' qf-vm-watch "$$" "$BASHPID" "$qemu" \
        </dev/null >/dev/null 2>&1 &
    # A trapped signal ends a wait early: wait again until QEMU is gone.
    while wait "$qemu"; qrc=$?; kill -0 "$qemu" 2>/dev/null; do :; done
    trap - INT TERM HUP
    return "$qrc"
}

# _qf_vm_outcome CTL QEMU_STATUS LIMIT: turns what a boot left into the job's
# exit status. Only a status file that the guest wrote after the job ended
# counts: a guest that died or was killed never looks like success.
_qf_vm_outcome() {
    local ctl=$1 qrc=$2 limit=$3 status=""
    [ -f "$ctl/status" ] && status=$(cat "$ctl/status")
    case "$status" in
        "rc "[0-9]*)
            [ "$status" = "rc 0" ] || echo "qf_vm_run: the command in the guest failed (exit ${status#rc })" >&2
            return "${status#rc }"
            ;;
        "error: "*)
            echo "qf_vm_run: guest: ${status#error: }" >&2
            return 125
            ;;
    esac
    if [ "$qrc" -eq 124 ] || [ "$qrc" -eq 137 ]; then
        if [ -f "$ctl/booted" ]; then
            echo "qf_vm_run: the command did not end within the limit of ${limit}s; guest killed" >&2
        else
            echo "qf_vm_run: the guest did not come up within the limit of ${limit}s; killed" >&2
        fi
    else
        echo "qf_vm_run: the guest stopped without reporting the command's status (QEMU exit $qrc)" >&2
    fi
    # QEMU's complaint, the console's telling lines (a panic, the initramfs'
    # alert, our init's own) and its last ones.
    local tail_lines
    tail_lines=$( (tail -n 5 "$ctl/qemu.err"
        tr -d '\r' <"$ctl/console.log" | grep -m 5 -E 'Kernel panic|ALERT|qf-init:|Gave up'
        tail -n 3 "$ctl/console.log") 2>/dev/null | tr -d '\r' | grep -v '^$' | awk '!seen[$0]++')
    [ -n "$tail_lines" ] && printf '%s\n' "$tail_lines" | sed 's/^/qf_vm_run:   | /' >&2
    [ "$qrc" -eq 124 ] || [ "$qrc" -eq 137 ] && return 124
    return 125
}

# _qf_vm_write_job CTL DIR COMMAND: writes the script the guest runs: a clean
# environment (root's, with a sensible PATH), the host's QF_*, CTEST_* and CI
# variables and those named in QF_VM_PASS_ENV, then COMMAND with bash in DIR.
_qf_vm_write_job() {
    local ctl=$1 dir=$2 cmd=$3 name
    {
        echo 'export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin'
        echo 'export HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb LANG=C.UTF-8 TMPDIR=/tmp'
        for name in $(compgen -e | grep -E '^(QF_|CTEST_|CI$)' | grep -v '^QF_VM_') ${QF_VM_PASS_ENV:-}; do
            [ -n "${!name+set}" ] && printf 'export %s=%q\n' "$name" "${!name}"
        done
        [ -n "$dir" ] && printf 'cd -- %q || exit 126\n' "$dir"
        printf 'exec bash -c %q\n' "$cmd"
    } >"$ctl/job.sh"
    printf '%s\n' "$dir" >"$ctl/dir"
    : >"$ctl/local"
    for name in ${QF_VM_LOCAL:-}; do
        printf '%s/%s\n' "$dir" "$name" >>"$ctl/local"
    done
    _qf_vm_stage2_script >"$ctl/init.sh"
}

# qf_vm_image: makes the guest image under build/wine-vm/image once; later
# calls only check its stamp (a hash of the recipe) and return. Made in a
# work folder and moved into place only after a first boot has finished the
# packages' configuration and shown that Wine's 32-bit loader runs, so a
# half-made image is never used. Returns non-zero with a one-line reason.
qf_vm_image() (
    # Each step checks its own result (die says what failed); not the
    # caller's errexit.
    set +e -o pipefail
    say() { _qf_vm_say "$@"; }
    die() { echo "qf_vm_image: $*" >&2; exit 1; }
    base=$(_qf_vm_dir)
    want=$(_qf_vm_recipe_hash)
    if [ "$(cat "$base/image/stamp" 2>/dev/null)" = "$want" ]; then
        say "image up to date ($base/image)"
        exit 0
    fi
    [ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot, mounts)"
    why=$(_qf_vm_host_tools) || die "$why"
    mkdir -p "$base" || die "cannot make $base"
    # One maker at a time; a second one waits, then finds the image made.
    exec 9>"$base/lock"
    flock -w 3600 9 || die "another qf_vm_image holds $base/lock"
    if [ "$(cat "$base/image/stamp" 2>/dev/null)" = "$want" ]; then
        say "image up to date ($base/image)"
        exit 0
    fi
    # Work folders left by a killed maker.
    for old in "$base"/work.*; do
        [ -d "$old" ] && _qf_vm_remove "$old"
    done
    # The root tree (~2 GB) and the disk image (sparse, ~2 GB used) side by side.
    avail=$(df -P -m "$base" | awk 'NR == 2 { print $4 }')
    [ "${avail:-0}" -ge 8000 ] || die "needs 8000 MB free in $base, has ${avail:-?} MB"
    mirror=$(_qf_vm_mirror) || die "no bookworm mirror found in apt's sources; set QF_VM_MIRROR"
    work=$(mktemp -d "$base/work.XXXXXX") || die "cannot make a work folder in $base"
    trap '_qf_vm_remove "$work"' EXIT
    root=$work/root log=$base/build.log
    : >"$log"
    t0=$SECONDS

    say "debootstrap bookworm (minbase) into $root (log: $log)"
    t=$SECONDS
    debootstrap --variant=minbase --arch=amd64 bookworm "$root" "$mirror" >>"$log" 2>&1 \
        || die "debootstrap failed, see $log"
    say "debootstrap took $((SECONDS - t))s"

    # No services start in the chroot; the guest's init is ours.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    _qf_vm_init_script >"$root/sbin/qf-init"
    chmod 755 "$root/sbin/qf-init"
    printf 'deb %s bookworm main\ndeb %s bookworm-updates main\n' "$mirror" "$mirror" >"$root/etc/apt/sources.list"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null
    echo qf-vm >"$root/etc/hostname"
    # Wine looks its host name up; without this it logs that it failed.
    printf '127.0.0.1\tlocalhost\n127.0.1.1\tqf-vm\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"

    say "installing the kernel and the amd64 packages"
    t=$SECONDS
    # --force-unsafe-io: dpkg syncs every file it unpacks, for a system that
    # may lose power mid-way; this tree is thrown away unless it is whole, and
    # written into the image only after all of it is installed.
    apt_get=(apt-get -o DPkg::Lock::Timeout=900 -o Dpkg::Options::=--force-unsafe-io
        -o APT::Install-Recommends=false -y -q)
    _qf_vm_chroot "$root" dpkg --add-architecture i386 >>"$log" 2>&1 || die "dpkg --add-architecture failed"
    _qf_vm_chroot "$root" "${apt_get[@]}" update >>"$log" 2>&1 || die "apt-get update in the chroot failed, see $log"
    _qf_vm_chroot "$root" "${apt_get[@]}" install linux-image-amd64 "${QF_VM_PACKAGES[@]}" >>"$log" 2>&1 \
        || die "apt-get install (amd64) failed, see $log"
    say "amd64 packages took $((SECONDS - t))s"

    say "installing ${QF_VM_PACKAGES_I386[*]}"
    t=$SECONDS
    # Their postinst scripts may run i386 programs, which this host cannot;
    # a failure here is fine as long as everything got unpacked: the first
    # boot finishes the configuration where i386 programs run.
    if ! _qf_vm_chroot "$root" "${apt_get[@]}" install "${QF_VM_PACKAGES_I386[@]}" >>"$log" 2>&1; then
        say "some i386 configuration failed in the chroot (left for the first boot)"
        _qf_vm_chroot "$root" dpkg --configure -a >>"$log" 2>&1
    fi
    for pkg in "${QF_VM_PACKAGES_I386[@]}" "${QF_VM_PACKAGES[@]}" linux-image-amd64; do
        st=$(_qf_vm_chroot "$root" dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null)
        case "$st" in
            i[iUF]*) ;;
            *) die "$pkg did not get installed (status '${st:-none}'), see $log" ;;
        esac
    done
    _qf_vm_chroot "$root" apt-get clean >>"$log" 2>&1
    rm -rf "$root"/var/lib/apt/lists/* "$root"/var/cache/debconf/*-old
    say "i386 packages took $((SECONDS - t))s"
    _qf_vm_unmount_under "$root"

    t=$SECONDS
    img=$work/image
    mkdir -p "$img"
    kernel=$(ls "$root"/boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)
    initrd=$(ls "$root"/boot/initrd.img-* 2>/dev/null | sort -V | tail -n 1)
    [ -f "$kernel" ] && [ -f "$initrd" ] || die "no kernel or initrd in the guest's /boot"
    cp "$kernel" "$img/vmlinuz" && cp "$initrd" "$img/initrd.img" || die "cannot copy the kernel"
    # Room for what the guest writes to its root (the overlay keeps it from
    # the image itself) on top of what is there.
    used=$(du -sxm "$root" | cut -f1)
    size=$((used + used / 4 + 2048))
    truncate -s "${size}M" "$img/disk.raw" || die "cannot make the disk image"
    mkfs.ext4 -q -F -L qf-root -m 0 -d "$root" "$img/disk.raw" >>"$log" 2>&1 \
        || die "mkfs.ext4 -d failed, see $log"
    say "disk image written in $((SECONDS - t))s (${size} MB, $(du -m "$img/disk.raw" | cut -f1) MB used)"
    _qf_vm_remove "$root"

    # First boot, on the image itself: finish what the chroot could not and
    # prove that the 32-bit loader runs.
    say "first boot: dpkg --configure -a, wine --version"
    t=$SECONDS
    ctl=$work/ctl
    mkdir -p "$ctl"
    _qf_vm_write_job "$ctl" "" '
        set -e
        dpkg --configure -a
        dpkg --audit | { ! grep -q .; } || { dpkg --audit; exit 1; }
        echo "wine32: $(/usr/lib/wine/wine --version)"
        echo "wine64: $(/usr/lib/wine/wine64 --version)"
        apt-get clean
        rm -f /etc/resolv.conf
    '
    _qf_vm_launch "$img" write "$ctl" "" 900 | sed 's/^/    guest: /' >&2
    qrc=${PIPESTATUS[0]}
    _qf_vm_outcome "$ctl" "$qrc" 900 2>&1 | sed 's/^qf_vm_run/qf_vm_image/' >&2
    brc=${PIPESTATUS[0]}
    [ "$brc" -eq 0 ] || die "the first boot failed (status $brc), see above"
    say "first boot took $((SECONDS - t))s"

    echo "$want" >"$img/stamp"
    # Into place: the old image (if any) steps aside first, so at every
    # instant build/wine-vm/image is either absent or whole.
    rm -rf "$ctl"
    if [ -d "$base/image" ]; then
        mv "$base/image" "$work/old-image" || die "cannot move the old image aside"
    fi
    mv "$img" "$base/image" || die "cannot move the new image into place"
    say "image ready in $((SECONDS - t0))s: $base/image"
)

# _qf_vm_cpu_report CTL: how busy the guest's CPUs were over the job, as its
# init measured it, and the commands that took most of it (all of them, as
# "command|CPU s|processes" lines, into the file QF_VM_CPU_TABLE names, and
# the accounting records in the same name with .acct).
_qf_vm_cpu_report() {
    local busy all cpus table
    if read -r busy all cpus 2>/dev/null <"$1/cpu" && [ "${all:-0}" -gt 0 ]; then
        _qf_vm_say "the guest's $cpus CPUs were busy $((100 * busy / all)) % of the job's time"
    fi
    [ -s "$1/acct" ] || return 0
    table=$(python3 "$_QF_VM_LIB_DIR/process_accounting.py" "$1/acct") || return 0
    # The records themselves beside the table, for a look by process.
    [ -z "${QF_VM_CPU_TABLE:-}" ] || { printf '%s\n' "$table" >"$QF_VM_CPU_TABLE" &&
        cp "$1/acct" "$QF_VM_CPU_TABLE.acct"; }
    _qf_vm_say "CPU s by command, as processes ended: $(head -n 8 <<<"$table" |
        awk -F'|' '{ printf "%s%s %s (%d)", (NR > 1 ? ", " : ""), $1, $2, $3 }')"
}

# qf_vm_run DIR LIMIT_SECONDS COMMAND...: boots a fresh guest (a throwaway
# overlay over the image), shares the host folder DIR at the same absolute
# path, runs COMMAND (words joined by spaces, as ssh does, and run by bash as
# root in DIR), streams its output to stdout and returns its exit status.
# The whole run, boot included, is bounded by LIMIT_SECONDS: a guest that
# does not come up or hangs is killed, and the return is then non-zero (124
# on the limit, 125 when the guest stopped without a status) with the reason
# on stderr.
qf_vm_run() (
    # Every step below checks its own result and says what failed; a caller's
    # errexit would end the run silently at the first test that is false.
    set +e
    if [ $# -lt 3 ]; then
        echo "usage: qf_vm_run DIR LIMIT_SECONDS COMMAND..." >&2
        exit 2
    fi
    dir=$1 limit=$2
    shift 2
    case "$limit" in
        '' | *[!0-9]* | 0) echo "qf_vm_run: LIMIT_SECONDS must be a positive number, not '$limit'" >&2; exit 2 ;;
    esac
    dir=$(cd "$dir" 2>/dev/null && pwd -P) || { echo "qf_vm_run: no folder $1" >&2; exit 2; }
    [ "$dir" != / ] || { echo "qf_vm_run: will not share / itself" >&2; exit 2; }
    for name in ${QF_VM_LOCAL:-}; do
        case "/$name/" in
            //* | */../* | */./*) echo "qf_vm_run: QF_VM_LOCAL wants paths inside DIR, relative to it: $name" >&2; exit 2 ;;
        esac
    done
    base=$(_qf_vm_dir)
    image=$base/image
    if [ ! -f "$image/stamp" ]; then
        echo "qf_vm_run: no guest image in $image; run qf_vm_image first" >&2
        exit 2
    fi
    [ "$(cat "$image/stamp")" = "$(_qf_vm_recipe_hash)" ] \
        || echo "qf_vm_run: warning: the image is older than the recipe; qf_vm_image remakes it" >&2
    # Run folders that a killed caller left behind (none on a first run).
    [ -d "$base/runs" ] && find "$base/runs" -mindepth 1 -maxdepth 1 -name 'run.*' -mmin +1440 \
        -exec rm -rf {} + 2>/dev/null
    mkdir -p "$base/runs" && ctl=$(mktemp -d "$base/runs/run.XXXXXX") \
        || { echo "qf_vm_run: cannot make a run folder in $base/runs" >&2; exit 2; }
    trap 'rm -rf "$ctl"' EXIT
    _qf_vm_write_job "$ctl" "$dir" "$*"
    QF_VM_INTERRUPTED=0
    _qf_vm_launch "$image" overlay "$ctl" "$dir" "$limit"
    qrc=$?
    if [ "$QF_VM_INTERRUPTED" = 1 ]; then
        echo "qf_vm_run: interrupted; the guest was stopped" >&2
        exit 130
    fi
    _qf_vm_cpu_report "$ctl"
    _qf_vm_outcome "$ctl" "$qrc" "$limit"
)
