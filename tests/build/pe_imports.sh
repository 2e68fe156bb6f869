#!/usr/bin/env bash
# pe_imports.sh < "objdump -p" listing
# Prints the listing's imports as "dll!function" (the DLL's name in lower
# case), sorted, one a line. Exit status 2 when there is none: a listing that
# cannot be parsed must never pass a check as "nothing to object to".
set -euo pipefail
# Import lines are "<blanks or tabs>vma<blanks or tabs>hint<blanks or tabs>name"
# below a "DLL Name:" line; binutils separates the fields with tabs or blanks
# depending on its version, so any run of either counts. An empty line ends a
# DLL's list (the import directory's own rows, which look alike, follow one),
# and so does a line that starts in the first column.
imports=$(awk '
    /^[^ \t]/ || /^[ \t]*$/ { dll = "" }
    /^[ \t]+DLL Name:/ { dll = tolower($NF); next }
    dll != "" && /^[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[^ \t]/ { print dll "!" $3 }
' | LC_ALL=C sort -u)
if [ -z "$imports" ]; then
    echo "pe_imports: no import found in the listing" >&2
    exit 2
fi
echo "$imports"
