#!/usr/bin/env bash
# Fuzzes the command-line examination, the existing-installation lookup and
# the removal of earlier registrations (libFuzzer, ASan + UBSan, natively
# against the registry model and the recording fakes).
#
#   ./scripts/fuzz.sh [seconds]          each fuzzer for that long (default 600),
#                                        growing the corpus kept in build/fuzz/corpus/
#   ./scripts/fuzz.sh --quick [seconds]  what ./scripts/test.sh runs: each fuzzer
#                                        from the checked-in seeds only (default 20 s)
#
# Seeds: tests/fuzz/corpus/<fuzzer>/ (read only). An input that breaks an
# invariant, crashes or hangs is written to build/fuzz/artifacts/ and fails
# the run; replay it with build/fuzz/tests/fuzz/fuzz_<fuzzer> <file>.
# Each fuzzer writes its reliability line to build/reliability/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

quick=0
if [ "${1:-}" = "--quick" ]; then
    quick=1
    shift
fi
seconds=${1:-$([ $quick -eq 1 ] && echo 20 || echo 600)}
case "$seconds" in
    '' | *[!0-9]*) echo "usage: $0 [--quick] [seconds]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

build=build/fuzz
mkdir -p "$build/artifacts" "$build/logs" build/reliability

# fuzzer|reliability family|file of its line
fuzzers=(
    "command_line|fuzz: command line|fuzz-command-line"
    "installation_lookup|fuzz: installation lookup|fuzz-installation-lookup"
    "earlier_registrations|fuzz: removal of earlier registrations|fuzz-earlier-registrations"
)

status=0
for entry in "${fuzzers[@]}"; do
    IFS='|' read -r name family file <<<"$entry"
    if [ $quick -eq 1 ]; then
        corpus=$build/quick/$name
        rm -rf "$corpus"
    else
        corpus=$build/corpus/$name
    fi
    mkdir -p "$corpus"
    options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="$build/artifacts/$name-")
    # The quick run is bounded by executions as well as by time.
    [ $quick -eq 1 ] && options+=(-runs=2000000)
    [ -f "tests/fuzz/$name.dict" ] && options+=(-dict="tests/fuzz/$name.dict")
    log=$build/logs/$name.log
    echo "--- fuzz_$name: ${seconds}s"
    # New inputs go to the first folder only; the seeds stay untouched.
    if "$build/tests/fuzz/fuzz_$name" "${options[@]}" "$corpus" "tests/fuzz/corpus/$name" \
        >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        echo "    ${runs:-?} executions, no finding (corpus: $(find "$corpus" -type f | wc -l) inputs)"
        echo "$family|${runs:-0}|no crash, no leak, invariants held" >"build/reliability/$file.txt"
    else
        status=1
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        echo "$family|${runs:-0}|FAILED: see $log" >"build/reliability/$file.txt"
        echo "    FINDING: the last lines of $log:" >&2
        grep -E 'invariant broken|^    [^#]|ERROR:|SUMMARY|runtime error|Test unit written' "$log" |
            head -n 20 >&2 || true
    fi
done
exit $status
