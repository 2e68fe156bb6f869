#!/usr/bin/env bash
# The install benchmark: quillfern-setup.exe against the bundle that people
# download (the same setup and payload in one program, which unpacks them,
# runs setup and removes them), the bare Windows calls (bench/floor.cpp), an
# NSIS installer for the same job (bench/peer.nsi) and a plain copy on Linux,
# plus the time to the setup window's first paint against a bare window. Prints a table and writes it to bench/results/ (a quick
# run's, a look rather than a record, to build/bench-results/).
#
#   ./scripts/bench.sh           the ~300 MB payload, 10 runs per contender (about 5 minutes)
#   ./scripts/bench.sh --quick   the ~20 MB payload, 3 runs per contender
#   ./scripts/bench.sh --against REF
#                                an earlier build of the setup program as a further
#                                contender, in the same runs: REF is a commit (built
#                                here from its own sources) or the path of an
#                                executable; give it more than once for more
#   ./scripts/bench.sh --analyze where the time goes: the window's start-up split
#                                between Wine and the product, the product's steps
#                                against the floor's, the API calls of each program
#   further options go to bench/run.py (--runs N, --window-runs N, --warmup N)
#
# On a machine whose kernel runs no 32-bit programs the builds are made here
# and every contender runs in the emulated machine (scripts/lib/wine_vm.sh),
# all in the same run there, as the tests and the demo do; QF_WINE_VM=1 asks
# for that machine anywhere, QF_WINE_VM=0 refuses it. Its times are
# emulated: they compare with one another, and the table says where they were
# taken; its counts of system calls hold anywhere.
#
# Everything it makes stays under build/bench* (prefix, HOME, payload). It
# fails only when the set-up is broken, never on the figures.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
# Python keeps no compiled copies beside bench/'s scripts: the tree stays clean.
export PYTHONDONTWRITEBYTECODE=1

# A run that stops says where: a status alone names no cause. The Wine
# session, once started, ends with the run.
failed_command=""
wine_started=0
trap 'failed_command=$BASH_COMMAND' ERR
bench_end() {
    local status=$?
    [ "$wine_started" -eq 0 ] || qf_wine_stop
    [ "$status" -eq 0 ] || echo "bench: stopped, exit $status${failed_command:+, at: $failed_command}" >&2
}
trap bench_end EXIT

run_args=()
analyze=0
against=()
scale=full
while [ $# -gt 0 ]; do
    case "$1" in
        --quick) run_args+=(--quick --runs 3 --window-runs 5); scale=quick ;;
        --analyze) analyze=1 ;;
        --against)
            [ $# -ge 2 ] || { echo "bench: --against needs a commit or an executable" >&2; exit 2; }
            against+=("$2")
            shift
            ;;
        *) run_args+=("$1") ;;
    esac
    shift
done
product="$root/build/windows/quillfern-setup.exe"
tools="$root/build/bench-tools"
# The earlier builds to run against, one "LABEL=EXECUTABLE" a line, and the
# executables' sizes: made here, read by the half that runs the programs.
earlier_dir="$root/build/bench-against"
earlier_list="$earlier_dir/contenders.txt"
sizes_file="$root/build/bench-tools/sizes.json"
# The download as people get it: the bundle of the benchmark's own payload,
# one per scale, made the way a release makes its bundle (scripts/lib/bundle.sh,
# cmake/bundle.cmake) in a build folder of its own, so that the product's
# build/windows never carries a cabinet.
bundle_dir="$root/build/bench-bundle/$scale"

# earlier_build REF: prints "LABEL=PATH" of the setup program REF names: an
# executable, or a commit built from its own sources under build/bench-against.
earlier_build() {
    local ref=$1 commit source
    if [ -f "$ref" ]; then
        printf '%s=%s\n' "$(basename "$ref")" "$(cd "$(dirname "$ref")" && pwd)/$(basename "$ref")"
        return
    fi
    commit=$(git rev-parse --short "$ref^{commit}" 2>/dev/null) \
        || { echo "bench: $ref is neither an executable nor a commit" >&2; return 1; }
    source="$earlier_dir/$commit"
    if [ ! -f "$source/build/windows/quillfern-setup.exe" ]; then
        echo "=== building the setup program of $commit ($ref)" >&2
        rm -rf "$source"
        mkdir -p "$source"
        git archive "$commit" | tar -x -C "$source"
        (cd "$source" && cmake --preset windows >/dev/null && cmake --build --preset windows) >&2
    fi
    printf '%s=%s\n' "$commit" "$source/build/windows/quillfern-setup.exe"
}

# make_bundle: builds the bundle carrying build/windows' setup and the
# benchmark's payload at this run's scale (no font: setup run directly has
# none beside it either, and the job must be the same); prints its path.
make_bundle() {
    local payload=$bundle_dir/payload/Quillfern cabinet=$bundle_dir/bundle.cab
    python3 bench/payload.py "$payload" --scale "$scale" >/dev/null
    source scripts/lib/bundle.sh
    # The cabinet is made again only when setup or the payload changed.
    if [ ! -f "$cabinet" ] || [ "$product" -nt "$cabinet" ] || [ "$payload.stamp.json" -nt "$cabinet" ]; then
        qf_bundle_cabinet "$product" "$payload" "" "$cabinet" >&2
    fi
    cmake -S "$root" -B "$bundle_dir/build" --preset windows -DQF_BUNDLE_CABINET="$cabinet" >/dev/null
    cmake --build "$bundle_dir/build" --target quillfern-bundle -j2 >&2
    local built=("$bundle_dir"/build/quillfern-*-setup.exe)
    if [ ${#built[@]} -ne 1 ] || [ ! -f "${built[0]}" ]; then
        echo "bench: no single bundle in $bundle_dir/build" >&2
        return 1
    fi
    printf '%s\n' "${built[0]}"
}

if [ "${QF_BENCH_GUEST:-}" != 1 ]; then
    # The NSIS peer and the system-call counts.
    ./scripts/install-deps.sh nsis strace
    source scripts/lib/machine.sh
    qf_choose_wine_machine "the benchmark"

    echo "=== building"
    cmake --preset windows >/dev/null
    cmake --build --preset windows
    # The benchmark's programs and the NSIS peer, with the product's version label.
    cmake -S bench -B "$tools" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
        -DQF_BENCH_PRODUCT_BUILD="$root/build/windows" >/dev/null
    cmake --build "$tools" -j2
    mkdir -p "$earlier_dir"
    : >"$earlier_list"
    for ref in "${against[@]}"; do
        earlier_build "$ref" >>"$earlier_list"
    done
    # The traced runs of --analyze have no bundle among them.
    bundle_size=0
    if [ "$analyze" -eq 0 ]; then
        echo "=== building the bundle of the $scale payload"
        bundle=$(make_bundle)
        cp "$bundle" "$tools/"
        basename "$bundle" >"$tools/bundle-name.txt"
        bundle_size=$(stat -c %s "$bundle")
    fi
    stub=/usr/share/nsis/Stubs/zlib-x86-unicode
    {
        printf '{"product": %d, "floor": %d, "nsis": %d, "bundle": %d, "nsis-stub": %d, "product-window": %d, "fair-window": %d, "bare-window": %d' \
            "$(stat -c %s "$product")" "$(stat -c %s "$tools/floor.exe")" \
            "$(stat -c %s "$tools/peer-setup.exe")" "$bundle_size" "$(stat -c %s "$stub")" \
            "$(stat -c %s "$product")" "$(stat -c %s "$tools/bare-window-controls.exe")" \
            "$(stat -c %s "$tools/bare-window.exe")"
        index=0
        while IFS='=' read -r _ path; do
            index=$((index + 1))
            printf ', "earlier-%d": %d' "$index" "$(stat -c %s "$path")"
        done <"$earlier_list"
        echo '}'
    } >"$sizes_file"

    if [ "$QF_WINE_IN_VM" -eq 1 ]; then
        source scripts/lib/wine_vm.sh
        echo "=== the benchmark in an emulated Debian machine"
        qf_vm_image
        # The same script there, on the same tree, with its builds done; the
        # prefix and the payload on the machine's own disk, not the shared
        # folder, so that the runs time the machine and not the share.
        host_cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
        guest_args=("${run_args[@]}")
        [ "$analyze" -eq 0 ] || guest_args+=(--analyze)
        QF_BENCH_GUEST=1 QF_VM_LOCAL=build/bench \
            QF_BENCH_WHERE="the emulated machine (QEMU, ${QF_VM_SMP:-2} virtual CPUs, software emulation, on ${host_cpu:-an unknown CPU})" \
            qf_vm_run "$root" 10800 "$(printf '%q ' ./scripts/bench.sh "${guest_args[@]}")"
        exit
    fi
else
    # The half that runs the programs, in the emulated machine: the host built
    # everything; this machine has no network to install anything from.
    source scripts/lib/machine.sh
fi
qf_require_wine_machine

source scripts/lib/wine.sh
qf_wine_env "$root/build/bench"
qf_wine_unlimited
wine_started=1
qf_xvfb_start
echo "=== preparing the benchmark's Wine prefix in build/bench/prefix"
qf_prefix_boot
qf_set_windows_version win10
# Windows keeps a per-user list of registered applications; the setup program
# joins it only where it exists, so the prefix gets one as Windows has.
wine reg add 'HKCU\Software\RegisteredApplications' /f >/dev/null 2>&1
# One wineserver for the whole benchmark, so that no run pays for starting it.
wineserver -w
wineserver -p

setup=$(qf_unix_path 'C:\bench')
mkdir -p "$setup"
cp "$product" "$tools/floor.exe" "$tools/peer-setup.exe" "$tools/bare-window.exe" \
    "$tools/bare-window-dlls.exe" "$tools/bare-window-controls.exe" "$tools/phases.exe" \
    "$tools/paint-watch.exe" "$tools/qf-probe.exe" "$setup/"
# Each earlier build beside it under a name of its own; the payload is found
# in the current folder, whatever the program's name.
earlier_args=()
while IFS='=' read -r label path; do
    [ -n "$label" ] || continue
    cp "$path" "$setup/quillfern-setup-$label.exe"
    earlier_args+=(--against "$label=quillfern-setup-$label.exe")
done <"$earlier_list"
# Every run replaces a full install: make the first one.
target=$(qf_unix_path 'C:\Target')
rm -rf "$target"

if [ "$analyze" -eq 1 ]; then
    # The traced runs only need the files, not their bulk.
    python3 bench/payload.py "$setup/Quillfern" --scale quick >/dev/null
    python3 bench/analyze.py --executables "quillfern-setup.exe=$product" \
        "floor.exe=$tools/floor.exe" "NSIS peer-setup.exe=$tools/peer-setup.exe" \
        "bare-window.exe=$tools/bare-window.exe"
    exit
fi

bundle_name=$(cat "$tools/bundle-name.txt")
cp "$tools/$bundle_name" "$setup/"
QF_BENCH_WINE_USER=$(id -un) python3 bench/run.py --sizes "$(cat "$sizes_file")" \
    --where "${QF_BENCH_WHERE:-}" --bundle "$bundle_name" "${earlier_args[@]}" "${run_args[@]}"
