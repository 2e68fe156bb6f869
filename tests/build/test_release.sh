#!/usr/bin/env bash
# ./scripts/release.sh on a copy of these sources committed to a repository of
# its own: signed with a throwaway self-signed certificate, verified, and the
# same bytes as the reproducible build once the signature is removed; unsigned
# when no certificate is given; with a payload, also the signed bundle and
# Windows Installer package and their winget manifests; refused without the
# certificate's password, with a release address that is not https, and on a
# dirty tree. (That a program signed so installs is checked under
# Wine, by the end-to-end test of the version information.)
set -uo pipefail
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"
source "$QF_SOURCE_DIR/tests/build/signing_lib.sh"
trap 'qf_cases_finish $?' EXIT

work=$QF_BUILD_DIR/release-test
rm -rf "$work"
mkdir -p "$work/home" "$work/repo"
label=$(sed -n 's/^QF_DISPLAY_VERSION:STRING=//p' "$QF_BUILD_DIR/CMakeCache.txt")

# The sources as they are now (committed or not), as one commit.
(cd "$QF_SOURCE_DIR" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$work/repo")
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
git_repo() { HOME=$work/home git -C "$work/repo" -c user.name=release-test -c user.email=release-test@invalid "$@"; }
git_repo init -q && git_repo add -A && git_repo commit -qm "release under test"

# release ENV...: runs the copy's release script, with the arguments in
# RELEASE_ARGS; its output in RELEASE, its exit code in RELEASE_EXIT.
RELEASE_ARGS=()
release() {
    RELEASE_EXIT=0
    RELEASE=$(cd "$work/repo" && env HOME="$work/home" QF_DISPLAY_VERSION="$label" "$@" ./scripts/release.sh \
        "${RELEASE_ARGS[@]}" 2>&1) || RELEASE_EXIT=$?
}
dist=$work/repo/dist

qf_case "signed release"
qf_throwaway_certificate "$work/cert"
release QF_SIGN_PKCS12="$work/cert/cert.p12" QF_SIGN_PASSWORD_FILE="$work/cert/password" \
    QF_SIGN_CAFILE="$work/cert/cert.pem"
qf_expect_eq "release exit code" 0 "$RELEASE_EXIT"
qf_expect_contains "release says" "signed (SHA-256) and verified" "$RELEASE"
verified=$(osslsigncode verify -in "$dist/quillfern-setup.exe" -CAfile "$work/cert/cert.pem" 2>&1)
qf_expect_eq "osslsigncode verify" 0 "$?"
qf_expect_contains "signer" "CN=Quillfern Release Test" "$verified"
qf_expect_contains "digest" "SHA256" "$verified"
qf_expect_eq "checksums" "quillfern-setup.exe: OK" "$(cd "$dist" && sha256sum -c SHA256SUMS 2>&1)"
osslsigncode remove-signature -in "$dist/quillfern-setup.exe" -out "$work/unsigned.exe" >/dev/null 2>&1
qf_expect_eq "without its signature, the reproducible bytes" "same" "$(cmp -s "$work/unsigned.exe" "$QF_EXE" && echo same)"
qf_expect_eq "the signature was there to remove" "different" "$(cmp -s "$dist/quillfern-setup.exe" "$QF_EXE" || echo different)"

qf_case "no password file"
release QF_SIGN_PKCS12="$work/cert/cert.p12"
qf_expect_eq "release exit code" 1 "$RELEASE_EXIT"
qf_expect_contains "release says" "QF_SIGN_PASSWORD_FILE must name" "$RELEASE"

qf_case "unsigned release without a certificate"
release
qf_expect_eq "release exit code" 0 "$RELEASE_EXIT"
qf_expect_contains "release says" "this release is NOT signed" "$RELEASE"
qf_expect_eq "the reproducible bytes" "same" "$(cmp -s "$dist/quillfern-setup.exe" "$QF_EXE" && echo same)"
qf_expect_eq "checksums" "quillfern-setup.exe: OK" "$(cd "$dist" && sha256sum -c SHA256SUMS 2>&1)"

qf_case "a signed bundle, package and winget manifests from a payload folder and a font"
source "$QF_SOURCE_DIR/scripts/lib/payload.sh"
qf_write_payload "$work/sample" "$QF_EXE"
RELEASE_ARGS=(--payload "$work/sample/Quillfern" --font "$work/sample/NotoEmoji.ttf")
url=https://downloads.example.test/quillfern
release QF_SIGN_PKCS12="$work/cert/cert.p12" QF_SIGN_PASSWORD_FILE="$work/cert/password" \
    QF_SIGN_CAFILE="$work/cert/cert.pem" QF_RELEASE_URL="$url/"
RELEASE_ARGS=()
bundle=quillfern-${label%% *}-setup.exe
package=quillfern-${label%% *}.msi
qf_expect_eq "release exit code" 0 "$RELEASE_EXIT"
qf_expect_contains "release says" "dist/$bundle" "$RELEASE"
qf_expect_contains "release says" "dist/$package" "$RELEASE"
qf_expect_eq "checksums" $'quillfern-setup.exe: OK\n'"$bundle: OK"$'\n'"$package: OK" \
    "$(cd "$dist" && sha256sum -c SHA256SUMS 2>&1)"
for file in "$bundle" "$package"; do
    qf_expect_contains "$file signed" "Signature verification: ok" \
        "$(osslsigncode verify -in "$dist/$file" -CAfile "$work/cert/cert.pem" 2>&1)"
done
msiextract -C "$work/package" "$dist/$package" >/dev/null 2>&1
qf_expect_eq "the released setup in the package" "same" \
    "$(cmp -s "$(find "$work/package" -name quillfern-setup.exe)" "$dist/quillfern-setup.exe" && echo same)"
qf_expect_eq "the manifests pass the check" "exit 0" \
    "$(python3 "$QF_SOURCE_DIR/tests/build/check_winget_manifests.py" "$dist/winget" 2>&1; echo "exit $?")"
# installer_field INDEX KEY: a field of the manifest's installer INDEX.
installer_field() {
    python3 "$QF_SOURCE_DIR/tests/build/yaml_field.py" "$dist/winget/Quillfern.Quillfern.installer.yaml" \
        Installers "$1" "$2" || echo "no such field"
}
# Each row: the installer's index in the manifest, and its file.
while read -r index file; do
    qf_expect_eq "$file's hash in the manifest" \
        "$(sha256sum "$dist/$file" | cut -d' ' -f1 | tr a-f A-F || echo "no $file")" \
        "$(installer_field "$index" InstallerSha256)"
    qf_expect_eq "$file's address in the manifest" "$url/$file" "$(installer_field "$index" InstallerUrl)"
done <<EOF
0 $bundle
1 $package
EOF
mkdir -p "$work/unpacked"
python3 "$QF_SOURCE_DIR/tests/build/pe_resources.py" "$dist/$bundle" --dump 10 1 >"$work/carried.cab"
cabextract -q -d "$work/unpacked" "$work/carried.cab" >/dev/null 2>&1
qf_expect_eq "the released setup in the bundle" "same" \
    "$(cmp -s "$work/unpacked/quillfern-setup.exe" "$dist/quillfern-setup.exe" && echo same)"
qf_expect_eq "the font in the bundle" "same" \
    "$(cmp -s "$work/unpacked/NotoEmoji.ttf" "$work/sample/NotoEmoji.ttf" && echo same)"
carried=$(find "$work/unpacked" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
bundled=$(stat -c %s "$dist/$bundle")
cabinet=$(stat -c %s "$work/carried.cab")
qf_expect_contains "size report" "bundle: $bundled bytes: the files it carries $carried bytes, as a cabinet $cabinet bytes; the program around them $((bundled - cabinet)) bytes" "$RELEASE"

qf_case "a release address that is not https is refused"
RELEASE_ARGS=(--payload "$work/sample/Quillfern")
release QF_RELEASE_URL=http://downloads.example.test/quillfern
RELEASE_ARGS=()
qf_expect_eq "release exit code" 1 "$RELEASE_EXIT"
qf_expect_contains "release says" "QF_RELEASE_URL must be an https:// address" "$RELEASE"

qf_case "a font without a payload is refused"
RELEASE_ARGS=(--font "$work/sample/NotoEmoji.ttf")
release
RELEASE_ARGS=()
qf_expect_eq "release exit code" 1 "$RELEASE_EXIT"
qf_expect_contains "release says" "needs --payload" "$RELEASE"

qf_case "a tree with uncommitted changes is refused"
printf 'change\n' >>"$work/repo/README.md"
rm -rf "$dist"
release
qf_expect_eq "release exit code" 1 "$RELEASE_EXIT"
qf_expect_contains "release says" "uncommitted changes" "$RELEASE"
qf_expect_eq "no release written" "absent" "$([ -e "$dist/quillfern-setup.exe" ] || echo absent)"

[ "$QF_FAILED" -ne 0 ] || rm -rf "$work"
