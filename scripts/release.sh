#!/usr/bin/env bash
# Builds a release of quillfern-setup.exe from the last commit, signs it when
# given a code-signing certificate, and writes dist/quillfern-setup.exe and
# dist/SHA256SUMS. Given a payload folder, it also makes, from that payload
# and the font, the bundle dist/quillfern-<version>-setup.exe (one program
# that carries setup, the payload and the font and runs setup from a private
# folder), the Windows Installer package dist/quillfern-<version>.msi
# (scripts/package-msi.sh, with the released setup in it), both signed as
# setup is, and the winget manifests of the two in dist/winget; SHA256SUMS
# then covers all three programs. <version> is the four numbers of the
# version resource.
#
#   ./scripts/release.sh [--payload DIR [--font FILE]]
#
#   QF_SIGN_PKCS12         PKCS#12 file holding the certificate and its private key
#   QF_SIGN_PASSWORD_FILE  file holding the PKCS#12 password (required with QF_SIGN_PKCS12)
#   QF_SIGN_TIMESTAMP_URL  RFC 3161 time-stamp server (optional)
#   QF_SIGN_CAFILE         CA certificates the signature is verified against
#                          (default: the system's, /etc/ssl/certs/ca-certificates.crt)
#   QF_DISPLAY_VERSION     product version label (default: the build's default)
#   QF_RELEASE_URL         https:// address the bundle and the package will be
#                          downloaded from, as the winget manifests give it
#                          (default: https://downloads.quillfern.invalid/releases/<version>,
#                          which no name server resolves: set it before the
#                          manifests are published)
#
# Without QF_SIGN_PKCS12 the release is unsigned, and the script says so.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fail() {
    echo "release: $*" >&2
    exit 1
}

# The payload and the font as the caller named them, from the caller's folder.
payload=
font=
while [ $# -gt 0 ]; do
    case $1 in
        --payload) payload=$(realpath -m "${2:?--payload needs a folder}") && shift 2 ;;
        --font) font=$(realpath -m "${2:?--font needs a file}") && shift 2 ;;
        *) fail "unknown argument $1 (usage: release.sh [--payload DIR [--font FILE]])" ;;
    esac
done
[ -n "$payload" ] || [ -z "$font" ] || fail "--font is for the bundle, which needs --payload"
[ -z "$payload" ] || [ -d "$payload" ] || fail "no payload folder $payload"
[ -z "$font" ] || [ -f "$font" ] || fail "no font file $font"
[ -z "${QF_RELEASE_URL:-}" ] || [[ $QF_RELEASE_URL =~ ^https://[^[:space:]]+$ ]] ||
    fail "QF_RELEASE_URL must be an https:// address without blanks, not $QF_RELEASE_URL"
cd "$root"

# A release is exactly a commit: changed or new files would not be in it.
[ -z "$(git status --porcelain)" ] ||
    fail "the working tree has uncommitted changes or new files; commit or remove them first"
source scripts/lib/sign.sh
qf_sign_check || fail "cannot sign"

./scripts/install-deps.sh

# A fresh copy of the commit, built with the product's preset.
work=$root/build/release
rm -rf "$work"
mkdir -p "$work/source"
git archive --format=tar HEAD | tar -x -C "$work/source"
version_args=()
[ -z "${QF_DISPLAY_VERSION:-}" ] || version_args=(-DQF_DISPLAY_VERSION="$QF_DISPLAY_VERSION")
cmake -S "$work/source" --preset windows "${version_args[@]}" >/dev/null
cmake --build "$work/source/build/windows" --target quillfern-setup -j2 >/dev/null
built=$work/source/build/windows/quillfern-setup.exe
echo "built $(git rev-parse --short HEAD): $(stat -c %s "$built") bytes"

release=$work/quillfern-setup.exe
qf_sign_file "$built" "$release" "Quillfern Setup" "$work/verify.log" || fail "no signed release"

released=(quillfern-setup.exe)
if [ -n "$payload" ]; then
    # The signed setup goes into the cabinet, and the bundle is signed too.
    source scripts/lib/bundle.sh
    qf_bundle_cabinet "$release" "$payload" "$font" "$work/bundle.cab" || fail "no cabinet"
    cmake "$work/source/build/windows" -DQF_BUNDLE_CABINET="$work/bundle.cab" >/dev/null
    cmake --build "$work/source/build/windows" --target quillfern-bundle -j2 >/dev/null
    bundle=$(cd "$work/source/build/windows" && echo quillfern-*-setup.exe)
    qf_sign_file "$work/source/build/windows/$bundle" "$work/$bundle" "Quillfern Setup" \
        "$work/verify-bundle.log" || fail "no signed bundle"
    # What the bundle costs over the files it carries: the program that
    # unpacks them, its resources and its signature.
    carried=$(find "$release" "$payload" ${font:+"$font"} -type f -printf '%s\n' | awk '{s += $1} END {print s}')
    cabinet=$(stat -c %s "$work/bundle.cab")
    bundled=$(stat -c %s "$work/$bundle")
    echo "bundle: $bundled bytes: the files it carries $carried bytes, as a cabinet $cabinet bytes; the program around them $((bundled - cabinet)) bytes"
    header=$work/source/build/windows/generated/version_resource.h
    version=$(sed -n 's/^#define QF_VERSION_DOTTED "\(.*\)"$/\1/p' "$header")
    label=$(sed -n 's/^#define QF_VERSION_LABEL "\(.*\)"$/\1/p' "$header")
    [ -n "$version" ] && [ -n "$label" ] || fail "no version in $header"
    package=quillfern-$version.msi
    # The package stages the signed setup that the bundle carries.
    QF_MSI_SETUP=$release QF_MSI_WORK=$work/msi QF_MSI_OUT=$work \
        "$work/source/scripts/package-msi.sh" "$payload" ${font:+"$font"} >/dev/null || fail "no package"
    source scripts/lib/winget.sh
    url=${QF_RELEASE_URL:-https://downloads.quillfern.invalid/releases/$version}
    qf_winget_manifests "$work/winget" "$version" "$label" "${url%/}" "$work/$bundle" "$work/$package" ||
        fail "no winget manifests"
    released+=("$bundle" "$package")
fi

mkdir -p dist
for file in "${released[@]}"; do
    cp "$work/$file" "dist/$file"
    echo "dist/$file"
done
(cd dist && sha256sum "${released[@]}" >SHA256SUMS)
echo "dist/SHA256SUMS: $(cat dist/SHA256SUMS)"
if [ -n "$payload" ]; then
    rm -rf dist/winget
    cp -R "$work/winget" dist/winget
    echo "dist/winget: the manifests, downloading from ${url%/}"
    [ -n "${QF_RELEASE_URL:-}" ] ||
        echo "QF_RELEASE_URL is not set: the manifests name a placeholder address; set it before publishing them"
fi
