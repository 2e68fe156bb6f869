#!/usr/bin/env bash
# The install benchmark: quillfern-setup.exe against the bare Windows calls
# (bench/floor.cpp), an NSIS installer for the same job (bench/peer.nsi) and a
# plain copy on Linux, plus the time to the setup window's first paint against
# a bare window. Prints a table and writes it to bench/results/.
#
#   ./scripts/bench.sh           the ~300 MB payload, 10 runs per contender (about 5 minutes)
#   ./scripts/bench.sh --quick   the ~20 MB payload, 3 runs per contender
#   ./scripts/bench.sh --analyze where the time goes: the window's start-up split
#                                between Wine and the product, the product's steps
#                                against the floor's, the API calls of each program
#   further options go to bench/run.py (--runs N, --window-runs N, --warmup N)
#
# Everything it makes stays under build/bench* (prefix, HOME, payload). It
# fails only when the set-up is broken, never on the figures.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

run_args=()
analyze=0
for arg in "$@"; do
    case "$arg" in
        --quick) run_args+=(--quick --runs 3 --window-runs 5) ;;
        --analyze) analyze=1 ;;
        *) run_args+=("$arg") ;;
    esac
done

# The NSIS peer and the system-call counts.
./scripts/install-deps.sh nsis strace
source scripts/lib/machine.sh
qf_require_wine_machine

echo "=== building"
cmake --preset windows >/dev/null
cmake --build --preset windows
product="$root/build/windows/quillfern-setup.exe"
# The benchmark's programs and the NSIS peer, with the product's version label.
tools="$root/build/bench-tools"
cmake -S bench -B "$tools" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DQF_BENCH_PRODUCT_BUILD="$root/build/windows" >/dev/null
cmake --build "$tools" -j2

source scripts/lib/wine.sh
qf_wine_env "$root/build/bench"
qf_wine_unlimited
qf_xvfb_start
trap qf_wine_stop EXIT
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

stub=/usr/share/nsis/Stubs/zlib-x86-unicode
sizes=$(printf '{"product": %d, "floor": %d, "nsis": %d, "nsis-stub": %d, "product-window": %d, "fair-window": %d, "bare-window": %d}' \
    "$(stat -c %s "$product")" "$(stat -c %s "$tools/floor.exe")" \
    "$(stat -c %s "$tools/peer-setup.exe")" "$(stat -c %s "$stub")" \
    "$(stat -c %s "$product")" "$(stat -c %s "$tools/bare-window-controls.exe")" \
    "$(stat -c %s "$tools/bare-window.exe")")

QF_BENCH_WINE_USER=$(id -un) python3 bench/run.py --sizes "$sizes" "${run_args[@]}"
