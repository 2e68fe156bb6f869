#!/usr/bin/env bash
# Builds the README's reliability table from the lines that the test families
# leave in build/reliability/*.txt ("family|cases run|outcome", one family a
# line; a file is rewritten each time its family runs), with the date of each
# file's last run, and puts it between the README's reliability markers.
# Nothing outside the markers changes.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

readme=README.md
begin='<!-- reliability:begin -->'
end='<!-- reliability:end -->'
if ! grep -qxF "$begin" "$readme" || ! grep -qxF "$end" "$readme"; then
    echo "reliability-table: $readme has no $begin ... $end section" >&2
    exit 1
fi

rows=0
table=$(mktemp)
trap 'rm -f "$table"' EXIT
{
    shopt -s nullglob
    files=(build/reliability/*.txt)
    if [ ${#files[@]} -eq 0 ]; then
        echo "No family has run yet."
    else
        echo "| Family | Cases run | Outcome | Run on |"
        echo "|---|---|---|---|"
        for file in "${files[@]}"; do
            run_on=$(date -r "$file" +%Y-%m-%d)
            while IFS='|' read -r family cases outcome; do
                [ -n "$family" ] || continue
                echo "| $family | $cases | $outcome | $run_on |"
                rows=$((rows + 1))
            done <"$file"
        done
    fi
} >"$table"

awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }
' "$readme" >"$readme.new"
mv "$readme.new" "$readme"
echo "reliability table: $rows families in $readme"
