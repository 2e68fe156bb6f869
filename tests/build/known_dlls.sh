#!/usr/bin/env bash
# known_dlls.sh TABLE [DLL...] < "objdump -p" listing
# Prints the imports of the listing that Windows would look for in the
# program's own folder, one a line: an import from a DLL that the table does
# not give as known on every version it checks ("dll!function: dll.dll is not
# known on V..."), or one that its DLL forwards, on some version, to a DLL
# not known there ("dll!function: forwarded to target.dll on V..."). The DLLs
# named after the table count as known for this program (a library that is
# loaded into a process which has them already). Exit status: 0 nothing to
# object to, 1 some, 2 the listing holds no import at all, 3 the table names
# no version or no known DLL.
set -euo pipefail
table=$1
shift
imports=$("$(dirname "${BASH_SOURCE[0]}")/pe_imports.sh") || exit 2
awk -v table="$table" -v also="$*" '
    # The table first, whole: "versions", "known" and "forward" lines.
    BEGIN {
        while ((getline line < table) > 0) {
            n = split(line, f, " ")
            if (f[1] == "versions") for (i = 2; i <= n; i++) versions[++versionCount] = f[i]
            if (f[1] == "known") { knownCount++; for (i = 3; i <= n; i++) known[f[2], f[i]] = 1 }
            if (f[1] == "forward") { target[f[2]] = f[3]; for (i = 4; i <= n; i++) forwardedOn[f[2], f[i]] = 1 }
        }
        if (versionCount == 0 || knownCount == 0) {
            print "known_dlls: the table " table " names no version or no known DLL" > "/dev/stderr"
            failed = 3
            exit 3
        }
        n = split(also, extra, " ")
        for (i = 1; i <= n; i++) for (v = 1; v <= versionCount; v++) known[extra[i], versions[v]] = 1
    }
    {
        split($0, parts, "!")
        dll = parts[1]
        missing = ""
        for (v = 1; v <= versionCount; v++) if (!((dll, versions[v]) in known)) missing = missing " " versions[v]
        if (missing != "") { print $0 ": " dll " is not known on" missing; objections++; next }
        if (!($0 in target)) next
        missing = ""
        for (v = 1; v <= versionCount; v++)
            if ((($0, versions[v]) in forwardedOn) && !((target[$0], versions[v]) in known)) missing = missing " " versions[v]
        if (missing != "") { print $0 ": forwarded to " target[$0] " on" missing; objections++ }
    }
    END {
        if (failed) exit failed
        if (objections > 0) exit 1
    }
' <<<"$imports"
