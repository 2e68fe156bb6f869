#!/usr/bin/env bash
# The version information of quillfern-setup.exe as Explorer's Properties page
# and the elevation prompt read it (GetFileVersionInfoW, VerQueryValueW).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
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
