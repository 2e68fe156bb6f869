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

# verdict_line FILE PATH VERDICT: the checker's lines of the value at the JSON
# path PATH of the manifest FILE ("not YAML" for one it cannot read); all of
# VERDICT when PATH is empty, for a fault of the folder.
verdict_line() { grep -F -- "${2:+$1: $2: }" <<<"$3"; }

# Each row: a case, the manifest it breaks, the sed program that breaks it,
# the JSON path of the fault (empty for the folder's), and what the check says
# of it: the schema's message, except where jsonschema's words change from
# one version to another ("is too short" became "should be non-empty"),
# there the value itself.
while IFS='|' read -r name manifest program path fault; do
    qf_case "broken: $name"
    rm -rf "$work/broken"
    cp -R "$manifests" "$work/broken"
    sed -i "$program" "$work/broken/${file_of[$manifest]}"
    verdict=$(check "$work/broken")
    qf_expect_contains "the check fails" "exit 1" "$verdict"
    qf_expect_contains "its reason" "$fault" "$(verdict_line "${file_of[$manifest]}" "$path" "$verdict")"
done <<'EOF'
a required field missing|locale|/^License:/d|$|'License' is a required property
no installers|installer|/^Installers:/,/^ManifestType:/{/^ManifestType:/!d}|$|'Installers' is a required property
an empty list of installers|installer|/^Installers:/,/^ManifestType:/{/^ManifestType:/!d};/^ManifestType:/iInstallers: []|$.Installers|[]
an unknown field at the top|version|$aHomepage: https://quillfern.example.test|$|Additional properties are not allowed ('Homepage' was unexpected)
a field given twice|locale|$aLicense: Proprietary|not YAML|key License given twice
a hash one digit short|installer|s/InstallerSha256: "[0-9A-F]/InstallerSha256: "/|$.Installers[0].InstallerSha256|does not match '^[A-Fa-f0-9]{64}$'
a hash of other characters|installer|s/InstallerSha256: "[0-9A-F]/InstallerSha256: "G/|$.Installers[0].InstallerSha256|does not match '^[A-Fa-f0-9]{64}$'
0 as a success code|installer|s/^      - 1$/      - 0/|$.Installers[0].InstallerSuccessCodes[0]|0 should not be valid under {'enum': [0]}
a success code that is not a number|installer|s/^      - 1$/      - one/|$.Installers[0].InstallerSuccessCodes[0]|'one' is not of type 'integer'
a success code beyond 32 bits|installer|s/^      - 1$/      - 4294967296/|$.Installers[0].InstallerSuccessCodes[0]|4294967296 is greater than the maximum of 4294967295
0 as an expected return code|installer|/^    InstallerSuccessCodes:/i\    ExpectedReturnCodes:\n      - InstallerReturnCode: 0\n        ReturnResponse: custom|$.Installers[0].ExpectedReturnCodes[0].InstallerReturnCode|0 should not be valid under {'enum': [0]}
a return response winget does not have|installer|/^    InstallerSuccessCodes:/i\    ExpectedReturnCodes:\n      - InstallerReturnCode: 2\n        ReturnResponse: installFailed|$.Installers[0].ExpectedReturnCodes[0].ReturnResponse|'installFailed' is not one of [
an identifier of one part|version|s/^PackageIdentifier: .*/PackageIdentifier: Quillfern/|$.PackageIdentifier|'Quillfern' does not match
an identifier with a blank|locale|s/^PackageIdentifier: .*/PackageIdentifier: Quillfern.Quill fern/|$.PackageIdentifier|'Quillfern.Quill fern' does not match
a version with a colon|installer|s/^PackageVersion: .*/PackageVersion: "3.2:1"/|$.PackageVersion|'3.2:1' does not match
a version that YAML reads as a number|version|s/^PackageVersion: .*/PackageVersion: 3.2/|$.PackageVersion|3.2 is not of type 'string'
a manifest version of two numbers|locale|s/^ManifestVersion: .*/ManifestVersion: "1.6"/|$.ManifestVersion|'1.6' does not match
an address that is not http or https|installer|s#InstallerUrl: "https://#InstallerUrl: "ftp://#|$.Installers[0].InstallerUrl|does not match '^([Hh][Tt][Tt][Pp][Ss]?)://.+$'
an address with a blank|installer|s#/quillfern-3.2.1.0-setup.exe#/quillfern 3.2.1.0-setup.exe#|$.Installers[0].InstallerUrl|'https://downloads.example.test/releases/3.2.1.0/quillfern 3.2.1.0-setup.exe' has a blank
a release date that is no date|installer|/^    ElevationRequirement:/i\    ReleaseDate: 2024-13-01|$.Installers[0].ReleaseDate|'2024-13-01' is not a 'date'
an unknown installer switch|installer|s/^      Silent:/      Quiet:/|$.Installers[0].InstallerSwitches|Additional properties are not allowed ('Quiet' was unexpected)
an empty installer switch|installer|s/^      Silent: .*/      Silent: ""/|$.Installers[0].InstallerSwitches.Silent|''
an unknown field of an installer|installer|s/^    ElevationRequirement:/    Elevation:/|$.Installers[0]|Additional properties are not allowed ('Elevation' was unexpected)
an unknown field of an Apps & Features entry|installer|s/^        ProductCode:/        Product:/|$.Installers[0].AppsAndFeaturesEntries[0]|Additional properties are not allowed ('Product' was unexpected)
an installer without a type|installer|/InstallerType: exe/d|$.Installers[0]|no InstallerType, neither there nor at the top
an unknown installer type|installer|s/InstallerType: msi/InstallerType: msp/|$.Installers[1].InstallerType|'msp' is not one of [
an unknown architecture|installer|0,/Architecture: x86/s//Architecture: i386/|$.Installers[0].Architecture|'i386' is not one of [
an unknown scope|installer|s/Scope: machine/Scope: system/|$.Installers[0].Scope|'system' is not one of [
an unknown elevation requirement|installer|s/ElevationRequirement: elevatesSelf/ElevationRequirement: elevated/|$.Installers[0].ElevationRequirement|'elevated' is not one of [
a publisher of one letter|locale|s/^Publisher: .*/Publisher: Q/|$.Publisher|'Q' is too short
a moniker with a blank|locale|s/^Moniker: .*/Moniker: quill fern/|$.Moniker|'quill fern' has a blank
a tag with a blank|locale|s/^  - web-browser$/  - web browser/|$.Tags[1]|'web browser' has a blank
seventeen tags|locale|s/^  - web-browser$/  - web-browser\n  - t3\n  - t4\n  - t5\n  - t6\n  - t7\n  - t8\n  - t9\n  - t10\n  - t11\n  - t12\n  - t13\n  - t14\n  - t15\n  - t16\n  - t17/|$.Tags|'t17'] is too long
a manifest type winget does not have|version|s/^ManifestType: .*/ManifestType: versions/|$.ManifestType|'versions' is not one of [
the default locale given as another locale|locale|s/^ManifestType: .*/ManifestType: locale/||no defaultLocale manifest
two installer manifests|version|s/^ManifestType: .*/ManifestType: installer/||more than one installer manifest
a singleton beside other manifests|version|s/^ManifestType: .*/ManifestType: singleton/||a singleton manifest must be the only manifest of its folder
another identifier in one manifest|installer|s/^PackageIdentifier: .*/PackageIdentifier: Quillfern.Browser/||the manifests differ in PackageIdentifier
another version in one manifest|locale|s/^PackageVersion: .*/PackageVersion: "3.2.1.1"/||the manifests differ in PackageVersion
another manifest version in one manifest|version|s/^ManifestVersion: .*/ManifestVersion: 1.5.0/||the manifests differ in ManifestVersion
a default locale the locale manifest does not have|version|s/^DefaultLocale: .*/DefaultLocale: de-DE/|$.DefaultLocale|'de-DE' is not the defaultLocale manifest's PackageLocale 'en-US'
EOF

# A locale manifest beside the three, made from the defaultLocale manifest by
# the row's sed program; each row: a case, the program, the checker's last
# fault (none when it passes) and exit code.
while IFS='|' read -r name program expected; do
    qf_case "$name"
    rm -rf "$work/broken"
    cp -R "$manifests" "$work/broken"
    sed "$program" "$manifests/${file_of[locale]}" >"$work/broken/$id.locale.de-DE.yaml"
    qf_expect_eq "the check" "$expected" "$(check "$work/broken" | tail -n 2 | tr '\n' ' ' | sed 's/ $//')"
done <<EOF
a locale manifest passes|s/^PackageLocale: .*/PackageLocale: de-DE/;/^Moniker:/d;s/^ManifestType: .*/ManifestType: locale/|exit 0
a locale manifest has no moniker|s/^PackageLocale: .*/PackageLocale: de-DE/;s/^ManifestType: .*/ManifestType: locale/|$id.locale.de-DE.yaml: \$: Additional properties are not allowed ('Moniker' was unexpected) exit 1
a second manifest of the default locale|/^Moniker:/d;s/^ManifestType: .*/ManifestType: locale/|more than one manifest of PackageLocale 'en-US' exit 1
EOF

# YAML 1.1 would read a date as a date, which the schema's string refuses;
# the checker reads YAML 1.2, where it is text of the form "date".
qf_case "a release date unquoted passes"
rm -rf "$work/broken"
cp -R "$manifests" "$work/broken"
sed -i '/^    ElevationRequirement:/i\    ReleaseDate: 2024-01-31' "$work/broken/${file_of[installer]}"
qf_expect_eq "the check" "exit 0" "$(check "$work/broken")"

# A singleton has one installer: the bundle's, ahead of the package's.
qf_case "a singleton manifest alone passes"
rm -rf "$work/broken"
mkdir "$work/broken"
{
    awk '/^  - Architecture:/ && n++ { exit } { print }' "$installer"
    grep -E '^(PackageLocale|Publisher|PackageName|License|ShortDescription):' "$manifests/${file_of[locale]}"
    printf 'ManifestType: singleton\nManifestVersion: 1.6.0\n'
} >"$work/broken/$id.yaml"
qf_expect_eq "the check" "exit 0" "$(check "$work/broken")"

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
