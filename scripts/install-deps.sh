#!/usr/bin/env bash
# Installs what the build, the demo and the tests need from Debian's packages,
# and the further packages named as arguments (the benchmark's, for one).
# Uses sudo only when not run as root. Does nothing when all is present.
#
#   ./scripts/install-deps.sh [PACKAGE...]
#   ./scripts/install-deps.sh --list   prints the packages, one a line
#   ./scripts/install-deps.sh --list-runtime
#                                      only those that run what is built (the
#                                      emulated machine's: it builds nothing)
set -euo pipefail

# gcab: the bundle's cabinet (scripts/lib/bundle.sh); cabextract: its checks.
# python3-yaml: the check of the winget manifests (tests/build);
# python3-jsonschema: the same check, against winget's manifest schemas.
# bash-builtins: the shell's own rm, mkdir and unlink for the Wine tests'
# scripts (tests/e2e/lib.sh), which would otherwise start thousands of them.
# fonts-wine: the Marlett font, with which Wine draws a window's caption
# buttons (without it the close button shows as the letter "r").
# Only the build and the host's own checks need the compilers, Valgrind,
# clang-format and the manifest check's modules: the emulated machine that
# runs the Wine tests, the demo and the benchmark gets the runtime ones alone
# (CTest comes with cmake), some 900 MB less to unpack into its image.
runtime=(cmake python3 wine wine32:i386 wine64 fonts-wine xvfb xdotool x11-utils imagemagick
         osslsigncode openssl git gcab cabextract bash-builtins)
build=(make g++ clang libclang-rt-14-dev googletest g++-mingw-w64-i686-posix binutils-mingw-w64-i686
       valgrind clang-format python3-yaml python3-jsonschema)
packages=("${runtime[@]}" "${build[@]}")
case "${1:-}" in
    --list)
        printf '%s\n' "${packages[@]}"
        exit 0
        ;;
    --list-runtime)
        printf '%s\n' "${runtime[@]}"
        exit 0
        ;;
esac
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
# Another installation may hold the package database for a while.
apt=(apt-get -o DPkg::Lock::Timeout=900)
"${sudo_cmd[@]}" "${apt[@]}" update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
