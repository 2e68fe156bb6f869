// The probe's sub-commands. Each prints its findings to standard output as
// UTF-8 lines and returns the process exit code.
#pragma once

// read-link <path.lnk>: prints "path=", "arguments=" and "description=" lines
// of the shell link; nonzero when the link cannot be loaded. The link path is
// argv[argc - 1], whether argv starts at the sub-command's name or after it.
int ProbeReadLink(int argc, wchar_t** argv);

// message-box [--wait SECONDS] [--press ID]: the first visible message box:
// "caption=", "text=" (line feeds as \n), "buttons=" and "owner=" lines;
// then presses button ID. Nonzero when no box appears in time.
int ProbeMessageBox(int argc, wchar_t** argv);

// run-answering SECONDS PROGRAM [ARGS...]: starts PROGRAM in the current
// folder and, until it ends, prints a "box=CAPTION|TEXT" line (line feeds as
// \n) for each message box it shows and presses its OK button; then
// "exit=N". After SECONDS it ends PROGRAM, prints "timeout" and returns 3.
int ProbeRunAnswering(int argc, wchar_t** argv);

// reg-dump ROOT PATH: every key and value below ROOT\PATH with types and
// stored sizes read through RegQueryValueExW.
int ProbeRegistryDump(int argc, wchar_t** argv);

// reg-delete ENTRY...: deletes key trees (ROOT\PATH) and values
// (ROOT\PATH|NAME); "deleted N, absent N". Nonzero when one is refused.
int ProbeRegistryDelete(int argc, wchar_t** argv);

// reg-set ROOT\PATH|NAME TEXT: writes a REG_SZ value, creating the key;
// prints "set". Nonzero when it is refused.
int ProbeRegistrySet(int argc, wchar_t** argv);

// reg-link ROOT\PATH ROOT\TARGET: makes a registry link to an existing key;
// prints "linked" and the target's full name. Nonzero when it is refused.
int ProbeRegistryLink(int argc, wchar_t** argv);

// reg-snapshot NAME ROOT PATH [ROOT PATH...]: keeps the trees' lines under
// NAME (reg-dump's lines, each led by its root); prints "lines N".
int ProbeRegistrySnapshot(int argc, wchar_t** argv);

// reg-changes NAME ROOT PATH [ROOT PATH...]: "-LINE" for each line of the
// snapshot NAME gone from the trees, "+LINE" for each new one, then
// "changed N".
int ProbeRegistryChanges(int argc, wchar_t** argv);

// reg-lines TEXT... -- ROOT PATH [ROOT PATH...]: the trees' lines (led by
// their root) that hold one of the TEXTs, then "matched N".
int ProbeRegistryLines(int argc, wchar_t** argv);

// hold-file PATH SECONDS [--share-read-write|--share-all]: holds the file
// (or folder) open for reading without sharing (or sharing all but its
// deletion, or everything); prints "holding" once it is open.
int ProbeHoldFile(int argc, wchar_t** argv);

// rename FROM TO: renames an entry (MoveFileExW, no flags); prints "renamed",
// or "refused error=N" and returns 1.
int ProbeRename(int argc, wchar_t** argv);

// list FOLDER: the folder's entries, one name a line, in the order Windows
// lists them; nonzero when it cannot be listed to its end.
int ProbeList(int argc, wchar_t** argv);

// hold-mutex NAME SECONDS [--abandon]: owns the named mutex and prints
// "holding"; or, with --abandon, lets a thread own it and end, and prints
// "abandoned". Either way keeps a handle to it for SECONDS. Nonzero when the
// mutex cannot be had.
int ProbeHoldMutex(int argc, wchar_t** argv);

// window [--class NAME] [--wait SECONDS] [--command ID CODE] [--close]
// [--gone]: waits for the first visible top-level window of class NAME
// ("MyWindowClass" unless given) and prints a "window" line (class, style,
// screen rectangle, client size, close box centre, caption) and one "control"
// line per child (id, class, style, rectangle in the client area, screen
// centre, enabled, visible, check state, progress position, text). --command
// then sends it WM_COMMAND from control ID with notification CODE, and
// --close posts WM_CLOSE to it; --gone instead waits for no such window to be
// left. Nonzero when the window does not appear (or, with --gone, stays).
int ProbeWindow(int argc, wchar_t** argv);

// folder CSIDL: the special folder's current path.
int ProbeFolder(int argc, wchar_t** argv);

// station: prints "visible" or "hidden" for the probe's own window station
// and returns 1 or 0 (2 when its flags cannot be read).
int ProbeStation(int argc, wchar_t** argv);

// hidden-station SECONDS PROGRAM [ARGS...]: starts PROGRAM in the current
// folder on a new window station and desktop (CreateWindowStationW,
// CreateDesktopW, STARTUPINFOW.lpDesktop), prints "station=hidden" (or
// "visible") for that station, then "exit=N" when PROGRAM ends within SECONDS,
// else "timeout" after ending it (return 3).
int ProbeHiddenStation(int argc, wchar_t** argv);

// version-info PATH: "file-version=", "product-version=", "file-type=",
// "file-os=", "file-flags=", "translation=" (language and code page as eight
// hex digits) and one "Name=text" line per string found; nonzero when the
// file has no version resource.
int ProbeVersionInfo(int argc, wchar_t** argv);

// short-path PATH: the path's 8.3 form as Windows gives it
// (GetShortPathNameW); nonzero when Windows gives none.
int ProbeShortPath(int argc, wchar_t** argv);

// serve FOLDER: answers requests written into FOLDER, one after another,
// from this one process (serve.cpp says how); ends on "quit".
int ProbeServe(int argc, wchar_t** argv);

// Runs the sub-command argv[0] with its arguments; its exit code, 2 for an
// unknown one.
int RunProbeCommand(int argc, wchar_t** argv);
