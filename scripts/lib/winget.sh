# Writes the winget manifests of a release: the multi-file form (version,
# installer, defaultLocale) that winget-pkgs takes and that
# `winget install --manifest DIR` installs from. Source it, then call
# qf_winget_manifests.
#
# The bundle is listed first, as the download people get; the Windows
# Installer package second (`winget install --installer-type msi`).
#
# Setup's command line decides the bundle's switches. Setup takes its target
# from the first "--path=" or "--system-level" it meets, and winget puts the
# Silent switches first and InstallLocation after them, so no fixed switches
# can give both a target of their own and room for `--location`. A silent
# install without a target does nothing and ends with 0, which winget takes
# for success, so the Silent switches carry "--system-level" (all users, into
# Program Files\Quillfern) and the bundle has no InstallLocation switch,
# rather than one that setup would ignore; another folder goes through
# `winget install --override "--silent --path=FOLDER --system-level"`.
# Setup's 1 is its success; its 2 (the install failed, or the bundle could
# not unpack its files) spans refusals, files in use, a full disk and another
# install running, which no one winget return response names, so winget
# reports it by its number.
#
# The package runs setup with "--path=INSTALLDIR" before "--system-level", so
# it takes winget's `--location` through INSTALLDIR. Its product code is new
# in every package and its own entry in Apps & Features is hidden, so both
# installers are known to winget by the entry setup writes: "Quillfern",
# with the product version label as DisplayVersion.

QF_WINGET_IDENTIFIER=Quillfern.Quillfern
QF_WINGET_MANIFEST_VERSION=1.6.0

# qf_winget_manifests OUT VERSION LABEL URL BUNDLE PACKAGE: writes into the
# folder OUT, made anew, the three manifests of version VERSION (four
# numbers) whose Apps & Features entry shows LABEL, the installers BUNDLE and
# PACKAGE downloaded from URL followed by their file names. Status 1, the
# reason on stderr, when an installer file is missing.
qf_winget_manifests() {
    local out=$1 version=$2 label=$3 url=$4 bundle=$5 package=$6
    if [ ! -f "$bundle" ] || [ ! -f "$package" ]; then
        echo "winget: the bundle ($bundle) and the package ($package) must exist" >&2
        return 1
    fi
    local bundle_sha package_sha
    bundle_sha=$(sha256sum "$bundle" | cut -d' ' -f1 | tr a-f A-F)
    package_sha=$(sha256sum "$package" | cut -d' ' -f1 | tr a-f A-F)
    local id=$QF_WINGET_IDENTIFIER
    local head="PackageIdentifier: $id
PackageVersion: \"$version\""
    local tail="ManifestVersion: $QF_WINGET_MANIFEST_VERSION"
    local entry="    AppsAndFeaturesEntries:
      - DisplayName: Quillfern
        DisplayVersion: \"$label\""
    rm -rf "$out"
    mkdir -p "$out"
    cat >"$out/$id.yaml" <<EOF
$head
DefaultLocale: en-US
ManifestType: version
$tail
EOF
    cat >"$out/$id.installer.yaml" <<EOF
$head
Installers:
  - Architecture: x86
    InstallerType: exe
    Scope: machine
    InstallerUrl: "$url/$(basename "$bundle")"
    InstallerSha256: "$bundle_sha"
    ElevationRequirement: elevatesSelf
    InstallerSwitches:
      Silent: "--silent --system-level"
      SilentWithProgress: "--silent --system-level"
    InstallerSuccessCodes:
      - 1
$entry
        ProductCode: Quillfern
  - Architecture: x86
    InstallerType: msi
    Scope: machine
    InstallerUrl: "$url/$(basename "$package")"
    InstallerSha256: "$package_sha"
    InstallerSwitches:
      InstallLocation: 'INSTALLDIR="<INSTALLPATH>"'
$entry
ManifestType: installer
$tail
EOF
    cat >"$out/$id.locale.en-US.yaml" <<EOF
$head
PackageLocale: en-US
Publisher: Quillfern
PackageName: Quillfern
License: Proprietary
ShortDescription: The Quillfern web browser.
Moniker: quillfern
Tags:
  - browser
  - web-browser
ManifestType: defaultLocale
$tail
EOF
}
