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
imports=$("$(dirname "${BASH_SOURCE[0]}")/pe_imports.sh") || exit 2
unknown=$(LC_ALL=C comm -23 <(echo "$imports") <(echo "$allowed"))
[ -z "$unknown" ] && exit 0
echo "$unknown"
exit 1
