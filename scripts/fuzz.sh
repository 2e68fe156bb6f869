#!/usr/bin/env bash
# Fuzzes the command-line examination, the existing-installation lookup and
# the removal of earlier registrations (libFuzzer, ASan + UBSan, natively
# against the registry model and the recording fakes).
#
#   ./scripts/fuzz.sh [seconds]  each fuzzer for that long (default 600) from a
#                                clock seed, growing the corpus kept in
#                                build/fuzz/corpus/
#   ./scripts/fuzz.sh --gate     what ./scripts/test.sh runs: the same result on
#                                every run. Each fuzzer replays its seeds and
#                                every earlier finding, then runs a fixed number
#                                of inputs from a fixed seed.
#
# Seeds: tests/fuzz/corpus/<fuzzer>/ (read only). An input that breaks an
# invariant, crashes or hangs fails the run and is kept as
# tests/fuzz/findings/<fuzzer>/<name>, which every later gate replays: commit
# it with the fix. Replay one by hand with build/fuzz/tests/fuzz/fuzz_<fuzzer> <file>.
# Each fuzzer writes its reliability line to build/reliability/, and its
# verdict ("fuzzer|passed" or "fuzzer|failed") to build/fuzz/verdicts.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

gate=0
if [ "${1:-}" = "--gate" ]; then
    gate=1
    shift
fi
seconds=${1:-600}
case "$seconds" in
    '' | *[!0-9]*) echo "usage: $0 [--gate | seconds]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

build=build/fuzz
source scripts/lib/reliability.sh
mkdir -p "$build/artifacts" "$build/logs"
: >"$build/verdicts"

# fuzzer|reliability family|file of its line|inputs of the gate's fixed-seed run
# (a few seconds each on a 2-core machine)
fuzzers=(
    "command_line|fuzz: command line|fuzz-command-line|60000"
    "installation_lookup|fuzz: installation lookup|fuzz-installation-lookup|8000"
    "earlier_registrations|fuzz: removal of earlier registrations|fuzz-earlier-registrations|3000"
)

# The gate also fixes the address layout: the fuzzers learn from the values
# the code compares, pointers among them, so with addresses that change from
# run to run the same seed would take another path.
fixed_layout=()
[ $gate -eq 1 ] && fixed_layout=(setarch "$(uname -m)" -R)

status=0
for entry in "${fuzzers[@]}"; do
    IFS='|' read -r name family file gate_runs <<<"$entry"
    seeds=tests/fuzz/corpus/$name
    findings=tests/fuzz/findings/$name
    inputs=("$seeds")
    [ -d "$findings" ] && inputs+=("$findings")
    options=(-timeout=30 -rss_limit_mb=2048 -print_final_stats=1
             -artifact_prefix="$build/artifacts/$name-")
    [ -f "tests/fuzz/$name.dict" ] && options+=(-dict="tests/fuzz/$name.dict")
    if [ $gate -eq 1 ]; then
        # New inputs go to an emptied folder of the build, so every gate
        # starts from the same inputs; with a fixed seed, a fixed number of
        # runs, no timed re-reading of that folder and the fixed address
        # layout, libFuzzer takes the same path each time.
        corpus=$build/gate/$name
        rm -rf "$corpus"
        options+=(-seed=1 -runs="$gate_runs" -reload=0)
        what="replay of $(find "${inputs[@]}" -type f | wc -l) seeds and findings, then $gate_runs inputs from seed 1"
    else
        corpus=$build/corpus/$name
        options+=(-max_total_time="$seconds")
        what="${seconds}s from a clock seed"
    fi
    mkdir -p "$corpus"
    log=$build/logs/$name.log
    echo "--- fuzz_$name: $what"
    rm -f "$build/artifacts/$name-"*
    # New inputs go to the first folder only; the seeds stay untouched.
    if "${fixed_layout[@]}" "$build/tests/fuzz/fuzz_$name" "${options[@]}" "$corpus" "${inputs[@]}" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        # The seeds must have been read and run: a gate that ran nothing passes nothing.
        read_inputs=$(awk '/^INFO: *[0-9]+ files found in / { sum += $2 } END { print sum + 0 }' "$log")
        expected_inputs=$(find "${inputs[@]}" -type f | wc -l)
        if [ "${read_inputs:-0}" -lt "$expected_inputs" ] || [ "${runs:-0}" -lt "$expected_inputs" ]; then
            status=1
            echo "    FAILED: read ${read_inputs:-0} of $expected_inputs inputs, ran ${runs:-0} (see $log)" >&2
            qf_reliability_line "$file" "$family" "${runs:-0}" "FAILED: inputs not run, see $log"
            echo "fuzz_$name|failed" >>"$build/verdicts"
            continue
        fi
        echo "    ${runs} executions (${read_inputs} seeds and findings), no finding"
        qf_reliability_line "$file" "$family" "$runs" "no crash, no leak, invariants held"
        echo "fuzz_$name|passed" >>"$build/verdicts"
    else
        status=1
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
        qf_reliability_line "$file" "$family" "${runs:-0}" "FAILED: see $log"
        echo "fuzz_$name|failed" >>"$build/verdicts"
        echo "    FINDING: the last lines of $log:" >&2
        grep -E 'invariant broken|^    [^#]|ERROR:|SUMMARY|runtime error|Test unit written' "$log" |
            head -n 20 >&2 || true
        # Kept where every later gate replays it.
        mkdir -p "$findings"
        for artifact in "$build/artifacts/$name-"*; do
            [ -f "$artifact" ] || continue
            cp "$artifact" "$findings/${artifact##*/$name-}"
            echo "    kept as $findings/${artifact##*/$name-}: commit it with the fix" >&2
        done
    fi
done
exit $status
