#!/usr/bin/env bash
# Builds a release of quillfern-setup.exe from the last commit, signs it when
# given a code-signing certificate, and writes dist/quillfern-setup.exe and
# dist/SHA256SUMS.
#
#   QF_SIGN_PKCS12         PKCS#12 file holding the certificate and its private key
#   QF_SIGN_PASSWORD_FILE  file holding the PKCS#12 password (required with QF_SIGN_PKCS12)
#   QF_SIGN_TIMESTAMP_URL  RFC 3161 time-stamp server (optional)
#   QF_SIGN_CAFILE         CA certificates the signature is verified against
#                          (default: the system's, /etc/ssl/certs/ca-certificates.crt)
#   QF_DISPLAY_VERSION     product version label (default: the build's default)
#
# Without QF_SIGN_PKCS12 the release is unsigned, and the script says so.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

fail() {
    echo "release: $*" >&2
    exit 1
}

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

mkdir -p dist
cp "$release" dist/quillfern-setup.exe
(cd dist && sha256sum quillfern-setup.exe >SHA256SUMS)
echo "dist/quillfern-setup.exe"
echo "dist/SHA256SUMS: $(cat dist/SHA256SUMS)"
