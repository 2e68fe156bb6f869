#!/usr/bin/env python3
"""Checks a folder of winget manifests against winget's published manifest
schemas 1.6.0 (winget-schemas/v1.6.0 beside this file): each manifest
against the schema of its ManifestType. Then what those schemas leave open:
no key they do not name (a misspelt key would go unnoticed), an installer
type for every installer (the schema only says so in words), no blank in an
installer's address, a tag or the moniker (the moniker is typed as a word of
`winget install`), and the folder as winget takes it: one singleton alone,
or one version, one installer and one defaultLocale manifest with any locale
manifests, all of the same identifier, version and ManifestVersion, the
version manifest's DefaultLocale being the defaultLocale manifest's locale.

    check_winget_manifests.py FOLDER

Prints one line per fault (the file, the JSON path of the value, the
schema's message) and exits 1 when there is any, else 0.
"""

import json
import pathlib
import re
import sys

import jsonschema
import yaml

SCHEMAS = pathlib.Path(__file__).resolve().parent / "winget-schemas" / "v1.6.0"
MANIFEST_TYPES = ("version", "installer", "defaultLocale", "locale", "singleton")
MULTI_FILE = ("version", "installer", "defaultLocale")
SAME_IN_ALL = ("PackageIdentifier", "PackageVersion", "ManifestVersion")


class ManifestLoader(yaml.SafeLoader):
    """YAML read by its 1.2 core schema rather than PyYAML's 1.1: 2024-01-31
    stays text (which the schema's "date" format then checks), yes and no
    stay words, 3:20 is not a number in base 60; 3.2 is still a number,
    which a string field of the schema refuses. A key given twice is an
    error rather than the last one winning."""

    yaml_implicit_resolvers = {}

    def construct_mapping(self, node, deep=False):
        keys = [self.construct_object(key, deep=deep) for key, _ in node.value]
        for key in keys:
            if keys.count(key) > 1:
                raise yaml.constructor.ConstructorError(None, None, f"key {key} given twice", node.start_mark)
        return super().construct_mapping(node, deep)

    def construct_core_int(self, node):
        text = self.construct_scalar(node)
        base = {"0o": 8, "0x": 16}.get(text[:2], 10)
        return int(text[2:] if base != 10 else text, base)

    def construct_core_float(self, node):
        text = self.construct_scalar(node).lower()
        return float(text.replace(".inf", "inf").replace(".nan", "nan"))


for tag, pattern, first in (
    ("null", r"~|null|Null|NULL|", "~nN"),
    ("bool", r"true|True|TRUE|false|False|FALSE", "tTfF"),
    ("int", r"[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+", "-+0123456789"),
    ("float", r"[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\.(inf|Inf|INF)|\.nan|\.NaN|\.NAN",
     "-+.0123456789"),
):
    ManifestLoader.add_implicit_resolver(f"tag:yaml.org,2002:{tag}", re.compile(f"^(?:{pattern})$"),
                                         list(first) + ([""] if tag == "null" else []))
ManifestLoader.add_constructor("tag:yaml.org,2002:int", ManifestLoader.construct_core_int)
ManifestLoader.add_constructor("tag:yaml.org,2002:float", ManifestLoader.construct_core_float)


def closed(schema):
    """The schema with no key allowed beside those it names, wherever it
    names some: the published schemas leave additionalProperties open."""
    if isinstance(schema, dict):
        schema = {key: closed(value) for key, value in schema.items()}
        if "properties" in schema:
            schema.setdefault("additionalProperties", False)
    elif isinstance(schema, list):
        schema = [closed(value) for value in schema]
    return schema


def validator(kind):
    schema = json.loads((SCHEMAS / f"manifest.{kind}.1.6.0.json").read_text(encoding="utf-8"))
    cls = jsonschema.validators.validator_for(schema)
    cls.check_schema(schema)
    return cls(closed(schema), format_checker=cls.FORMAT_CHECKER)


def schema_faults(name, kind, manifest):
    errors = validator(kind).iter_errors(manifest)
    return [f"{name}: {error.json_path}: {error.message}" for error in sorted(errors, key=lambda e: e.json_path)]


def open_faults(name, manifest):
    """What the schema of an installer or a locale manifest does not say."""
    faults = []
    installers = manifest.get("Installers")
    for index, installer in enumerate(installers if isinstance(installers, list) else []):
        if not isinstance(installer, dict):
            continue
        if "InstallerType" not in installer and "InstallerType" not in manifest:
            faults.append(f"{name}: $.Installers[{index}]: no InstallerType, neither there nor at the top")
        url = installer.get("InstallerUrl")
        if isinstance(url, str) and re.search(r"\s", url):
            faults.append(f"{name}: $.Installers[{index}].InstallerUrl: {url!r} has a blank")
    tags = manifest.get("Tags")
    words = {"$.Moniker": manifest.get("Moniker")}
    words.update({f"$.Tags[{index}]": tag for index, tag in enumerate(tags if isinstance(tags, list) else [])})
    for path, word in words.items():
        if isinstance(word, str) and re.search(r"\s", word):
            faults.append(f"{name}: {path}: {word!r} has a blank")
    return faults


def folder_faults(manifests):
    """manifests: (file name, ManifestType, manifest) of each manifest read."""
    faults = []
    kinds = [kind for _, kind, _ in manifests]
    if "singleton" in kinds:
        if len(manifests) > 1:
            faults.append("a singleton manifest must be the only manifest of its folder")
    else:
        for kind in MULTI_FILE:
            if kinds.count(kind) != 1:
                faults.append(f"no {kind} manifest" if kind not in kinds else f"more than one {kind} manifest")
    for key in SAME_IN_ALL:
        if len({repr(manifest.get(key)) for _, _, manifest in manifests}) > 1:
            faults.append(f"the manifests differ in {key}")
    locales = [manifest.get("PackageLocale") for _, kind, manifest in manifests if kind in ("defaultLocale", "locale")]
    for locale in sorted({repr(locale) for locale in locales if locales.count(locale) > 1}):
        faults.append(f"more than one manifest of PackageLocale {locale}")
    default = [manifest.get("PackageLocale") for _, kind, manifest in manifests if kind == "defaultLocale"]
    for name, kind, manifest in manifests:
        if kind == "version" and default and manifest.get("DefaultLocale") != default[0]:
            faults.append(f"{name}: $.DefaultLocale: {manifest.get('DefaultLocale')!r} is not the "
                          f"defaultLocale manifest's PackageLocale {default[0]!r}")
    return faults


def check_folder(folder):
    faults = []
    manifests = []
    for path in sorted(pathlib.Path(folder).glob("*.yaml")):
        try:
            manifest = yaml.load(path.read_text(encoding="utf-8"), Loader=ManifestLoader)
        except (yaml.YAMLError, UnicodeDecodeError) as error:
            faults.append(f"{path.name}: not YAML: {error}")
            continue
        kind = manifest.get("ManifestType") if isinstance(manifest, dict) else None
        if kind not in MANIFEST_TYPES:
            faults.append(f"{path.name}: $.ManifestType: {kind!r} is not one of {list(MANIFEST_TYPES)}")
            continue
        faults += schema_faults(path.name, kind, manifest)
        faults += open_faults(path.name, manifest)
        manifests.append((path.name, kind, manifest))
    return faults + folder_faults(manifests)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_winget_manifests.py FOLDER")
    faults = check_folder(sys.argv[1])
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
