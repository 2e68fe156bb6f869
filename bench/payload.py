#!/usr/bin/env python3
"""A deterministic stand-in for a browser's program folder.

Shaped like a real Chromium-style browser folder: one browser executable, one
very large main library, a handful of 5-20 MB libraries and data packs, a
"locales" folder of 55 language packs, a versioned sub-folder with helpers and
small manifests. Every byte comes from SHAKE-256 keyed by the seed and the
file's path, so the contents are the same on every machine and do not
compress (nothing in the copy can take a short cut on repeated data).

    payload.py DEST [--scale FULL|QUICK] [--seed N]

The full payload is about 300 MB in about 150 files; the quick one has the
same files and folders at 1/15 of the size (about 20 MB). A stamp file beside
DEST remembers what was generated, so a second call with the same arguments
does nothing.
"""
import argparse
import hashlib
import json
import os
import random
import shutil
import sys

MiB = 1024 * 1024
KiB = 1024
CHUNK = 8 * MiB

LOCALES = (
    "af am ar bg bn ca cs da de el en-GB en-US es es-419 et fa fi fil fr gu he hi hr hu id it "
    "ja kn ko lt lv ml mr ms nb nl pl pt-BR pt-PT ro ru sk sl sr sv sw ta te th tr uk ur vi "
    "zh-CN zh-TW"
).split()
assert len(LOCALES) == 55


def layout(rng):
    """(relative path, size in bytes) of every file, before scaling."""
    files = [
        ("moxalo.exe", 3 * MiB + 117 * KiB),
        ("moxalo.dll", 176 * MiB + 409 * KiB),  # the main library
        ("moxalo_elf.dll", 1 * MiB + 830 * KiB),
        ("moxalo_100_percent.pak", 5 * MiB + 600 * KiB),
        ("moxalo_200_percent.pak", 6 * MiB + 100 * KiB),
        ("resources.pak", 10 * MiB + 300 * KiB),
        ("icudtl.dat", 10 * MiB + 200 * KiB),
        ("libGLESv2.dll", 6 * MiB + 20 * KiB),
        ("d3dcompiler_47.dll", 5 * MiB + 100 * KiB),
        ("v8_context_snapshot.bin", 6 * MiB + 400 * KiB),
        ("vk_swiftshader.dll", 5 * MiB + 300 * KiB),
        ("libEGL.dll", 470 * KiB),
        ("vulkan-1.dll", 880 * KiB),
        ("moxalo_proxy.exe", 1 * MiB + 90 * KiB),
        ("snapshot_blob.bin", 310 * KiB),
        ("vk_swiftshader_icd.json", 106),
        ("moxalo.VisualElementsManifest.xml", 494),
        ("Quillfern.manifest", 380),
        ("master_preferences", 1 * KiB + 200),
        ("uninstall.exe", 1 * MiB + 260 * KiB),
    ]
    for locale in LOCALES:
        files.append((f"locales/{locale}.pak", rng.randint(512 * KiB, 1 * MiB)))
    version = "1.0.0.0"
    files += [
        (f"{version}/notification_helper.exe", 1 * MiB + 310 * KiB),
        (f"{version}/elevation_service.exe", 640 * KiB),
        (f"{version}/1.0.0.0.manifest", 402),
        (f"{version}/MEIPreload/manifest.json", 344),
        (f"{version}/MEIPreload/preloaded_data.pb", 118 * KiB),
        (f"{version}/Installer/setup-helper.exe", 1 * MiB + 200 * KiB),
        (f"{version}/Installer/moxalo.7z.sig", 256),
        (f"{version}/WidevineCdm/manifest.json", 1 * KiB + 100),
        (f"{version}/WidevineCdm/_platform_specific/win_x86/widevinecdm.dll", 2 * MiB + 50 * KiB),
        (f"{version}/WidevineCdm/LICENSE", 12 * KiB),
        (f"{version}/PrivacySandboxAttestationsPreloaded/manifest.json", 120),
        (f"{version}/PrivacySandboxAttestationsPreloaded/privacy-sandbox-attestations.dat", 9 * KiB),
    ]
    # Small extension and resource files, as the many little files of a real
    # browser folder.
    for i in range(1, 9):
        files.append((f"{version}/default_apps/app{i}.crx", rng.randint(60 * KiB, 300 * KiB)))
    files.append((f"{version}/default_apps/external_extensions.json", 900))
    for i in range(1, 49):
        files.append((f"{version}/resources/inspector/module{i:02d}.js", rng.randint(2 * KiB, 160 * KiB)))
    for i in range(1, 7):
        files.append((f"{version}/extensions/ext{i}/manifest.json", rng.randint(200, 2 * KiB)))
    return files


def write_file(path, key, size):
    with open(path, "wb") as out:
        written = 0
        index = 0
        while written < size:
            n = min(CHUNK, size - written)
            out.write(hashlib.shake_256(f"{key}#{index}".encode()).digest(n))
            written += n
            index += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dest")
    parser.add_argument("--scale", choices=["full", "quick"], default="full")
    parser.add_argument("--seed", type=int, default=20240611)
    args = parser.parse_args()

    files = layout(random.Random(args.seed))
    divisor = 1 if args.scale == "full" else 15
    files = [(p, max(1, s // divisor) if s > 4 * KiB else s) for p, s in files]
    stamp = {"seed": args.seed, "scale": args.scale, "files": len(files),
             "bytes": sum(s for _, s in files), "generator": 1}

    stamp_path = args.dest.rstrip("/") + ".stamp.json"
    if os.path.isdir(args.dest) and os.path.exists(stamp_path):
        with open(stamp_path) as f:
            if json.load(f) == stamp:
                print(json.dumps(stamp))
                return 0
    if os.path.exists(args.dest):
        shutil.rmtree(args.dest)
    for rel, size in files:
        path = os.path.join(args.dest, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_file(path, f"quillfern-bench/{args.seed}/{rel}", size)
    with open(stamp_path, "w") as f:
        json.dump(stamp, f)
    print(json.dumps(stamp))
    return 0


if __name__ == "__main__":
    sys.exit(main())
