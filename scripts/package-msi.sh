#!/usr/bin/env bash
# Builds the Windows Installer package of Quillfern for fleets (Group Policy
# software installation, Intune line-of-business apps): the release build of
# the setup program and of the package's custom action, the payload folder
# and, when given, the emoji font, in dist/quillfern-<version>.msi, where
# <version> is the four numbers of the program's version resource. Signed
# when given a code-signing certificate, as ./scripts/release.sh signs the
# program (QF_SIGN_PKCS12 and the others, see scripts/lib/sign.sh).
#
#   ./scripts/package-msi.sh PAYLOAD [FONT]
#
#   PAYLOAD             the browser's program files (staged as the payload folder "Quillfern")
#   FONT                the emoji font file (staged as NotoEmoji.ttf)
#   QF_DISPLAY_VERSION  product version label (default: the build's default)
#   QF_MSI_OUT          folder the package is written to (default: dist)
#   QF_MSI_WORK         folder of the build and the staged files (default: build/msi)
#   QF_MSI_SETUP        the setup program to stage (default: the one this script
#                       builds; release.sh gives its signed one)
#
# The package's definition is msi/quillfern.wxs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fail() {
    echo "package-msi: $*" >&2
    exit 1
}

[ $# -ge 1 ] && [ $# -le 2 ] || fail "usage: $0 PAYLOAD [FONT]"
[ -d "$1" ] || fail "PAYLOAD: no such folder: $1"
payload=$(cd "$1" && pwd)
font=
if [ $# -eq 2 ]; then
    [ -f "$2" ] || fail "FONT: no such file: $2"
    font=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
fi
setup=
if [ -n "${QF_MSI_SETUP:-}" ]; then
    [ -f "$QF_MSI_SETUP" ] || fail "QF_MSI_SETUP: no such file: $QF_MSI_SETUP"
    setup=$(realpath "$QF_MSI_SETUP")
fi
mkdir -p "${QF_MSI_WORK:-$root/build/msi}" "${QF_MSI_OUT:-$root/dist}"
work=$(cd "${QF_MSI_WORK:-$root/build/msi}" && pwd)
out=$(cd "${QF_MSI_OUT:-$root/dist}" && pwd)
cd "$root"
source scripts/lib/sign.sh
qf_sign_check || fail "cannot sign"

# wixl and msiinfo run on this machine only, so they are not among the
# packages every machine of the project installs.
./scripts/install-deps.sh wixl msitools

build=$work/windows
version_args=()
[ -z "${QF_DISPLAY_VERSION:-}" ] || version_args=(-DQF_DISPLAY_VERSION="$QF_DISPLAY_VERSION")
cmake -S "$root" -B "$build" --preset windows "${version_args[@]}" >/dev/null
cmake --build "$build" --target quillfern-setup quillfern-msi-action -j2 >/dev/null
version=$(sed -n 's/^#define QF_VERSION_DOTTED "\(.*\)"$/\1/p' "$build/generated/version_resource.h")
[ -n "$version" ] || fail "no version in $build/generated/version_resource.h"

# The files as the package stages them, and the fragments that name them.
stage=$work/stage
rm -rf "$stage"
mkdir -p "$stage"
cp "${setup:-$build/quillfern-setup.exe}" "$stage/quillfern-setup.exe"
cp -R "$payload" "$stage/Quillfern"
[ -z "$font" ] || cp "$font" "$stage/NotoEmoji.ttf"
# wixl takes only relative source paths.
cp "$build/quillfern-msi-action.dll" "$work/"
(cd "$work" && find stage/Quillfern -type f | LC_ALL=C sort |
    wixl-heat -p stage/ --var var.StageDir --directory-ref STAGINGDIR --component-group Payload) >"$work/payload.wxs"
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi"><Fragment>'
    echo '<DirectoryRef Id="STAGINGDIR">'
    echo '<Component Id="SetupProgram" Guid="*"><File Id="SetupExe" Name="quillfern-setup.exe" Source="$(var.StageDir)/quillfern-setup.exe" KeyPath="yes"/></Component>'
    [ -z "$font" ] ||
        echo '<Component Id="EmojiFont" Guid="*"><File Id="EmojiFontFile" Name="NotoEmoji.ttf" Source="$(var.StageDir)/NotoEmoji.ttf" KeyPath="yes"/></Component>'
    echo '</DirectoryRef>'
    echo '<ComponentGroup Id="Staged"><ComponentRef Id="SetupProgram"/>'
    [ -z "$font" ] || echo '<ComponentRef Id="EmojiFont"/>'
    echo '</ComponentGroup></Fragment></Wix>'
} >"$work/staged.wxs"

# The payload's names at its top, which the package's removal deletes from
# the browser's folder: recorded in the package, since its staged copy may be
# gone by the time the package is removed. "|" separates them, as no file
# name holds it; a name that Windows Installer's formatted text or the XML
# would change cannot be carried, and the custom action reads at most 16,383
# characters of its data.
names=$(cd "$stage/Quillfern" && LC_ALL=C ls -A)
[ -n "$names" ] || fail "PAYLOAD is empty"
! grep -q '[][{}|$&<>"]' <<<"$names" ||
    fail "PAYLOAD: a name at its top holds one of the characters [ ] { } | \$ & < > \""
payload_names=$(paste -sd '|' <<<"$names")
[ "${#payload_names}" -le 12000 ] || fail "PAYLOAD: its names at the top are too long together"

unsigned=$work/unsigned.msi
(cd "$work" && wixl -D Version="$version" -D StageDir=stage -D ActionDll=quillfern-msi-action.dll \
    -D PayloadNames="$payload_names" \
    -o "$unsigned" "$root/msi/quillfern.wxs" staged.wxs payload.wxs) || fail "wixl failed"
# A package rebuilt with the same version (a new product code, as every
# package has) replaces the earlier one like a newer version does, rather
# than installing beside it: the upgrade row that wixl writes takes versions
# below this one only, and wixl has no AllowSameVersionUpgrades, so the row's
# attributes gain VersionMaxInclusive (512).
tables=$work/tables
rm -rf "$tables"
mkdir -p "$tables"
msiinfo export "$unsigned" Upgrade |
    sed 's/\t1\t\tWIX_UPGRADE_DETECTED\r$/\t513\t\tWIX_UPGRADE_DETECTED\r/' >"$tables/Upgrade.idt"
grep -q "	513		WIX_UPGRADE_DETECTED" "$tables/Upgrade.idt" || fail "no upgrade row in the package"
(cd "$tables" && msibuild "$unsigned" -i Upgrade.idt) || fail "msibuild failed"
properties=$(msiinfo export "$unsigned" Property)
grep -q "^ProductVersion	$version" <<<"$properties" || fail "the package lacks its version"

package=$out/quillfern-$version.msi
qf_sign_file "$unsigned" "$package" "Quillfern" "$work/verify.log" || fail "no signed package"
echo "$package"
