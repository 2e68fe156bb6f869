# The reliability table's input: each family of hostile inputs leaves one line
# "family|cases run|outcome" in build/reliability/FILE.txt, from which
# scripts/reliability-table.sh builds the table. Source it, then call
# qf_reliability_line.

qf_reliability_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/reliability"

# qf_reliability_line FILE FAMILY CASES OUTCOME: writes (replaces) the line of
# one family.
qf_reliability_line() {
    mkdir -p "$qf_reliability_dir"
    printf '%s|%s|%s\n' "$2" "$3" "$4" >"$qf_reliability_dir/$1.txt"
}
