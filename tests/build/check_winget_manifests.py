#!/usr/bin/env python3
"""Checks a folder of winget manifests in the multi-file form (one version,
one installer and one defaultLocale manifest) against what winget's manifest
schema 1.6 demands of them: the required keys of each ManifestType, no key
the schema does not know (at the top, in an installer, its switches, its
return codes and its Apps & Features entries), the patterns of the
identifier, the version, the locale, the hashes and the addresses, the
allowed values of the enumerations, success codes that are integers other
than 0, and the same identifier, version and ManifestVersion in all three.

    check_winget_manifests.py FOLDER

Prints one line per fault and exits 1 when there is any, else 0.
"""

import pathlib
import re
import sys

import yaml

IDENTIFIER = r"[^\.\s\\/:\*\?\"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?\"<>\|\x01-\x1f]{1,32}){1,7}"
VERSION = r"[^\\/:\*\?\"<>\|\x01-\x1f]{1,128}"
LOCALE = r"([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*"
SHA256 = r"[A-Fa-f0-9]{64}"
URL = r"[Hh][Tt][Tt][Pp][Ss]?://\S{1,2040}"
MANIFEST_VERSION = r"(0|[1-9][0-9]{0,4})\.(0|[1-9][0-9]{0,4})\.(0|[1-9][0-9]{0,4})"
NO_BLANK = r"\S{1,40}"

INSTALLER_TYPES = {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa", "portable"}
ARCHITECTURES = {"x86", "x64", "arm", "arm64", "neutral"}
SCOPES = {"user", "machine"}
ELEVATION = {"elevationRequired", "elevationProhibited", "elevatesSelf"}
RETURN_RESPONSES = {
    "packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse", "missingDependency",
    "diskFull", "insufficientMemory", "invalidParameter", "noNetwork", "contactSupport",
    "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated", "cancelledByUser",
    "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported", "custom",
}
SWITCHES = {"Silent", "SilentWithProgress", "Interactive", "InstallLocation", "Log", "Upgrade", "Custom"}

# The keys an installer may have; the installer manifest may also have each
# of them at its top, as the default of every installer.
INSTALLER_KEYS = {
    "InstallerLocale", "Platform", "MinimumOSVersion", "Architecture", "InstallerType",
    "NestedInstallerType", "NestedInstallerFiles", "Scope", "InstallerUrl", "InstallerSha256",
    "SignatureSha256", "InstallModes", "InstallerSwitches", "InstallerSuccessCodes",
    "ExpectedReturnCodes", "UpgradeBehavior", "Commands", "Protocols", "FileExtensions",
    "Dependencies", "PackageFamilyName", "ProductCode", "Capabilities", "RestrictedCapabilities",
    "Markets", "InstallerAbortsTerminal", "ReleaseDate", "InstallLocationRequired",
    "RequireExplicitUpgrade", "DisplayInstallWarnings", "UnsupportedOSArchitectures",
    "UnsupportedArguments", "AppsAndFeaturesEntries", "ElevationRequirement",
    "InstallationMetadata", "DownloadCommandProhibited",
}
COMMON = {"PackageIdentifier", "PackageVersion", "ManifestType", "ManifestVersion"}
# ManifestType: (required keys, the other keys it may have).
MANIFEST_KEYS = {
    "version": (COMMON | {"DefaultLocale"}, set()),
    "installer": (COMMON | {"Installers"}, INSTALLER_KEYS - {"InstallerUrl", "InstallerSha256", "Architecture"}),
    "defaultLocale": (
        COMMON | {"PackageLocale", "Publisher", "PackageName", "License", "ShortDescription"},
        {
            "PublisherUrl", "PublisherSupportUrl", "PrivacyUrl", "Author", "PackageUrl", "LicenseUrl",
            "Copyright", "CopyrightUrl", "Description", "Moniker", "Tags", "Agreements", "ReleaseNotes",
            "ReleaseNotesUrl", "PurchaseUrl", "InstallationNotes", "Documentation", "Icons",
        },
    ),
}
# Strings the schema bounds by a pattern or by their length.
STRING_FORMS = {
    "PackageIdentifier": IDENTIFIER, "PackageVersion": VERSION, "ManifestVersion": MANIFEST_VERSION,
    "DefaultLocale": LOCALE, "PackageLocale": LOCALE, "InstallerSha256": SHA256, "InstallerUrl": URL,
    "Moniker": NO_BLANK, "Publisher": r".{2,256}", "PackageName": r".{2,256}", "License": r".{3,512}",
    "ShortDescription": r".{3,256}", "ProductCode": r".{1,255}",
}
ENUMS = {"InstallerType": INSTALLER_TYPES, "Architecture": ARCHITECTURES, "Scope": SCOPES,
         "ElevationRequirement": ELEVATION}


class UniqueKeyLoader(yaml.SafeLoader):
    """YAML's reading, except that a key given twice is an error, as winget has it."""

    def construct_mapping(self, node, deep=False):
        keys = [self.construct_object(key, deep=deep) for key, _ in node.value]
        for key in keys:
            if keys.count(key) > 1:
                raise yaml.constructor.ConstructorError(None, None, f"key {key} given twice", node.start_mark)
        return super().construct_mapping(node, deep)


def check_keys(where, mapping, required, optional, faults):
    if not isinstance(mapping, dict):
        faults.append(f"{where}: not a mapping")
        return False
    for key in sorted(required - mapping.keys()):
        faults.append(f"{where}: missing required {key}")
    for key in sorted(mapping.keys() - required - optional):
        faults.append(f"{where}: unknown key {key}")
    return True


def check_values(where, mapping, faults):
    for key, form in STRING_FORMS.items():
        if key not in mapping:
            continue
        value = mapping[key]
        if not isinstance(value, str) or not re.fullmatch(form, value):
            faults.append(f"{where}: {key} {value!r} is not of the form {form}")
    for key, allowed in ENUMS.items():
        if key in mapping and mapping[key] not in allowed:
            faults.append(f"{where}: {key} {mapping[key]!r} is not one of {sorted(allowed)}")
    if "Tags" in mapping:
        tags = mapping["Tags"]
        if not isinstance(tags, list) or len(tags) > 16 or not all(
            isinstance(tag, str) and re.fullmatch(NO_BLANK, tag) for tag in tags
        ):
            faults.append(f"{where}: Tags {tags!r} must be at most 16 words without blanks")


def is_code(value):
    return isinstance(value, int) and not isinstance(value, bool) and value != 0 and -2**31 <= value < 2**32


# The fields an installer shares with the installer manifest's top, beyond
# the plain values.
def check_installer_fields(where, installer, faults):
    switches = installer.get("InstallerSwitches", {})
    if check_keys(f"{where} InstallerSwitches", switches, set(), SWITCHES, faults):
        for name, value in switches.items():
            limit = 2048 if name == "Custom" else 512
            if not isinstance(value, str) or not 1 <= len(value) <= limit:
                faults.append(f"{where} InstallerSwitches: {name} must be text of 1 to {limit} characters")
    codes = installer.get("InstallerSuccessCodes", [])
    if not isinstance(codes, list) or not all(is_code(code) for code in codes):
        faults.append(f"{where}: InstallerSuccessCodes {codes!r} must be integers other than 0")
    for index, expected in enumerate(installer.get("ExpectedReturnCodes", [])):
        at = f"{where} ExpectedReturnCodes[{index}]"
        if check_keys(at, expected, {"InstallerReturnCode", "ReturnResponse"}, {"ReturnResponseUrl"}, faults):
            if not is_code(expected.get("InstallerReturnCode")):
                faults.append(f"{at}: InstallerReturnCode must be an integer other than 0")
            if expected.get("ReturnResponse") not in RETURN_RESPONSES:
                faults.append(f"{at}: ReturnResponse {expected.get('ReturnResponse')!r} is not a winget response")
    entry_keys = {"DisplayName", "Publisher", "DisplayVersion", "ProductCode", "UpgradeCode", "InstallerType"}
    for index, entry in enumerate(installer.get("AppsAndFeaturesEntries", [])):
        at = f"{where} AppsAndFeaturesEntries[{index}]"
        if check_keys(at, entry, set(), entry_keys, faults):
            check_values(at, entry, faults)


def check_installers(manifest, faults):
    installers = manifest.get("Installers")
    if not isinstance(installers, list) or not installers:
        faults.append("installer: Installers must list at least one installer")
        return
    check_installer_fields("installer", manifest, faults)
    for index, installer in enumerate(installers):
        where = f"installer Installers[{index}]"
        if not check_keys(where, installer, {"Architecture", "InstallerUrl", "InstallerSha256"},
                          INSTALLER_KEYS, faults):
            continue
        if "InstallerType" not in installer and "InstallerType" not in manifest:
            faults.append(f"{where}: missing required InstallerType")
        check_values(where, installer, faults)
        check_installer_fields(where, installer, faults)


def check_folder(folder):
    faults = []
    manifests = {}
    for path in sorted(pathlib.Path(folder).glob("*.yaml")):
        try:
            manifest = yaml.load(path.read_text(encoding="utf-8"), Loader=UniqueKeyLoader)
        except (yaml.YAMLError, UnicodeDecodeError) as error:
            faults.append(f"{path.name}: not YAML: {error}")
            continue
        kind = manifest.get("ManifestType") if isinstance(manifest, dict) else None
        if kind not in MANIFEST_KEYS:
            faults.append(f"{path.name}: ManifestType {kind!r} is not one of {sorted(MANIFEST_KEYS)}")
        elif kind in manifests:
            faults.append(f"{path.name}: a second {kind} manifest")
        else:
            manifests[kind] = manifest
    for kind, (required, optional) in MANIFEST_KEYS.items():
        manifest = manifests.get(kind)
        if manifest is None:
            faults.append(f"no {kind} manifest")
            continue
        check_keys(kind, manifest, required, optional, faults)
        check_values(kind, manifest, faults)
    if "installer" in manifests:
        check_installers(manifests["installer"], faults)
    for key in ("PackageIdentifier", "PackageVersion", "ManifestVersion"):
        if len({str(manifest.get(key)) for manifest in manifests.values()}) > 1:
            faults.append(f"the manifests differ in {key}")
    if "version" in manifests and "defaultLocale" in manifests and \
            manifests["version"].get("DefaultLocale") != manifests["defaultLocale"].get("PackageLocale"):
        faults.append("the version manifest's DefaultLocale is not the defaultLocale manifest's PackageLocale")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_winget_manifests.py FOLDER")
    faults = check_folder(sys.argv[1])
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
