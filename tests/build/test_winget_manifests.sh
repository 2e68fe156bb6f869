#!/usr/bin/env bash
# The winget manifests as scripts/lib/winget.sh writes them, for a small fake
# bundle and package: the three files pass the check of winget's manifest
# schema, carry the installers' addresses and hashes and setup's switches and
# success code; and each manifest broken in one way (a table of them) fails
# that check, with its reason.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"
source "$QF_SOURCE_DIR/scripts/lib/winget.sh"
trap 'qf_cases_finish $?' EXIT

work=$QF_BUILD_DIR/winget-test
rm -rf "$work"
mkdir -p "$work/files"
printf 'MZ fake bundle\n' >"$work/files/quillfern-3.2.1.0-setup.exe"
printf 'fake package\n' >"$work/files/quillfern-3.2.1.0.msi"
url=https://downloads.example.test/releases/3.2.1.0
manifests=$work/manifests
id=Quillfern.Quillfern
declare -A file_of=([version]=$id.yaml [installer]=$id.installer.yaml [locale]=$id.locale.en-US.yaml)

# field FILE KEY|INDEX...: one value of a manifest (status 1 when it has none).
field() { python3 "$here/yaml_field.py" "$@"; }
# check FOLDER: the checker's findings and its exit code.
check() { python3 "$here/check_winget_manifests.py" "$1" 2>&1; echo "exit $?"; }
upper_sha() { sha256sum "$1" | cut -d' ' -f1 | tr a-f A-F || echo "unreadable $1"; }

qf_case "the manifests of a bundle and a package"
qf_winget_manifests "$manifests" 3.2.1.0 "3.2.1.0 R7" "$url" \
    "$work/files/quillfern-3.2.1.0-setup.exe" "$work/files/quillfern-3.2.1.0.msi"
qf_expect_eq "written" 0 "$?"
qf_expect_eq "the files" "${file_of[installer]} ${file_of[locale]} ${file_of[version]}" \
    "$(cd "$manifests" && ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
qf_expect_eq "the check" "exit 0" "$(check "$manifests")"
installer=$manifests/${file_of[installer]}
# Each row: the value's keys in the installer manifest, then the value.
while IFS='|' read -r keys expected; do
    read -ra path <<<"$keys"
    qf_expect_eq "$keys" "$expected" "$(field "$installer" "${path[@]}" || echo "no such field")"
done <<EOF
PackageVersion|3.2.1.0
Installers 0 InstallerType|exe
Installers 0 InstallerUrl|$url/quillfern-3.2.1.0-setup.exe
Installers 0 InstallerSha256|$(upper_sha "$work/files/quillfern-3.2.1.0-setup.exe")
Installers 0 InstallerSwitches Silent|--silent --system-level
Installers 0 InstallerSwitches SilentWithProgress|--silent --system-level
Installers 0 InstallerSuccessCodes|[1]
Installers 0 AppsAndFeaturesEntries 0 DisplayVersion|3.2.1.0 R7
Installers 1 InstallerType|msi
Installers 1 InstallerUrl|$url/quillfern-3.2.1.0.msi
Installers 1 InstallerSha256|$(upper_sha "$work/files/quillfern-3.2.1.0.msi")
Installers 1 InstallerSwitches InstallLocation|INSTALLDIR="<INSTALLPATH>"
EOF
qf_expect_eq "no location switch for the bundle, which setup would not follow" "absent" \
    "$(field "$installer" Installers 0 InstallerSwitches InstallLocation || echo absent)"

# Each row: a case, the manifest it breaks, the sed program that breaks it,
# and what the check says of it.
while IFS='|' read -r name manifest program fault; do
    qf_case "broken: $name"
    rm -rf "$work/broken"
    cp -R "$manifests" "$work/broken"
    sed -i "$program" "$work/broken/${file_of[$manifest]}"
    verdict=$(check "$work/broken")
    qf_expect_contains "the check fails" "exit 1" "$verdict"
    qf_expect_contains "its reason" "$fault" "$verdict"
done <<'EOF'
a required field missing|locale|/^License:/d|defaultLocale: missing required License
no installers|installer|/^Installers:/,/^ManifestType:/{/^ManifestType:/!d}|missing required Installers
an unknown field at the top|version|$aHomepage: https://quillfern.example.test|version: unknown key Homepage
a field given twice|locale|$aLicense: Proprietary|key License given twice
a hash one digit short|installer|s/InstallerSha256: "[0-9A-F]/InstallerSha256: "/|InstallerSha256
a hash of other characters|installer|s/InstallerSha256: "[0-9A-F]/InstallerSha256: "G/|InstallerSha256
0 as a success code|installer|s/^      - 1$/      - 0/|InstallerSuccessCodes [0]
0 as an expected return code|installer|/^    InstallerSuccessCodes:/i\    ExpectedReturnCodes:\n      - InstallerReturnCode: 0\n        ReturnResponse: custom|InstallerReturnCode must be an integer other than 0
a return response winget does not have|installer|/^    InstallerSuccessCodes:/i\    ExpectedReturnCodes:\n      - InstallerReturnCode: 2\n        ReturnResponse: installFailed|ReturnResponse 'installFailed'
an identifier of one part|version|s/^PackageIdentifier: .*/PackageIdentifier: Quillfern/|PackageIdentifier 'Quillfern'
an identifier with a blank|locale|s/^PackageIdentifier: .*/PackageIdentifier: Quillfern.Quill fern/|PackageIdentifier 'Quillfern.Quill fern'
a version with a colon|installer|s/^PackageVersion: .*/PackageVersion: "3.2:1"/|PackageVersion '3.2:1'
a version that YAML reads as a number|version|s/^PackageVersion: .*/PackageVersion: 3.2/|PackageVersion 3.2
a manifest version of two numbers|locale|s/^ManifestVersion: .*/ManifestVersion: 1.6/|ManifestVersion
an address that is not http or https|installer|s#InstallerUrl: "https://#InstallerUrl: "ftp://#|InstallerUrl 'ftp://
an unknown installer switch|installer|s/^      Silent:/      Quiet:/|InstallerSwitches: unknown key Quiet
an empty installer switch|installer|s/^      Silent: .*/      Silent: ""/|Silent must be text of 1 to 512
an unknown field of an installer|installer|s/^    ElevationRequirement:/    Elevation:/|Installers[0]: unknown key Elevation
an unknown installer type|installer|s/InstallerType: msi/InstallerType: msp/|InstallerType 'msp'
an unknown architecture|installer|0,/Architecture: x86/s//Architecture: i386/|Architecture 'i386'
an unknown scope|installer|s/Scope: machine/Scope: system/|Scope 'system'
a default locale the locale manifest does not have|version|s/^DefaultLocale: .*/DefaultLocale: de-DE/|DefaultLocale is not
EOF

qf_case "a missing manifest fails the check"
rm -rf "$work/broken"
cp -R "$manifests" "$work/broken"
rm "$work/broken/${file_of[version]}"
verdict=$(check "$work/broken")
qf_expect_contains "the check fails" "exit 1" "$verdict"
qf_expect_contains "its reason" "no version manifest" "$verdict"

qf_case "a missing package is refused"
qf_winget_manifests "$work/none" 3.2.1.0 "3.2.1.0 R7" "$url" \
    "$work/files/quillfern-3.2.1.0-setup.exe" "$work/files/absent.msi" 2>/dev/null
qf_expect_eq "refused" 1 "$?"
qf_expect_eq "no manifests" "absent" "$([ -e "$work/none" ] || echo absent)"

[ "$QF_FAILED" -ne 0 ] || rm -rf "$work"
