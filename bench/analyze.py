#!/usr/bin/env python3
"""Explains the benchmark's figures: where the setup program's time goes.

Called by `scripts/bench.sh --analyze` in the same prepared prefix as run.py.
Writes bench/results/analysis.md with:

1. the window's start-up split between Wine and the product: the bare
   window, the bare window with the setup program's DLLs and manifest, the
   bare window with the setup window's twelve controls too, and the setup
   program itself, alternating, first paint and visibility medians;
2. the product's own steps against the floor's, timed inside one process
   (bench/phases.cpp): target checks, registry step, shortcut step;
3. the Windows API calls each program makes itself (Wine's relay trace,
   filtered to calls whose return address lies in the program's own image),
   by family, and the DLLs each process loads (for the window: up to the
   first paint), with the executables' import tables.

Traced runs are slow and use the payload in place (the quick one is enough:
the calls per file do not depend on file sizes).
"""
import argparse
import collections
import os
import re
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run  # noqa: E402  (the same prefix helpers and commands)

SETUP_WIN = run.SETUP_WIN
TARGET_WIN = run.TARGET_WIN
WATCH_LINE = re.compile(r"(\w+)=(-?[\d.]+)")


def watch(program):
    output = subprocess.run(["wine", SETUP_WIN + r"\paint-watch.exe", "30000",
                             SETUP_WIN + "\\" + program], cwd=run.unix_path(SETUP_WIN),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
    fields = {k: float(v) for k, v in WATCH_LINE.findall(output)}
    if fields.get("painted_ms", -1) < 0:
        raise run.BrokenSetup(f"{program}: window not seen painted ({output.strip()})")
    return fields


WINDOW_STEPS = [
    ("bare-window.exe", "bare window (kernel32, user32)"),
    ("bare-window-dlls.exe", "+ the setup program's DLLs and manifest"),
    ("bare-window-controls.exe", "+ its twelve controls and font (the window without its logic)"),
    ("quillfern-setup.exe", "quillfern-setup.exe (its logic too)"),
]


def window_split(rounds, log):
    results = {program: [] for program, _ in WINDOW_STEPS}
    for index in range(rounds + 1):
        order = WINDOW_STEPS if index % 2 == 0 else WINDOW_STEPS[::-1]
        for program, _ in order:
            fields = watch(program)
            if index > 0:  # the first round warms up
                results[program].append(fields)
        log(f"  window round {index}/{rounds} done")
    # The fastest start is the best estimate of a program's own cost when
    # other work shares the machine; the medians show the spread of that load.
    lines = ["| program | painted (fastest) | step (fastest) | painted (median) "
             "| visible (median) |", "|---|---|---|---|---|"]
    previous = None
    for program, label in WINDOW_STEPS:
        fastest = min(f["painted_ms"] for f in results[program])
        painted = statistics.median(f["painted_ms"] for f in results[program])
        visible = statistics.median(f["visible_ms"] for f in results[program])
        step = f"{fastest - previous:+.0f} ms" if previous is not None else "-"
        lines.append(f"| {label} | {fastest:.0f} ms | {step} | {painted:.0f} ms | {visible:.0f} ms |")
        previous = fastest
    return lines


PHASE_LINE = re.compile(r"step=(\w+) cold_ms=([-\d.]+) warm_median_ms=([-\d.]+) "
                        r"warm_min_ms=([-\d.]+)")


def phases(rounds, log):
    data = collections.defaultdict(lambda: collections.defaultdict(list))
    for index in range(rounds):
        for mode in ("product", "floor") if index % 2 == 0 else ("floor", "product"):
            output = subprocess.run(["wine", SETUP_WIN + r"\phases.exe", mode, TARGET_WIN, "15"],
                                    cwd=run.unix_path(SETUP_WIN), stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL).stdout.decode()
            for step, cold, _, warm_min in PHASE_LINE.findall(output):
                data[(mode, step)]["cold"].append(float(cold))
                data[(mode, step)]["warm_min"].append(float(warm_min))
        log(f"  phases round {index + 1}/{rounds} done")
    lines = ["| step | product, first call | floor, first call | product, warm (min) "
             "| floor, warm (min) |", "|---|---|---|---|---|"]
    for step in ("checks", "registry", "shortcuts"):
        cells = []
        for kind in ("cold", "warm_min"):
            for mode in ("product", "floor"):
                values = data[(mode, step)][kind]
                if mode == "floor" and step == "checks":
                    cells.append("(none)")
                else:
                    cells.append(f"{statistics.median(values):.1f} ms" if values else "-")
        lines.append(f"| {step} | {cells[0]} | {cells[1]} | {cells[2]} | {cells[3]} |")
    return lines


# --- API calls from the relay trace ----------------------------------------------

CALL = re.compile(r"^[\d.]+:([0-9a-f]+):[0-9a-f]+:Call ([\w.]+)\(.*\) ret=([0-9a-f]{8})$")
LOADED = re.compile(r"^[\d.]+:([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L\"([^\"]+)\" at "
                    r"([0-9A-F]{8})")


def family(function):
    dll, name = function.split(".", 1)
    dll = dll.lower()
    if dll == "advapi32" and name.startswith("Reg"):
        return "registry"
    if name.startswith(("SHFileOperation", "CopyFile", "DeleteFile", "RemoveDirectory",
                        "CreateDirectory", "FindFirstFile", "FindNextFile", "FindClose",
                        "GetFileAttributes", "SetFileAttributes", "MoveFile", "CreateFile",
                        "GetFullPathName", "GetCurrentDirectory")):
        return "files"
    if dll in ("shell32", "shcore", "shlwapi"):
        return "shell"
    if dll in ("ole32", "combase", "oleaut32"):
        return "COM"
    if dll in ("user32", "gdi32", "comctl32", "uxtheme"):
        return "window/GDI"
    if dll in ("msvcrt", "ucrtbase", "ntdll"):
        return "C runtime / ntdll"
    return "other kernel32/advapi32"


WINE_DLLS = "/usr/lib/i386-linux-gnu/wine/i386-windows"
_preferred = {}


def preferred_base(dll):
    """The image base a Wine DLL asks for, from its PE header (None if unknown)."""
    if dll not in _preferred:
        path = os.path.join(WINE_DLLS, dll)
        base = None
        if os.path.exists(path):
            output = subprocess.run(["i686-w64-mingw32-objdump", "-p", path],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode()
            found = re.search(r"ImageBase\s+([0-9a-fA-F]+)", output)
            base = int(found.group(1), 16) if found else None
        _preferred[dll] = base
    return _preferred[dll]


def traced(command, exe_name, stop_at=None):
    """Runs command under +relay and counts the calls the process of exe_name
    makes from its own image (the first 1 MiB above its load address), and the
    DLLs that process loads. stop_at: a function after whose first call from
    the program nothing more is counted (the window's message loop)."""
    env = dict(os.environ, WINEDEBUG="+timestamp,+pid,+loaddll,+relay")
    process = subprocess.Popen(command, cwd=run.unix_path(SETUP_WIN), env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    pid = None
    base = None
    calls = collections.Counter()
    by_function = collections.Counter()
    dlls = []
    relocated = []
    stopped = False
    for raw in process.stderr:
        line = raw.decode(errors="replace").rstrip("\n")
        loaded = LOADED.match(line)
        if loaded:
            path = loaded.group(2).replace("\\\\", "\\")
            if pid is None and path.lower().endswith("\\" + exe_name.lower()):
                pid = loaded.group(1)
                base = int(loaded.group(3), 16)
            elif loaded.group(1) == pid and not stopped:
                name = path.rsplit("\\", 1)[-1].lower()
                dlls.append(name)
                # A DLL that could not have the address it asks for is
                # relocated: its pages with fixups become private memory.
                wanted = preferred_base(name)
                if wanted is not None and wanted != int(loaded.group(3), 16):
                    relocated.append(f"{name} (asks {wanted:08X}, got {loaded.group(3)})")
            continue
        if pid is None or stopped or ":Call " not in line:
            continue
        call = CALL.match(line)
        if not call or call.group(1) != pid:
            continue
        address = int(call.group(3), 16)
        if not base <= address < base + 0x100000:
            continue
        function = call.group(2)
        calls[family(function)] += 1
        by_function[function] += 1
        if stop_at and function.endswith(stop_at):
            stopped = True
    process.wait()
    return calls, by_function, dlls, relocated


def api_calls(log):
    programs = [
        ("quillfern-setup.exe --silent --shortcuts", "quillfern-setup.exe",
         ["wine", SETUP_WIN + r"\quillfern-setup.exe", "--silent", "--path=" + TARGET_WIN,
          "--shortcuts"], None),
        ("floor.exe", "floor.exe", ["wine", SETUP_WIN + r"\floor.exe", TARGET_WIN], None),
        ("NSIS peer-setup.exe /S", "peer-setup.exe",
         ["wine", SETUP_WIN + r"\peer-setup.exe", "/S", "/D=" + TARGET_WIN], None),
        ("quillfern-setup.exe window, up to its message loop", "quillfern-setup.exe",
         ["wine", SETUP_WIN + r"\paint-watch.exe", "30000", SETUP_WIN + r"\quillfern-setup.exe"],
         "GetMessageW"),
        ("bare-window.exe, up to its message loop", "bare-window.exe",
         ["wine", SETUP_WIN + r"\paint-watch.exe", "30000", SETUP_WIN + r"\bare-window.exe"],
         "GetMessageW"),
    ]
    families = ["registry", "files", "shell", "COM", "window/GDI", "other kernel32/advapi32",
                "C runtime / ntdll"]
    table = ["| program | " + " | ".join(families) + " | all | DLLs loaded |",
             "|---|" + "---|" * (len(families) + 2)]
    details = []
    for label, exe, command, stop_at in programs:
        calls, by_function, dlls, relocated = traced(command, exe, stop_at)
        log(f"  traced {label}")
        table.append(f"| {label} | " + " | ".join(str(calls[f]) for f in families) +
                     f" | {sum(calls.values())} | {len(dlls)} |")
        registry = ", ".join(f"{name.split('.', 1)[1]} {count}"
                             for name, count in sorted(by_function.items())
                             if family(name) == "registry")
        details.append(f"- {label}: registry calls: {registry or 'none'}; DLLs loaded away from "
                       f"their base: {', '.join(relocated) or 'none'}; DLLs: {' '.join(dlls)}")
    return table, details


def imports(paths):
    lines = []
    for label, path in paths:
        output = subprocess.run(["i686-w64-mingw32-objdump", "-p", path], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL).stdout.decode(errors="replace")
        names = sorted(set(re.findall(r"DLL Name: (\S+)", output)), key=str.lower)
        lines.append(f"- {label} ({os.path.getsize(path) / 1024:.1f} KiB): {', '.join(names)}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--window-rounds", type=int, default=25)
    parser.add_argument("--phase-rounds", type=int, default=6)
    parser.add_argument("--results", default=os.path.join(run.HERE, "results"))
    parser.add_argument("--executables", nargs="*", default=[],
                        help="LABEL=PATH pairs whose import tables are listed")
    args = parser.parse_args()

    def log(text):
        print(text, flush=True)

    target_unix = run.unix_path(TARGET_WIN)
    if not os.path.isdir(target_unix):
        # The phases and the lookup expect an installed browser.
        subprocess.run(["wine", SETUP_WIN + r"\floor.exe", TARGET_WIN],
                       cwd=run.unix_path(SETUP_WIN), check=True)
    load_before = run.load_average()
    try:
        log("=== window start-up, step by step")
        window = window_split(args.window_rounds, log)
        log("=== the product's steps against the floor's, in one process")
        steps = phases(args.phase_rounds, log)
        log("=== API calls made by each program itself (relay trace)")
        calls, details = api_calls(log)
    except run.BrokenSetup as error:
        print(f"analyze: broken set-up: {error}", file=sys.stderr)
        return 1
    machine = run.machine_description()
    lines = [
        "### Where the time goes",
        "",
        f"Machine: {machine['cpu']}, {machine['cores']} cores, {machine['memory']}, "
        f"{machine['wine']}; load average {load_before} before, {run.load_average()} after.",
        "",
        f"Window start-up, split ({args.window_rounds} alternating rounds after a warm-up; "
        "each variant adds one thing to the one above):",
        "",
        *window,
        "",
        f"The product's own steps against the floor's, inside one process ({args.phase_rounds} "
        "processes each, alternating; the first call is what an install pays, warm is the "
        "fastest of 14 repeats):",
        "",
        *steps,
        "",
        "Windows API calls made from each program's own image (relay trace; one run each, "
        "the payload in place):",
        "",
        *calls,
        "",
        *details,
        "",
        "Imports:",
        "",
        *imports([tuple(item.split("=", 1)) for item in args.executables]),
    ]
    report = "\n".join(lines)
    print()
    print(report)
    os.makedirs(args.results, exist_ok=True)
    with open(os.path.join(args.results, "analysis.md"), "w") as f:
        f.write(report + "\n")
    print(f"\nwritten: {os.path.join(args.results, 'analysis.md')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
