#!/usr/bin/env bash
# The bundle as scripts/lib/bundle.sh and the product build make it: its
# RCDATA resource is a cabinet that holds setup byte for byte, the payload
# folder below Quillfern\ and the font, and nothing else; and the bundle
# loads on Windows XP as the stub does.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"
source "$QF_SOURCE_DIR/scripts/lib/bundle.sh"
source "$QF_SOURCE_DIR/scripts/lib/payload.sh"
trap 'qf_cases_finish $?' EXIT

work=$QF_BUILD_DIR/bundle-test
# unpacked_files CABINET FOLDER: unpacks the cabinet into the folder and
# prints its files, sorted, on one line; nothing when it cannot be read.
unpacked_files() {
    mkdir -p "$2" && cabextract -q -d "$2" "$1" >/dev/null 2>&1 &&
        (cd "$2" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
}
rm -rf "$work"
qf_write_payload "$work/sample" "$QF_EXE"
mkdir -p "$work/unpacked"
payload=$work/sample/Quillfern

qf_case "the tests' bundle: the sample payload and the font"
# Built with the tests (tests/CMakeLists.txt) from the cabinet that
# scripts/lib/bundle.sh made there, as a release's is.
bundle=$QF_BUNDLE
cabinet=$QF_BUILD_DIR/tests/sample-bundle.cab
qf_expect_eq "cabinet made" "yes" "$([ -s "$cabinet" ] && echo yes)"
python3 "$here/pe_resources.py" "$bundle" --dump 10 1 >"$work/carried.cab"
qf_expect_eq "the resource is the cabinet" "same" "$(cmp -s "$work/carried.cab" "$cabinet" && echo same)"
qf_expect_eq "resources" "10 1 1033 16 1 1033 24 1 1033" \
    "$(python3 "$here/pe_resources.py" "$bundle" | awk '{print $1, $2, $3}' | tr '\n' ' ' | sed 's/ $//')"
qf_expect_eq "unpacked files" \
    "NotoEmoji.ttf Quillfern/locales/en-GB.pak Quillfern/moxalo.dll Quillfern/moxalo.exe quillfern-setup.exe" \
    "$(unpacked_files "$cabinet" "$work/unpacked")"
qf_expect_eq "setup byte for byte" "same" "$(cmp -s "$work/unpacked/quillfern-setup.exe" "$QF_EXE" && echo same)"
qf_expect_eq "font byte for byte" "same" "$(cmp -s "$work/unpacked/NotoEmoji.ttf" "$work/sample/NotoEmoji.ttf" && echo same)"
qf_expect_eq "payload byte for byte" "same" "$(diff -r "$work/unpacked/Quillfern" "$payload" >/dev/null && echo same)"
qf_expect_eq "imports Windows XP SP3 has" "exit 0" \
    "$(i686-w64-mingw32-objdump -p "$bundle" | "$here/xp_imports.sh" "$here/xp_sp3_imports.txt" 2>&1; echo "exit $?")"
qf_expect_eq "imports from known DLLs only" "exit 0" \
    "$(i686-w64-mingw32-objdump -p "$bundle" | "$here/known_dlls.sh" "$here/known_dlls.txt" 2>&1; echo "exit $?")"

qf_case "the font is optional"
qf_bundle_cabinet "$QF_EXE" "$payload" "" "$work/plain.cab"
qf_expect_eq "cabinet made" 0 "$?"
# The files the cabinet lists, as the first check names them: a cabinet
# that cannot be read lists nothing, which must not pass for "no font".
qf_expect_eq "setup and the payload, no font" \
    "Quillfern/locales/en-GB.pak Quillfern/moxalo.dll Quillfern/moxalo.exe quillfern-setup.exe" \
    "$(unpacked_files "$work/plain.cab" "$work/plain")"

qf_case "the same files give the same cabinet"
# A release is made again, and checked, from the same commit and payload.
qf_write_payload "$work/again" "$QF_EXE"
qf_bundle_cabinet "$QF_EXE" "$work/again/Quillfern" "$work/again/NotoEmoji.ttf" "$work/again.cab"
qf_expect_eq "the same bytes" "same" "$(cmp -s "$work/again.cab" "$cabinet" && echo same)"

qf_case "a missing payload folder is refused"
qf_bundle_cabinet "$QF_EXE" "$work/none" "" "$work/none.cab" 2>/dev/null
qf_expect_eq "refused" 1 "$?"
qf_expect_eq "no cabinet" "absent" "$([ -e "$work/none.cab" ] || echo absent)"

[ "$QF_FAILED" -ne 0 ] || rm -rf "$work"
