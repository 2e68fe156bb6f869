#!/usr/bin/env bash
# xp_imports.sh ALLOW_LIST < "objdump -p" listing
# Prints the imports of the listing ("dll!function") that the allow-list of
# Windows XP SP3 exports lacks, one a line. Exit status: 0 every import is
# allowed, 1 some are not, 2 the listing holds no import at all (a listing
# that cannot be parsed must not pass as "nothing unknown"), 3 the allow-list
# is empty.
set -euo pipefail
allowed=$(grep -v '^#' "$1" | grep . | LC_ALL=C sort -u || true)
if [ -z "$allowed" ]; then
    echo "xp_imports: the allow-list $1 is empty" >&2
    exit 3
fi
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
    echo "xp_imports: no import found in the listing" >&2
    exit 2
fi
unknown=$(LC_ALL=C comm -23 <(echo "$imports") <(echo "$allowed"))
[ -z "$unknown" ] && exit 0
echo "$unknown"
exit 1
