#!/usr/bin/env python3
"""Runs the install and window benchmarks in a prepared Wine prefix.

Called by scripts/bench.sh, which builds the programs, prepares the prefix
(WINEPREFIX, DISPLAY and a persistent wineserver are in the environment) and
copies the programs into the setup folder C:\\bench. This script generates the
payload there, checks that every contender does the same job, times them and
writes the table to bench/results/.

Only a broken set-up fails it (a contender that exits with an unexpected code,
leaves a wrong target folder or does not open its window). The targets are
printed, never enforced.
"""
import argparse
import collections
import ctypes
import datetime
import json
import os
import platform
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TARGET_WIN = r"C:\Target"
SETUP_WIN = r"C:\bench"
INSTALL_TIMEOUT_S = 900
WINDOW_TIMEOUT_MS = 30000


class BrokenSetup(Exception):
    pass


def unix_path(win_path):
    rest = win_path[2:].replace("\\", "/")
    return os.path.join(os.environ["WINEPREFIX"], "drive_c") + rest


# --- running one process ------------------------------------------------------

# Wine starts a Windows program's child (the bundle's setup) in a Unix process
# forked twice, whose parent at once ends: the child is handed to the nearest
# "subreaper" above it, else to init. This script makes itself that subreaper,
# so that such a child's CPU time and writes come back here when it is reaped,
# as those of a child a contender waited for do.
PR_SET_CHILD_SUBREAPER = 36

Run = collections.namedtuple("Run", "seconds code peak_kib output cpu written cancelled")


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise BrokenSetup(f"prctl(PR_SET_CHILD_SUBREAPER): {os.strerror(ctypes.get_errno())}")


def own_children(parent=None):
    """The children of this process (or of parent), running or ended and not
    yet reaped: from /proc's lists of children, or by every process's parent
    where the kernel keeps no such list (built without CONFIG_PROC_CHILDREN)."""
    me = os.getpid() if parent is None else parent
    pids = set()
    try:
        for task in os.listdir(f"/proc/{me}/task"):
            with open(f"/proc/{me}/task/{task}/children") as f:
                pids.update(int(pid) for pid in f.read().split())
        return pids
    except FileNotFoundError:
        if parent is not None and not os.path.exists(f"/proc/{me}"):
            return pids
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                if entry.isdigit() and int(f.read().rsplit(")", 1)[1].split()[1]) == me:
                    pids.add(int(entry))
        except (OSError, ValueError):
            continue
    return pids


def reap_handed_over(before, keep):
    """Reaps the children handed to this process (see PR_SET_CHILD_SUBREAPER)
    that have ended; keep: children this script waits for itself. Returns the
    (CPU seconds, largest ru_maxrss in KiB) of those that came during the run
    (not in before). Called as the contender ends, it counts what ended
    before it: setup under the bundle, which waits for it and then removes
    the private folder. A process Wine started for the run that outlives it
    is counted nowhere: counted when it ended a moment later, such a process
    (one of Wine's own, started on demand) put about 26 MiB of peak memory on
    every Wine contender's runs, the floor's too."""
    cpu, peak = 0.0, 0
    for pid in own_children() - set(keep):
        try:
            reaped, _, usage = os.wait4(pid, os.WNOHANG)
        except ChildProcessError:
            continue
        if reaped != 0 and pid not in before:
            cpu += usage.ru_utime + usage.ru_stime
            peak = max(peak, usage.ru_maxrss)
    return cpu, peak


def own_writes():
    """(write_bytes, cancelled_write_bytes) of /proc/self/io: this process's
    and those of every child it has reaped. write_bytes counts the bytes a
    process made dirty in the page cache, i.e. asked to reach the disk,
    whenever the kernel writes them; cancelled_write_bytes those of them
    dropped unwritten, their file deleted or truncated first."""
    return io_counts("self")


def io_counts(pid):
    fields = {}
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            name, value = line.split(":")
            fields[name] = int(value)
    return fields["write_bytes"], fields["cancelled_write_bytes"]


def timed_run(command, cwd, timeout_s=INSTALL_TIMEOUT_S, capture=False, env=None,
              stderr=subprocess.DEVNULL, keep=()):
    """Runs command as one process and waits for it with wait4, then for the
    processes it had Wine start and that were handed to this script.

    Returns a Run: seconds, exit code, peak resident set in KiB, stdout, CPU
    seconds, bytes written and of them cancelled. The wall time ends when the
    process ends. The CPU time is user + system time of the process, the
    children it waited for and the processes handed over (setup under the
    bundle); work done for it by wineserver or by the kernel's writeback
    threads is not in it. The peak is the kernel's ru_maxrss: the high-water
    mark of the resident set (VmHWM) of the exec chain wine -> loader -> the
    Windows program, of the children it waited for (rm and cp under sh) and
    of the processes handed over, the largest. The writes are own_writes()'s,
    of the same processes. keep: children of this script that are not the
    run's (a tracer started beside it).
    """
    stdout = subprocess.PIPE if capture else subprocess.DEVNULL
    # What earlier runs left to reap is theirs, not this run's.
    reap_handed_over(set(), keep)
    before = own_children() - set(keep)
    writes_before = own_writes()
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=stdout, stderr=stderr, env=env)
    deadline = start + timeout_s
    output = b""
    if capture:
        # The watcher prints one short line; reading to the end never blocks
        # longer than the process lives.
        output = process.stdout.read()
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid != 0:
            break
        if time.perf_counter() > deadline:
            process.kill()
            os.wait4(process.pid, 0)
            raise BrokenSetup(f"timed out after {timeout_s} s: {' '.join(command)}")
        time.sleep(0.002)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    handed_cpu, handed_peak = reap_handed_over(before, keep)
    cpu = usage.ru_utime + usage.ru_stime + handed_cpu
    writes_after = own_writes()
    return Run(seconds, process.returncode, max(usage.ru_maxrss, handed_peak),
               output.decode(errors="replace"), cpu, writes_after[0] - writes_before[0],
               writes_after[1] - writes_before[1])


# --- figures that do not move with the load -------------------------------------


def wineserver_pid():
    """The prefix's wineserver: the process whose current folder is the server
    folder Wine makes for this prefix (.../server-DEV-INODE of the prefix, in a
    temporary folder whose name varies)."""
    prefix = os.stat(os.environ["WINEPREFIX"])
    server_dir = f"server-{prefix.st_dev:x}-{prefix.st_ino:x}"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as f:
                if "wineserver" not in f.read():
                    continue
            if os.path.basename(os.readlink(f"/proc/{entry}/cwd")) == server_dir:
                return int(entry)
        except OSError:
            continue
    return None


def process_cpu_seconds(pid):
    """User + system time a running process has used so far."""
    if pid is None:
        return 0.0
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# System calls that name a file (strace's %file class: open, stat, unlink,
# rename, mkdir, rmdir, ...) and directory reads: what walking, deleting and
# copying a folder costs, without the reads and writes of the data itself and
# without the requests to wineserver.
TRACED_SYSCALLS = "%file,getdents64"


def syscall_counts(path, complaints):
    """The calls of strace -c's table in path, by name. A Wine program's
    calls come in two tables, its 32-bit loader's and the 64-bit launcher's
    before it: a name in both counts in both. complaints: strace's own
    messages, for a table that is not there."""
    if not os.path.exists(path):
        raise BrokenSetup(f"strace wrote no counts to {path}: {last_lines(complaints)}")
    counts = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and parts[0][0].isdigit() and parts[-1] != "total":
                counts[parts[-1]] = counts.get(parts[-1], 0) + int(parts[3])
    return counts


def last_lines(path, count=5):
    """The last lines of a log, on one line, or what there is instead."""
    try:
        with open(path, errors="replace") as f:
            lines = [line.strip() for line in f if line.strip()]
    except OSError:
        return "(no messages)"
    return " | ".join(lines[-count:]) or "(no messages)"


def traced_run(contender, cwd, server, work):
    """One run of the contender under strace -c -f, with its wineserver traced
    at the same time. Returns (process counts, wineserver counts or None)."""
    own = os.path.join(work, f"{contender.key}.strace")
    own_complaints = own + ".log"
    # With a seccomp filter the process stops only at the calls counted, not
    # at every call: the same counts, many times faster in an emulated machine.
    command = ["strace", "-f", "--seccomp-bpf", "-c", "-o", own, "-e", "trace=" + TRACED_SYSCALLS,
               "--"]
    server_log = os.path.join(work, f"{contender.key}.wineserver.strace")
    server_complaints = server_log + ".log"
    for path in (own, server_log):
        if os.path.exists(path):
            os.remove(path)
    watcher = None
    if contender.wine and server is not None:
        with open(server_complaints, "w") as complaints:
            watcher = subprocess.Popen(["strace", "-f", "-c", "-o", server_log, "-e",
                                        "trace=" + TRACED_SYSCALLS, "-p", str(server)],
                                       stdout=subprocess.DEVNULL, stderr=complaints)
        time.sleep(0.5)
        if watcher.poll() is not None:
            raise BrokenSetup(f"strace could not follow wineserver (process {server}), exit code "
                              f"{watcher.returncode}: {last_lines(server_complaints)}")
    with open(own_complaints, "w") as complaints:
        code = contender_run(contender, cwd, prefix=command, stderr=complaints,
                             keep=[watcher.pid] if watcher is not None else []).code
    if watcher is not None:
        watcher.send_signal(signal.SIGINT)
        try:
            watcher.wait(timeout=60)
        except subprocess.TimeoutExpired:
            watcher.kill()
            watcher.wait()
            raise BrokenSetup(f"strace following wineserver did not end within 60 s of an "
                              f"interrupt: {last_lines(server_complaints)}")
    if code != contender.expected_exit:
        raise BrokenSetup(f"{contender.label} under strace: exit code {code}, expected "
                          f"{contender.expected_exit}: {last_lines(own_complaints)}")
    return (syscall_counts(own, own_complaints),
            syscall_counts(server_log, server_complaints) if watcher is not None else None)


# --- contenders ----------------------------------------------------------------


class Contender:
    """temporary: for the bundle, the Linux path of the temporary folder in
    which it makes its private folder, which must be gone after every run."""

    def __init__(self, key, label, command, expected_exit, wine=True, temporary=None):
        self.key = key
        self.label = label
        self.command = command
        self.expected_exit = expected_exit
        self.wine = wine
        self.temporary = temporary
        self.seconds = []
        self.peak_kib = []
        self.cpu = []
        self.server_cpu = []
        self.written = []
        self.cancelled = []
        self.device_written = []
        self.syscalls = None
        self.server_syscalls = None


PRIVATE_FOLDER = re.compile(r"qf-[0-9a-f]{32}")


def private_folders(temporary):
    return {name for name in os.listdir(temporary) if PRIVATE_FOLDER.fullmatch(name)}


def contender_run(contender, cwd, prefix=(), **options):
    """One run of the contender (its command after prefix: a tracer), by
    timed_run. For the bundle, a private folder left in the temporary folder
    afterwards is a broken set-up: the download is unpacking, setup and the
    clean-up, and a run that leaves its unpacked payload has not done the
    job."""
    before = private_folders(contender.temporary) if contender.temporary else set()
    run = timed_run(list(prefix) + contender.command, cwd, **options)
    if contender.temporary:
        left = private_folders(contender.temporary) - before
        if left:
            raise BrokenSetup(f"{contender.label}: its private folder is left in "
                              f"{contender.temporary}: {', '.join(sorted(left))}")
    return run


def product_command(exe_name):
    return ["wine", SETUP_WIN + "\\" + exe_name, "--silent", "--path=" + TARGET_WIN, "--shortcuts"]


def install_contenders(target_unix, payload_unix, earlier, bundle, temporary):
    """earlier: (label, executable name in the setup folder) of earlier builds
    of the setup program, each a contender of its own. bundle: the bundle's
    name in the setup folder; it makes its private folder in temporary, the
    Linux path of the prefix's temporary folder."""
    return [
        Contender("product", "quillfern-setup.exe --silent --shortcuts",
                  product_command("quillfern-setup.exe"), 1),
        # The download: the same switches, handed to setup; setup's exit code
        # is the bundle's.
        Contender("bundle", f"{bundle} --silent --shortcuts (the download)",
                  product_command(bundle), 1, temporary=temporary),
    ] + [
        Contender(f"earlier-{index}", f"the same, as built at {label}", product_command(exe), 1)
        for index, (label, exe) in enumerate(earlier, 1)
    ] + [
        Contender("floor", "floor.exe (same Windows calls only)",
                  ["wine", SETUP_WIN + r"\floor.exe", TARGET_WIN], 0),
        Contender("nsis", "NSIS peer-setup.exe /S",
                  ["wine", SETUP_WIN + r"\peer-setup.exe", "/S", "/D=" + TARGET_WIN], 0),
        Contender("linux", "rm -r + cp -r on Linux (no Wine)",
                  ["sh", "-c", 'rm -r "$1" && cp -r "$2" "$1"', "sh", target_unix, payload_unix],
                  0, wine=False),
    ]


def window_contenders():
    watch = ["wine", SETUP_WIN + r"\paint-watch.exe", str(WINDOW_TIMEOUT_MS)]
    return [
        Contender("product-window", "quillfern-setup.exe (window)",
                  watch + [SETUP_WIN + r"\quillfern-setup.exe"], 0),
        Contender("fair-window", "bare-window-controls.exe (its twelve controls and font)",
                  watch + [SETUP_WIN + r"\bare-window-controls.exe"], 0),
        Contender("bare-window", "bare-window.exe", watch + [SETUP_WIN + r"\bare-window.exe"], 0),
    ]


# --- checks ----------------------------------------------------------------------


def tree_listing(root):
    listing = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            listing[os.path.relpath(path, root)] = os.path.getsize(path)
    return listing


REGISTRY_TREES = [
    ("HKCR", "QuillfernHTM"),
    ("HKCU", r"Software\Classes\QuillfernHTM"),
    ("HKCU", r"SOFTWARE\Clients\StartMenuInternet\Quilfern"),
    ("HKCU", r"SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern"),
    ("HKCU", r"SOFTWARE\RegisteredApplications"),
]
LINKS = [r"C:\users\{user}\Desktop\Quillfern.lnk",
         r"C:\users\{user}\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Quillfern.lnk"]


def probe(*args):
    result = subprocess.run(["wine", SETUP_WIN + r"\qf-probe.exe", *args], cwd=unix_path(SETUP_WIN),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return result.stdout.decode(errors="replace").replace("\r", "")


def reset_registration():
    for root, path in REGISTRY_TREES[:-1]:
        subprocess.run(["wine", "reg", "delete", f"{root}\\{path}", "/f"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "reg", "delete", r"HKCU\SOFTWARE\RegisteredApplications", "/v",
                    "Quilfern", "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def registration_state(user):
    lines = []
    for root, path in REGISTRY_TREES:
        lines += [line for line in probe("reg-dump", root, path).splitlines() if line.strip()]
    for link in LINKS:
        path = link.format(user=user)
        lines.append(f"link {path}")
        # Only what the job asks for: the browser, its arguments, the description.
        for line in probe("read-link", path).splitlines():
            if re.match(r"(path|target|arguments|description)\b", line, re.I):
                lines.append("  " + line)
    return lines


def check_same_job(contenders, payload_unix, target_unix, user):
    """Runs each Windows contender once on a cleared registration and compares
    what it leaves with what the setup program leaves. Returns report lines."""
    payload = tree_listing(payload_unix)
    states = {}
    for contender in contenders:
        if not contender.wine:
            continue
        reset_registration()
        for link in LINKS:
            path = unix_path(link.format(user=user))
            if os.path.exists(path):
                os.remove(path)
        code = contender_run(contender, unix_path(SETUP_WIN)).code
        if code != contender.expected_exit:
            raise BrokenSetup(f"{contender.label}: exit code {code}, expected "
                              f"{contender.expected_exit}")
        if tree_listing(target_unix) != payload:
            raise BrokenSetup(f"{contender.label}: the target folder differs from the payload")
        states[contender.key] = registration_state(user)
    report = []
    reference = states["product"]
    if not any(line.startswith("value") or "=" in line for line in reference):
        raise BrokenSetup("the setup program wrote no registry values (is the probe working?)")
    for key, lines in states.items():
        if key == "product":
            continue
        missing = [line for line in reference if line not in lines]
        extra = [line for line in lines if line not in reference]
        if not missing and not extra:
            report.append(f"- {key}: same files, registry values and shortcuts as the setup program")
        else:
            report.append(f"- {key}: same files; differs from the setup program in "
                          f"{len(missing) + len(extra)} registry/shortcut lines:")
            report += [f"    setup program only: {line.strip()}" for line in missing]
            report += [f"    {key} only: {line.strip()}" for line in extra]
    return report, reference


# --- statistics --------------------------------------------------------------------


def summary(values):
    ordered = sorted(values)
    return {
        "median": statistics.median(ordered),
        "min": ordered[0],
        "max": ordered[-1],
        "runs": len(ordered),
    }


def quartiles(values):
    """The middle half of the runs: (25th, 75th percentile)."""
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def ratio_interval(values, reference, rounds=2000):
    """A 90 % bootstrap interval of median(values) / median(reference): where
    it holds 1.00×, the runs cannot tell the two apart."""
    rng = random.Random(20240611)
    ratios = sorted(
        statistics.median(rng.choices(values, k=len(values))) /
        statistics.median(rng.choices(reference, k=len(reference)))
        for _ in range(rounds))
    return ratios[int(rounds * 0.05)], ratios[int(rounds * 0.95) - 1]


def fmt_time(seconds):
    return f"{seconds:.3f} s" if seconds >= 1 else f"{seconds * 1000:.0f} ms"


def fmt_size(size):
    return f"{size / 1024:.1f} KiB" if size < 1024 * 1024 else f"{size / 1024 / 1024:.1f} MiB"


def fmt_mib(kib):
    return f"{kib / 1024:.1f} MiB"


def fmt_mb(size):
    return f"{size / 1e6:.1f} MB"


# --- the runs --------------------------------------------------------------------


def device_sectors_written():
    """Sectors (512 bytes) written to the block device that holds the prefix
    since the machine started, from its /sys/dev/block/MAJOR:MINOR/stat;
    None where the prefix is on no block device (a shared folder)."""
    device = os.stat(os.environ["WINEPREFIX"]).st_dev
    try:
        with open(f"/sys/dev/block/{os.major(device)}:{os.minor(device)}/stat") as f:
            return int(f.read().split()[6])
    except OSError:
        return None


def run_installs(contenders, runs, warmups, target_unix, payload_files, log):
    cwd = unix_path(SETUP_WIN)
    server = wineserver_pid()
    if server is None:
        raise BrokenSetup("the prefix's wineserver is not running")
    for round_index in range(warmups + runs):
        warm = round_index < warmups
        # Alternate, and rotate the order so that no contender always follows
        # the same one.
        order = contenders[round_index % len(contenders):] + contenders[:round_index % len(contenders)]
        for contender in order:
            # The previous run's writes go to disk first, so that every run
            # starts from the same clean page cache state and pays only for its
            # own work.
            os.sync()
            if not os.path.isdir(target_unix):
                raise BrokenSetup("the target folder is not full before a run")
            server_before = process_cpu_seconds(server)
            server_writes_before = io_counts(server)
            sectors_before = device_sectors_written()
            run = contender_run(contender, cwd)
            seconds, code, peak, cpu = run.seconds, run.code, run.peak_kib, run.cpu
            server_cpu = process_cpu_seconds(server) - server_before
            server_writes = io_counts(server)
            # What of the run's writes reaches the disk at all, outside the
            # timed part: files written and deleted before the kernel's
            # writeback (the bundle's unpacked payload) never do.
            os.sync()
            sectors_after = device_sectors_written()
            written = run.written + server_writes[0] - server_writes_before[0]
            cancelled = run.cancelled + server_writes[1] - server_writes_before[1]
            device = (None if sectors_before is None else
                      (sectors_after - sectors_before) * 512)
            if code != contender.expected_exit:
                raise BrokenSetup(f"{contender.label}: exit code {code}, expected "
                                  f"{contender.expected_exit}")
            count = sum(len(files) for _, _, files in os.walk(target_unix))
            if count != payload_files:
                raise BrokenSetup(f"{contender.label}: {count} files in the target, expected "
                                  f"{payload_files}")
            tag = "warm-up" if warm else f"run {round_index - warmups + 1}/{runs}"
            log(f"  {tag:>9}  {contender.label:<42} {fmt_time(seconds):>10}  cpu {fmt_time(cpu):>8}"
                f"  wineserver {fmt_time(server_cpu):>8}  peak {fmt_mib(peak)}"
                f"  written {fmt_mb(written)} (cancelled {fmt_mb(cancelled)}, device "
                f"{'-' if device is None else fmt_mb(device)})")
            if not warm:
                contender.seconds.append(seconds)
                contender.peak_kib.append(peak)
                contender.cpu.append(cpu)
                contender.server_cpu.append(server_cpu)
                contender.written.append(written)
                contender.cancelled.append(cancelled)
                if device is not None:
                    contender.device_written.append(device)


def run_traced(contenders, target_unix, payload_files, log):
    """One more run of each install contender, outside the timed ones, counting
    its file-system system calls and its wineserver's."""
    cwd = unix_path(SETUP_WIN)
    server = wineserver_pid()
    work = os.path.join(os.path.dirname(os.environ["WINEPREFIX"]), "strace")
    os.makedirs(work, exist_ok=True)
    for contender in contenders:
        os.sync()
        own, served = traced_run(contender, cwd, server, work)
        count = sum(len(files) for _, _, files in os.walk(target_unix))
        if count != payload_files:
            raise BrokenSetup(f"{contender.label} under strace: {count} files in the target, "
                              f"expected {payload_files}")
        contender.syscalls = own
        contender.server_syscalls = served
        log(f"  {contender.label:<42} file-system calls {sum(own.values()):>7}"
            f" (directory reads {own.get('getdents64', 0)})"
            + (f", wineserver {sum(served.values())}" if served is not None else ""))


# The setup program's own looks before the delete, each run alone by
# phases.exe ("none" runs nothing: the process's own start and end).
LOOK_STEPS = [
    ("guard", "the protected folders (the target's final path against each)"),
    ("contents", "whether the target may be cleared (its listing)"),
    ("look", "the look through the folder to clear (opens, listings, final paths)"),
    ("space", "the room on the target's drive"),
    ("payload", "the payload walk"),
    ("copy-check", "the copy compared with the payload, file by file"),
]


def run_steps(log):
    """Each look of the setup program alone under strace, with its wineserver,
    less the calls of a run that does nothing. Returns {step: (process counts,
    wineserver counts)}, each by system call."""
    cwd = unix_path(SETUP_WIN)
    server = wineserver_pid()
    work = os.path.join(os.path.dirname(os.environ["WINEPREFIX"]), "strace")
    os.makedirs(work, exist_ok=True)

    def traced(step):
        contender = Contender(f"step-{step}", f"phases.exe calls {step}",
                              ["wine", SETUP_WIN + r"\phases.exe", "calls", step, TARGET_WIN], 0)
        own, served = traced_run(contender, cwd, server, work)
        return own, served or {}

    def less(counts, base):
        return {name: counts.get(name, 0) - base.get(name, 0) for name in set(counts) | set(base)
                if counts.get(name, 0) - base.get(name, 0) != 0}

    base_own, base_served = traced("none")
    steps = {}
    for step, _ in LOOK_STEPS:
        own, served = traced(step)
        steps[step] = (less(own, base_own), less(served, base_served))
        log(f"  {step:<12} file-system calls {sum(steps[step][0].values()):>6}, "
            f"wineserver {sum(steps[step][1].values()):>6}")
    return steps


# The bundle's steps, as seen from outside while it runs: the moments its
# private folder appears, setup's process starts and ends, and the folder is
# gone, between the bundle's start and its end.
BUNDLE_STEPS = [
    ("start", "the bundle's start, up to its private folder made"),
    ("unpack", "the look for earlier runs' folders and the unpacking of the cabinet"),
    ("setup", "setup's run, from its private folder"),
    ("removal", "the removal of the private folder"),
    ("end", "the bundle's end after the removal"),
]


def temporary_folder():
    """The Linux path of the prefix's temporary folder, where the bundle makes
    its private folder (GetTempPathW: TMP first)."""
    result = subprocess.run(["wine", "cmd.exe", "/c", "echo %TMP%"], cwd=unix_path(SETUP_WIN),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    folder = result.stdout.decode(errors="replace").strip()
    if not re.fullmatch(r"[Cc]:\\.+", folder) or not os.path.isdir(unix_path(folder)):
        raise BrokenSetup(f"no temporary folder in the prefix (%TMP% is {folder!r})")
    return unix_path(folder.rstrip("\\"))


def process_state(pid):
    """The state letter of /proc/PID/stat (Z: ended, not yet reaped), or None
    when the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def is_setup_process(pid):
    """Whether pid is a Wine process of quillfern-setup.exe: Wine gives a
    Windows process the Windows command line as its own."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return b"\\quillfern-setup.exe" in f.read()
    except OSError:
        return False


def run_bundle_steps(contender, runs, target_unix, payload_files, log):
    """Runs the bundle runs times, outside the timed runs, watching it every
    millisecond or so, and splits each run's wall time into BUNDLE_STEPS.
    Returns {step: [seconds of each run]}. The watching takes some of the
    machine's time itself: these runs are longer than the timed ones."""
    cwd = unix_path(SETUP_WIN)
    steps = {step: [] for step, _ in BUNDLE_STEPS}
    for index in range(runs):
        os.sync()
        reap_handed_over(set(), [])
        before = private_folders(contender.temporary)
        moments = {}
        setup = None
        start = time.perf_counter()
        process = subprocess.Popen(contender.command, cwd=cwd, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        while True:
            now = time.perf_counter()
            if now - start > INSTALL_TIMEOUT_S:
                process.kill()
                process.wait()
                raise BrokenSetup(f"{contender.label}: timed out after {INSTALL_TIMEOUT_S} s")
            if process.poll() is not None:
                break
            made = private_folders(contender.temporary) - before
            if made and "folder" not in moments:
                moments["folder"] = now
            if setup is None:
                # Handed to this script, or still the bundle's own child;
                # asked again each time, as a new process gets its Windows
                # command line only once Wine's loader has started in it.
                for pid in (own_children() | own_children(process.pid)) - {process.pid}:
                    if is_setup_process(pid):
                        setup, moments["setup"] = pid, now
            elif "setup-end" not in moments and process_state(setup) in (None, "Z"):
                moments["setup-end"] = now
            if "setup-end" in moments and not made and "gone" not in moments:
                moments["gone"] = now
            time.sleep(0.001)
        end = time.perf_counter()
        reap_handed_over(set(), [])
        if process.returncode != contender.expected_exit:
            raise BrokenSetup(f"{contender.label}: exit code {process.returncode}, expected "
                              f"{contender.expected_exit}")
        count = sum(len(files) for _, _, files in os.walk(target_unix))
        if count != payload_files or private_folders(contender.temporary) - before:
            raise BrokenSetup(f"{contender.label}: {count} files in the target, expected "
                              f"{payload_files}, or its private folder left")
        missing = [name for name in ("folder", "setup", "setup-end") if name not in moments]
        if missing:
            log(f"  run {index + 1}/{runs}  not split: {', '.join(missing)} not seen")
            continue
        moments.setdefault("gone", end)
        marks = [start, moments["folder"], moments["setup"], moments["setup-end"],
                 moments["gone"], end]
        for (step, _), begin, finish in zip(BUNDLE_STEPS, marks, marks[1:]):
            steps[step].append(finish - begin)
        log(f"  run {index + 1}/{runs}  " + "  ".join(
            f"{step} {fmt_time(finish - begin)}"
            for (step, _), begin, finish in zip(BUNDLE_STEPS, marks, marks[1:])))
    return steps


WATCH_LINE = re.compile(r"(\w+)=(-?[\d.]+)")


def run_windows(contenders, runs, warmups, log):
    cwd = unix_path(SETUP_WIN)
    for contender in contenders:
        contender.visible = []
        contender.loop = []
    for round_index in range(warmups + runs):
        warm = round_index < warmups
        order = contenders if round_index % 2 == 0 else contenders[::-1]
        for contender in order:
            run = timed_run(contender.command, cwd, timeout_s=120, capture=True)
            code, output = run.code, run.output
            fields = {k: float(v) for k, v in WATCH_LINE.findall(output)}
            if code != 0 or fields.get("painted_ms", -1) < 0:
                raise BrokenSetup(f"{contender.label}: the window was not seen painted "
                                  f"({output.strip() or 'no output'})")
            tag = "warm-up" if warm else f"run {round_index - warmups + 1}/{runs}"
            log(f"  {tag:>9}  {contender.label:<42} painted {fields['painted_ms']:.0f} ms"
                f" (visible {fields['visible_ms']:.0f} ms, peak "
                f"{fmt_mib(fields['peak_working_set_kib'])})")
            if not warm:
                contender.seconds.append(fields["painted_ms"] / 1000)
                contender.visible.append(fields["visible_ms"] / 1000)
                contender.loop.append(fields["loop_ms"] / 1000)
                contender.peak_kib.append(fields["peak_working_set_kib"])


# --- the machine ---------------------------------------------------------------------


def machine_description():
    cpu = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    memory_kib = 0
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal:"):
                memory_kib = int(line.split()[1])
    wine = subprocess.run(["wine", "--version"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout.decode().strip()
    filesystem = subprocess.run(["df", "-T", os.environ["WINEPREFIX"]], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL).stdout.decode().splitlines()[-1].split()[1]
    return {
        "cpu": cpu,
        "cores": os.cpu_count(),
        "memory": f"{memory_kib / 1024 / 1024:.1f} GiB",
        "wine": wine,
        "kernel": platform.release(),
        "filesystem": filesystem,
    }


def load_average():
    return "%.2f" % os.getloadavg()[0]


# --- the report ------------------------------------------------------------------------


def ratio(a, b):
    return f"{a / b:.2f}×" if b else "-"


def download_size(key, sizes, payload_bytes):
    """What is downloaded for the contender's job, in bytes: the bundle is one
    file; setup, the floor and the NSIS peer (which copies the payload from
    beside itself, as setup does) come with the payload as files; the copy on
    Linux is the payload alone."""
    if key == "bundle":
        return sizes["bundle"]
    if key == "linux":
        return payload_bytes
    return sizes[key] + payload_bytes if key in sizes else None


def median_or_none(values):
    return statistics.median(values) if values else None


def build_report(args, machine, payload_stamp, installs, windows, sizes, same_job, steps,
                 bundle_steps, started):
    by_key = {c.key: c for c in installs + windows}
    stats = {c.key: summary(c.seconds) for c in installs + windows}
    peaks = {c.key: max(c.peak_kib) for c in installs + windows}
    floor = stats["floor"]["median"]
    nsis = stats["nsis"]["median"]
    bare = stats["bare-window"]["median"]
    fair = stats["fair-window"]["median"]

    lines = []
    add = lines.append
    add(f"### {'Quick' if args.quick else 'Full'} run, {started:%Y-%m-%d}")
    add("")
    if machine.get("where"):
        add(f"Measured in {machine['where']}: its times are emulated and only compare with one "
            "another; the counts of system calls are what they would be anywhere.")
        add("")
    add(f"Machine: {machine['cpu']}, {machine['cores']} cores, {machine['memory']} memory, "
        f"{machine['wine']} (32-bit prefix, Windows 10, Xvfb), Linux {machine['kernel']}, "
        f"{machine['filesystem']}; load average {machine['load_before']} before the runs, "
        f"{machine['load_after']} after.")
    add(f"Payload: {payload_stamp['files']} files, {payload_stamp['bytes'] / 1e6:.0f} MB "
        f"(seed {payload_stamp['seed']}). "
        f"{len(installs[0].seconds)} timed runs per install contender after {args.warmup} "
        f"warm-up round(s), alternating; {len(windows[0].seconds)} per window program.")
    add("")
    add("Unattended reinstall (the target holds a full install before every run):")
    add("")
    add("| contender | median | min–max | vs setup | vs floor | vs NSIS | CPU (median) "
        "| CPU vs setup | CPU vs floor | written (median) | vs setup | vs floor | download "
        "| vs setup | vs floor | executable | peak memory |")
    # Ratios of the medians, and in brackets of the fastest runs: with other
    # load on the machine the fastest run is the best estimate of a program's
    # own cost, the median of what a user sees. "setup" is setup run directly
    # from its unpacked folder.
    add("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    setup = stats["product"]["median"]
    cpu = {c.key: statistics.median(c.cpu) for c in installs}
    written = {c.key: statistics.median(c.written) for c in installs}
    downloads = {c.key: download_size(c.key, sizes, payload_stamp["bytes"]) for c in installs}
    for c in installs:
        s = stats[c.key]
        size = fmt_size(sizes[c.key]) if c.key in sizes else "-"
        add(f"| {c.label} | {fmt_time(s['median'])} | {fmt_time(s['min'])}–{fmt_time(s['max'])} "
            f"| {ratio(s['median'], setup)} ({ratio(s['min'], stats['product']['min'])}) "
            f"| {ratio(s['median'], floor)} ({ratio(s['min'], stats['floor']['min'])}) "
            f"| {ratio(s['median'], nsis)} ({ratio(s['min'], stats['nsis']['min'])}) "
            f"| {fmt_time(cpu[c.key])} | {ratio(cpu[c.key], cpu['product'])} "
            f"| {ratio(cpu[c.key], cpu['floor'])} "
            f"| {fmt_mb(written[c.key])} | {ratio(written[c.key], written['product'])} "
            f"| {ratio(written[c.key], written['floor'])} "
            f"| {fmt_mb(downloads[c.key])} | {ratio(downloads[c.key], downloads['product'])} "
            f"| {ratio(downloads[c.key], downloads['floor'])} | {size} "
            f"| {fmt_mib(peaks[c.key])} |")
    add("")
    add("Figures that do not move with the load (CPU: medians of the timed runs; system calls: "
        "one more run of each under `strace -c -f`):")
    add("")
    add("| contender | CPU of the process | CPU of wineserver | written | of which dropped "
        "unwritten | reached the device | file-system calls "
        "| of which directory reads | the largest | wineserver's file-system calls |")
    add("|---|---|---|---|---|---|---|---|---|---|")
    for c in installs:
        calls = c.syscalls or {}
        top = ", ".join(f"{name} {count}" for name, count in
                        sorted(calls.items(), key=lambda item: -item[1])[:3])
        served = "-" if c.server_syscalls is None else str(sum(c.server_syscalls.values()))
        server_cpu = fmt_time(statistics.median(c.server_cpu)) if c.wine else "-"
        device = median_or_none(c.device_written)
        add(f"| {c.label} | {fmt_time(statistics.median(c.cpu))} | {server_cpu} "
            f"| {fmt_mb(written[c.key])} | {fmt_mb(statistics.median(c.cancelled))} "
            f"| {'-' if device is None else fmt_mb(device)} "
            f"| {sum(calls.values())} | {calls.get('getdents64', 0)} | {top} | {served} |")
    add("")
    add("The spread of the timed runs (the middle half of the runs, and 90 % bootstrap "
        "intervals of the ratio of the medians to setup's run directly and to the floor's: "
        "where one holds 1.00×, the runs cannot tell the two apart):")
    add("")
    add("| contender | wall, middle half | wall vs setup, 90 % | wall vs floor, 90 % "
        "| CPU, middle half | CPU vs setup, 90 % | CPU vs floor, 90 % |")
    add("|---|---|---|---|---|---|---|")
    floor_c = by_key["floor"]
    setup_c = by_key["product"]
    for c in installs:
        w25, w75 = quartiles(c.seconds)
        c25, c75 = quartiles(c.cpu)
        slo, shi = ratio_interval(c.seconds, setup_c.seconds)
        wlo, whi = ratio_interval(c.seconds, floor_c.seconds)
        sclo, schi = ratio_interval(c.cpu, setup_c.cpu)
        clo, chi = ratio_interval(c.cpu, floor_c.cpu)
        add(f"| {c.label} | {fmt_time(w25)}–{fmt_time(w75)} | {slo:.2f}–{shi:.2f}× "
            f"| {wlo:.2f}–{whi:.2f}× | {fmt_time(c25)}–{fmt_time(c75)} | {sclo:.2f}–{schi:.2f}× "
            f"| {clo:.2f}–{chi:.2f}× |")
    add("")
    split = [len(values) for values in bundle_steps.values()][0]
    add(f"Where the bundle's time goes: {split} more runs of it, each watched every ~1 ms from "
        "outside (its private folder appearing and going, setup's process starting and "
        "ending), so somewhat slower than the timed runs:")
    add("")
    if split:
        watched = [sum(run) for run in zip(*bundle_steps.values())]
        add("| step | median | min–max | share of the watched run |")
        add("|---|---|---|---|")
        for step, label in BUNDLE_STEPS:
            values = bundle_steps[step]
            add(f"| {label} | {fmt_time(statistics.median(values))} | "
                f"{fmt_time(min(values))}–{fmt_time(max(values))} | "
                f"{statistics.median(values) / statistics.median(watched) * 100:.0f} % |")
        add(f"| the whole watched run | {fmt_time(statistics.median(watched))} | "
            f"{fmt_time(min(watched))}–{fmt_time(max(watched))} | 100 % |")
        add("")
        add(f"Setup run directly (timed runs): median {fmt_time(setup)}; setup's run inside the "
            f"bundle: {ratio(statistics.median(bundle_steps['setup']), setup)} of it; the "
            f"whole bundle: {ratio(stats['bundle']['median'], setup)} of it (limit 1.30× before "
            "its steps need a look).")
    else:
        add("(no run of the bundle could be split: see the log)")
    add("")
    if steps:
        add("The setup program's own looks before the delete, each run alone (`phases.exe calls "
            "STEP`, less a run that does nothing), under `strace -c -f` with its wineserver:")
        add("")
        add("| step | file-system calls | the largest | wineserver's file-system calls "
            "| the largest |")
        add("|---|---|---|---|---|")
        for step, label in LOOK_STEPS:
            own, served = steps[step]

            def largest(counts):
                return ", ".join(f"{name} {count}" for name, count in
                                 sorted(counts.items(), key=lambda item: -item[1])[:3]) or "-"
            add(f"| {label} | {sum(own.values())} | {largest(own)} | {sum(served.values())} "
                f"| {largest(served)} |")
        add("")
    add("Start to first paint of the window (no switches):")
    add("")
    # The fair floor is the same window with the same controls, classes,
    # styles, sizes and font and nothing else: the product's own start-up (the
    # lookup of an earlier installation, the folder queries, the move) is what
    # lies between it and the product.
    add("| program | painted (median) | min–max | visible (median) | vs its controls alone "
        "| vs bare window | executable | peak memory |")
    add("|---|---|---|---|---|---|---|---|")
    for c in windows:
        s = stats[c.key]
        add(f"| {c.label} | {fmt_time(s['median'])} | {fmt_time(s['min'])}–{fmt_time(s['max'])} "
            f"| {fmt_time(statistics.median(c.visible))} | {ratio(s['median'], fair)} "
            f"({ratio(s['min'], stats['fair-window']['min'])}) "
            f"| {ratio(s['median'], bare)} ({ratio(s['min'], stats['bare-window']['min'])}) "
            f"| {fmt_size(sizes[c.key])} | {fmt_mib(peaks[c.key])} |")
    add("")
    add("Times: installs are the wall time of the whole process (`wine PROGRAM` started from "
        "Linux, wineserver already running) until it exits; the window times are measured "
        "inside Wine by paint-watch.exe from just before CreateProcessW until the window is "
        "visible and neither it nor any child window holds an update region (every WM_PAINT "
        "of the first show handled), polled every ~1 ms. CPU: user + system time of the "
        "process itself (not wineserver's, not the kernel's writeback), less sensitive than "
        "wall time to other load on the machine. Peak memory: installs, the kernel's "
        "peak resident set (ru_maxrss = VmHWM) of the process; windows, GetProcessMemoryInfo's "
        "PeakWorkingSetSize (Wine reads the same VmHWM), largest of the runs; the bundle's "
        "is the largest of its own and of setup's, which Wine started for it. Written: the bytes the contender's processes "
        "(the one started, the children it waited for, the processes Wine started for it) and "
        "the prefix's wineserver made dirty in the page cache during the run, from "
        "`/proc/PID/io` (write_bytes; those of reaped children come back to their reaper): "
        "what the run asked to reach the disk, whatever the kernel's writeback then does; "
        "dropped unwritten: of them, those whose file was deleted before it was written "
        "(cancelled_write_bytes); reached the device: sectors written to the prefix's block "
        "device from a sync before the run to a sync after it, journal and metadata included. "
        "Download: the bundle as one file; setup, the floor and the NSIS peer (which copies "
        "the payload from beside itself, as setup does) with the payload's files; Linux, the "
        "payload. NSIS stub: "
        f"{fmt_size(sizes['nsis-stub'])} (Debian's zlib-x86-unicode).")
    add("")

    product = stats["product"]["median"]
    window = stats["product-window"]["median"]
    fastest = {key: value["min"] for key, value in stats.items()}
    targets = [
        ("install within 1.05× of the floor", product / floor,
         fastest["product"] / fastest["floor"], 1.05),
        ("install CPU within 1.05× of the floor's",
         statistics.median(by_key["product"].cpu) / statistics.median(by_key["floor"].cpu),
         None, 1.05),
        ("install within 1.10× of NSIS", product / nsis, fastest["product"] / fastest["nsis"], 1.10),
        ("executable no larger than the NSIS stub", sizes["product"] / sizes["nsis-stub"], None,
         1.0),
        ("peak memory no more than the floor's", peaks["product"] / peaks["floor"], None, 1.0),
        ("first paint within 1.10× of the same controls alone", window / fair,
         fastest["product-window"] / fastest["fair-window"], 1.10),
        ("first paint within 1.2× of the bare window", window / bare,
         fastest["product-window"] / fastest["bare-window"], 1.2),
    ]
    add("Targets (reported, not enforced; times judged on the medians, the fastest runs' ratio "
        "in brackets):")
    add("")
    for name, value, fastest_ratio, limit in targets:
        verdict = "met" if value <= limit else "NOT met"
        extra = f" ({fastest_ratio:.2f}×)" if fastest_ratio is not None else ""
        add(f"- {name}: {value:.2f}×{extra} (limit {limit:.2f}×) — {verdict}")
    add("")
    add("Same job (each Windows contender run once on a cleared registration):")
    add("")
    lines += same_job
    add("")
    raw = {c.key: {"label": c.label, "seconds": c.seconds, "peak_kib": c.peak_kib, "cpu": c.cpu}
           for c in installs + windows}
    for c in installs:
        raw[c.key]["written_bytes"] = c.written
        raw[c.key]["cancelled_bytes"] = c.cancelled
        raw[c.key]["device_written_bytes"] = c.device_written
        raw[c.key]["download_bytes"] = downloads[c.key]
        raw[c.key]["wineserver_cpu"] = c.server_cpu
        raw[c.key]["syscalls"] = c.syscalls
        raw[c.key]["wineserver_syscalls"] = c.server_syscalls
    raw["bundle_steps"] = bundle_steps
    raw["look_steps"] = {step: {"syscalls": own, "wineserver_syscalls": served}
                         for step, (own, served) in steps.items()}
    for c in windows:
        raw[c.key]["visible_seconds"] = c.visible
        raw[c.key]["loop_seconds"] = c.loop
    return "\n".join(lines), {"machine": machine, "payload": payload_stamp, "sizes": sizes,
                              "runs": raw, "date": started.isoformat(timespec="seconds")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="the ~20 MB payload")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--window-runs", type=int, default=20)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--results",
                        help="where the table goes (default: bench/results for a full run; "
                        "build/bench-results for a quick one, which is a look, not a record)")
    parser.add_argument("--sizes", required=True,
                        help="JSON object: executable sizes in bytes by contender key")
    parser.add_argument("--against", action="append", default=[], metavar="LABEL=EXE",
                        help="an earlier build of the setup program, EXE in the setup folder, "
                        "as a further contender (repeatable)")
    parser.add_argument("--bundle", required=True, metavar="EXE",
                        help="the bundle of the payload, EXE in the setup folder")
    parser.add_argument("--where", default="",
                        help="where the runs take place, when not on this machine itself")
    args = parser.parse_args()
    if args.results is None:
        args.results = (os.path.join(os.path.dirname(HERE), "build", "bench-results") if args.quick
                        else os.path.join(HERE, "results"))
    started = datetime.datetime.now()

    def log(text):
        print(text, flush=True)

    # The counts of system calls come last, after minutes of timed runs.
    if shutil.which("strace") is None:
        print("bench: broken set-up: no strace here, for the counts of system calls (Debian's "
              "strace: ./scripts/install-deps.sh strace)", file=sys.stderr)
        return 1

    load_before = load_average()
    setup_unix = unix_path(SETUP_WIN)
    target_unix = unix_path(TARGET_WIN)
    payload_unix = os.path.join(setup_unix, "Quillfern")
    user = os.environ.get("QF_BENCH_WINE_USER", "root")

    log(f"=== payload ({'quick' if args.quick else 'full'})")
    stamp = json.loads(subprocess.run(
        [sys.executable, os.path.join(HERE, "payload.py"), payload_unix, "--scale",
         "quick" if args.quick else "full"], check=True, stdout=subprocess.PIPE).stdout)
    log(f"  {stamp['files']} files, {stamp['bytes'] / 1e6:.0f} MB in {payload_unix}")

    earlier = [tuple(item.split("=", 1)) for item in args.against]
    windows = window_contenders()
    try:
        become_subreaper()
        temporary = temporary_folder()
        # Folders of an earlier benchmark's broken runs are not this one's.
        for name in private_folders(temporary):
            shutil.rmtree(os.path.join(temporary, name))
        installs = install_contenders(target_unix, payload_unix, earlier, args.bundle, temporary)
        by_key = {c.key: c for c in installs}
        log("=== checking that every contender does the same job")
        same_job, reference = check_same_job(installs, payload_unix, target_unix, user)
        for line in same_job:
            log(line)
        log(f"=== unattended reinstall: {args.warmup} warm-up round(s), {args.runs} runs each")
        run_installs(installs, args.runs, args.warmup, target_unix, stamp["files"], log)
        log("=== system calls: one more run of each under strace -c -f")
        run_traced(installs, target_unix, stamp["files"], log)
        log(f"=== the bundle's steps: {args.runs} more runs, watched")
        bundle_steps = run_bundle_steps(by_key["bundle"], args.runs, target_unix, stamp["files"],
                                        log)
        log("=== the setup program's looks before the delete, each alone under strace -c -f")
        steps = run_steps(log)
        log(f"=== start to first paint: {args.warmup} warm-up round(s), {args.window_runs} runs each")
        run_windows(windows, args.window_runs, args.warmup, log)
    except BrokenSetup as error:
        print(f"bench: broken set-up: {error}", file=sys.stderr)
        return 1

    sizes = json.loads(args.sizes)
    machine = machine_description()
    machine["load_before"] = load_before
    machine["load_after"] = load_average()
    machine["where"] = args.where
    report, raw = build_report(args, machine, stamp, installs, windows, sizes, same_job, steps,
                               bundle_steps, started)
    raw["registration_reference"] = reference
    print()
    print(report)
    os.makedirs(args.results, exist_ok=True)
    name = "quick" if args.quick else "full"
    with open(os.path.join(args.results, f"{name}.md"), "w") as f:
        f.write(report + "\n")
    with open(os.path.join(args.results, f"{name}.json"), "w") as f:
        json.dump(raw, f, indent=1)
        f.write("\n")
    print(f"\nwritten: {os.path.join(args.results, name + '.md')} and .json")
    return 0


if __name__ == "__main__":
    sys.exit(main())
