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


def timed_run(command, cwd, timeout_s=INSTALL_TIMEOUT_S, capture=False, env=None,
              stderr=subprocess.DEVNULL):
    """Runs command as one process and waits for it with wait4.

    Returns (seconds, exit code, peak resident set in KiB, stdout, CPU seconds).
    The CPU time is user + system time of the process and the children it
    waited for; work done for it by wineserver or by the kernel's writeback
    threads is not in it. The peak is
    the kernel's ru_maxrss: the high-water mark of the process's resident set
    (VmHWM), over the exec chain wine -> loader -> the Windows program, and
    over the children it waited for (rm and cp under sh).
    """
    stdout = subprocess.PIPE if capture else subprocess.DEVNULL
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
    cpu = usage.ru_utime + usage.ru_stime
    return seconds, process.returncode, usage.ru_maxrss, output.decode(errors="replace"), cpu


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
        _, code, _, _, _ = timed_run(command + contender.command, cwd, stderr=complaints)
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
    def __init__(self, key, label, command, expected_exit, wine=True):
        self.key = key
        self.label = label
        self.command = command
        self.expected_exit = expected_exit
        self.wine = wine
        self.seconds = []
        self.peak_kib = []
        self.cpu = []
        self.server_cpu = []
        self.syscalls = None
        self.server_syscalls = None


def product_command(exe_name):
    return ["wine", SETUP_WIN + "\\" + exe_name, "--silent", "--path=" + TARGET_WIN, "--shortcuts"]


def install_contenders(target_unix, payload_unix, earlier):
    """earlier: (label, executable name in the setup folder) of earlier builds
    of the setup program, each a contender of its own."""
    return [
        Contender("product", "quillfern-setup.exe --silent --shortcuts",
                  product_command("quillfern-setup.exe"), 1),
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
        _, code, _, _, _ = timed_run(contender.command, unix_path(SETUP_WIN))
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
    return f"{size / 1024:.1f} KiB"


def fmt_mib(kib):
    return f"{kib / 1024:.1f} MiB"


# --- the runs --------------------------------------------------------------------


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
            seconds, code, peak, _, cpu = timed_run(contender.command, cwd)
            server_cpu = process_cpu_seconds(server) - server_before
            if code != contender.expected_exit:
                raise BrokenSetup(f"{contender.label}: exit code {code}, expected "
                                  f"{contender.expected_exit}")
            count = sum(len(files) for _, _, files in os.walk(target_unix))
            if count != payload_files:
                raise BrokenSetup(f"{contender.label}: {count} files in the target, expected "
                                  f"{payload_files}")
            tag = "warm-up" if warm else f"run {round_index - warmups + 1}/{runs}"
            log(f"  {tag:>9}  {contender.label:<42} {fmt_time(seconds):>10}  cpu {fmt_time(cpu):>8}"
                f"  wineserver {fmt_time(server_cpu):>8}  peak {fmt_mib(peak)}")
            if not warm:
                contender.seconds.append(seconds)
                contender.peak_kib.append(peak)
                contender.cpu.append(cpu)
                contender.server_cpu.append(server_cpu)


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
            _, code, _, output, _ = timed_run(contender.command, cwd, timeout_s=120, capture=True)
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


def build_report(args, machine, payload_stamp, installs, windows, sizes, same_job, steps,
                 started):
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
    add("| contender | median | min–max | vs floor | vs NSIS | CPU (median) | executable "
        "| peak memory |")
    # Ratios of the medians, and in brackets of the fastest runs: with other
    # load on the machine the fastest run is the best estimate of a program's
    # own cost, the median of what a user sees.
    add("|---|---|---|---|---|---|---|---|")
    for c in installs:
        s = stats[c.key]
        size = fmt_size(sizes[c.key]) if c.key in sizes else "-"
        add(f"| {c.label} | {fmt_time(s['median'])} | {fmt_time(s['min'])}–{fmt_time(s['max'])} "
            f"| {ratio(s['median'], floor)} ({ratio(s['min'], stats['floor']['min'])}) "
            f"| {ratio(s['median'], nsis)} ({ratio(s['min'], stats['nsis']['min'])}) "
            f"| {fmt_time(statistics.median(c.cpu))} | {size} "
            f"| {fmt_mib(peaks[c.key])} |")
    add("")
    add("Figures that do not move with the load (CPU: medians of the timed runs; system calls: "
        "one more run of each under `strace -c -f`):")
    add("")
    add("| contender | CPU of the process | CPU of wineserver | file-system calls "
        "| of which directory reads | the largest | wineserver's file-system calls |")
    add("|---|---|---|---|---|---|---|")
    for c in installs:
        calls = c.syscalls or {}
        top = ", ".join(f"{name} {count}" for name, count in
                        sorted(calls.items(), key=lambda item: -item[1])[:3])
        served = "-" if c.server_syscalls is None else str(sum(c.server_syscalls.values()))
        server_cpu = fmt_time(statistics.median(c.server_cpu)) if c.wine else "-"
        add(f"| {c.label} | {fmt_time(statistics.median(c.cpu))} | {server_cpu} "
            f"| {sum(calls.values())} | {calls.get('getdents64', 0)} | {top} | {served} |")
    add("")
    add("The spread of the timed runs (the middle half of the runs, and a 90 % bootstrap "
        "interval of the ratio of the medians to the floor's: where it holds 1.00×, the runs "
        "cannot tell the contender from the floor):")
    add("")
    add("| contender | wall, middle half | wall vs floor, 90 % | CPU, middle half "
        "| CPU vs floor, 90 % |")
    add("|---|---|---|---|---|")
    floor_c = by_key["floor"]
    for c in installs:
        w25, w75 = quartiles(c.seconds)
        c25, c75 = quartiles(c.cpu)
        wlo, whi = ratio_interval(c.seconds, floor_c.seconds)
        clo, chi = ratio_interval(c.cpu, floor_c.cpu)
        add(f"| {c.label} | {fmt_time(w25)}–{fmt_time(w75)} | {wlo:.2f}–{whi:.2f}× "
            f"| {fmt_time(c25)}–{fmt_time(c75)} | {clo:.2f}–{chi:.2f}× |")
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
        "PeakWorkingSetSize (Wine reads the same VmHWM), largest of the runs. NSIS stub: "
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
        raw[c.key]["wineserver_cpu"] = c.server_cpu
        raw[c.key]["syscalls"] = c.syscalls
        raw[c.key]["wineserver_syscalls"] = c.server_syscalls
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
    installs = install_contenders(target_unix, payload_unix, earlier)
    windows = window_contenders()
    try:
        log("=== checking that every contender does the same job")
        same_job, reference = check_same_job(installs, payload_unix, target_unix, user)
        for line in same_job:
            log(line)
        log(f"=== unattended reinstall: {args.warmup} warm-up round(s), {args.runs} runs each")
        run_installs(installs, args.runs, args.warmup, target_unix, stamp["files"], log)
        log("=== system calls: one more run of each under strace -c -f")
        run_traced(installs, target_unix, stamp["files"], log)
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
                               started)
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
