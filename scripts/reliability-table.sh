#!/usr/bin/env bash
# The reliability table: how the setup program held up in each family of
# hostile inputs (adversarial registries and file systems, fuzzers, memory
# checks). Each family leaves one line "family|cases run|outcome" in
# build/reliability/<family>.txt when it runs.
#
#   ./scripts/reliability-table.sh --write  what ./scripts/test.sh runs: builds
#       build/reliability/table.md from the families of this run, naming the
#       commit they ran on (build/reliability/commit)
#   ./scripts/reliability-table.sh          copies that table into docs/reliability.md,
#       between the two reliability markers (nothing else changes): a
#       deliberate step, to be committed
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

dir=build/reliability
table=$dir/table.md

write_table() {
    shopt -s nullglob
    local files=("$dir"/*.txt) file family cases outcome rows=0 commit
    commit=$(cat "$dir/commit" 2>/dev/null || echo "an unknown commit")
    if [ ${#files[@]} -eq 0 ]; then
        echo "reliability-table: no family has run (no $dir/*.txt)" >&2
        return 1
    fi
    {
        echo "Measured on commit $commit, $(date -u +%Y-%m-%d)."
        echo
        echo "| Family | Cases run | Outcome |"
        echo "|---|---|---|"
        for file in "${files[@]}"; do
            while IFS='|' read -r family cases outcome; do
                [ -n "$family" ] || continue
                echo "| $family | $cases | $outcome |"
                rows=$((rows + 1))
            done <"$file"
        done
    } >"$table.new"
    mv "$table.new" "$table"
    echo "reliability table: $rows families in $table"
}

copy_into_page() {
    local page=docs/reliability.md begin='<!-- reliability:begin -->' end='<!-- reliability:end -->'
    if ! grep -qxF "$begin" "$page" || ! grep -qxF "$end" "$page"; then
        echo "reliability-table: $page has no $begin ... $end section" >&2
        return 1
    fi
    if [ ! -s "$table" ]; then
        echo "reliability-table: no $table yet: run ./scripts/test.sh first" >&2
        return 1
    fi
    awk -v begin="$begin" -v end="$end" -v table="$table" '
        $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
        $0 == end { skip = 0 }
        !skip { print }
    ' "$page" >"$page.new"
    mv "$page.new" "$page"
    echo "reliability table of $table copied into $page"
}

case "${1:-}" in
    --write) write_table ;;
    '') copy_into_page ;;
    *) echo "usage: $0 [--write]" >&2; exit 2 ;;
esac
