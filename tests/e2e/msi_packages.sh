#!/usr/bin/env bash
# Makes the Windows Installer packages that test_msi_package.sh installs, on
# this machine (wixl runs here, not in the emulated machine): the sample
# payload and font packaged by scripts/package-msi.sh as the build's version
# (new.msi), again as a rebuild of the same version with a product code of its
# own (same.msi), and as an older one (old.msi); and the sample with a large
# file beside it (slow.msi), whose copy takes setup long enough to be caught
# in the middle of it. All under BUILD_DIR/msi, with the large payload in
# BUILD_DIR/msi/slow for the test to compare with.
#
#   tests/e2e/msi_packages.sh BUILD_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$source_dir/scripts/lib/payload.sh"
dir=$1/msi
rm -rf "$dir"
mkdir -p "$dir"
qf_write_payload "$dir/sample" "$1/quillfern-setup.exe"
# The large file: 256 MiB of zeros, which the package's cabinet keeps small
# and which stays sparse here; listed last, it is the copy's last file.
cp -R "$dir/sample" "$dir/slow"
truncate -s 256M "$dir/slow/Quillfern/resources.pak"
# package VERSION_LABEL NAME [SAMPLE]: the sample (or SAMPLE, a folder as
# qf_write_payload makes it) packaged with that version as NAME.
package() {
    local made sample=${3:-$dir/sample}
    made=$(QF_DISPLAY_VERSION=$1 QF_MSI_WORK="$dir/work" QF_MSI_OUT="$dir/out-$2" \
        "$source_dir/scripts/package-msi.sh" "$sample/Quillfern" "$sample/NotoEmoji.ttf" | tail -1)
    mv "$made" "$dir/$2.msi"
    rm -rf "$dir/out-$2"
}
package "0.9.0.0 R1" old
label=$(sed -n 's/^QF_DISPLAY_VERSION:STRING=//p' "$1/CMakeCache.txt")
package "$label" new
package "$label" same
package "$label" slow "$dir/slow"
rm -rf "$dir/work"
