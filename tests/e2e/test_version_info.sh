#!/usr/bin/env bash
# The version information of quillfern-setup.exe as Explorer's Properties page
# and the elevation prompt read it (GetFileVersionInfoW, VerQueryValueW); and
# the program, once signed as ./scripts/release.sh signs a release (that
# script's own test checks the signature), installing.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$QF_SOURCE_DIR/tests/build/signing_lib.sh"
qf_e2e_start

label=$(sed -n 's/^QF_DISPLAY_VERSION:STRING=//p' "$QF_BUILD_DIR/CMakeCache.txt")
numbers=${label%% *}
if ! [[ $label =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+\ R[0-9]+$ ]]; then
    qf_fail "no product version label in the build's cache: [$label]"
fi

qf_case "version resource of the built program"
info=$(qf_probe version-info "$QF_SETUP_DIR\\quillfern-setup.exe")
expected="file-version=$numbers
product-version=$numbers
file-type=1
file-os=00040004
file-flags=00000000
translation=040904B0
ProductName=Quillfern
FileDescription=Quillfern Setup
FileVersion=$numbers
ProductVersion=$label
OriginalFilename=quillfern-setup.exe
InternalName=quillfern-setup"
qf_expect_eq "what Windows reads" "$expected" "$info"

qf_case "signed as a release is, the program installs"
certificate="$QF_BUILD_DIR/wine/signing-$QF_WINE_ARCH"
rm -rf "$certificate"
qf_throwaway_certificate "$certificate"
signed="$(qf_unix_path "$QF_SETUP_DIR")/quillfern-setup.exe"
osslsigncode sign -pkcs12 "$certificate/cert.p12" -readpass "$certificate/password" -h sha256 \
    -n "Quillfern Setup" -in "$QF_EXE" -out "$signed.signed" >/dev/null && mv -f "$signed.signed" "$signed"
qf_expect_contains "the program in place is signed" "Signature verification: ok" \
    "$(osslsigncode verify -in "$signed" -CAfile "$certificate/cert.pem" 2>&1)"
qf_run_setup --silent '--path=C:\Q'
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_eq "installed" "$(qf_files "$QF_SETUP_DIR\\Quillfern")" "$(qf_files 'C:\Q')"
rm -rf "$certificate"
qf_reset
