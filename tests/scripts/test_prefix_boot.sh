#!/usr/bin/env bash
# The making of a Wine prefix (qf_prefix_boot in scripts/lib/wine.sh), against
# a stand-in Wine, under the errexit the demo runs it with: a first boot that
# fails, leaving no Wine server to end, is made anew once and the caller goes
# on; two failed boots stop it with the reason and leave no prefix marked
# ready. And the two prefixes of an architecture from one boot
# (qf_prefix_from_booted in tests/e2e/lib.sh).
set -uo pipefail
source "$QF_SOURCE_DIR/tests/e2e/cases_lib.sh"

work="$QF_BUILD_DIR/scripts-test/prefix-boot"
rm -rf "$work"
mkdir -p "$work/standin"
trap 'status=$?; rm -rf "$work"; qf_cases_finish $status' EXIT

# The stand-in wineboot fails as many times as BOOT_FAILURES says (counted in
# a file), then makes what a real one makes: the registry, the Windows folder,
# a user folder that is a link to HOME and the Z: drive. Its wineserver has no
# server to end, as after a failed boot.
cat >"$work/standin/wine" <<'STANDIN'
#!/usr/bin/env bash
if [ "$1" = wineboot ]; then
    [ -z "${BOOT_RUNS:-}" ] || echo boot >>"$BOOT_RUNS"
    failed=$(cat "$BOOT_COUNT" 2>/dev/null || echo 0)
    if [ "$failed" -lt "$BOOT_FAILURES" ]; then
        echo $((failed + 1)) >"$BOOT_COUNT"
        mkdir -p "$WINEPREFIX/drive_c"
        echo "could not load kernel32.dll" >&2
        exit 1
    fi
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" "$WINEPREFIX/drive_c/users/tester" "$WINEPREFIX/dosdevices"
    touch "$WINEPREFIX/system.reg"
    ln -s "$HOME" "$WINEPREFIX/drive_c/users/tester/Desktop"
    ln -s / "$WINEPREFIX/dosdevices/z:"
fi
exit 0
STANDIN
cat >"$work/standin/wineserver" <<'STANDIN'
#!/bin/sh
[ "$1" = -k ] && exit 1
exit 0
STANDIN
chmod +x "$work/standin/wine" "$work/standin/wineserver"

# boot FAILURES: qf_prefix_boot in a caller under errexit, whose first
# wineboot runs fail FAILURES times; its output in OUT, its status in STATUS.
boot() {
    rm -rf "$work/home" "$work/count"
    STATUS=0
    OUT=$(PATH="$work/standin:$PATH" BOOT_FAILURES=$1 BOOT_COUNT="$work/count" bash -c '
        set -euo pipefail
        source "$QF_SOURCE_DIR/scripts/lib/wine.sh"
        qf_wine_env "$1"
        qf_prefix_boot
        echo "the caller goes on"' boot "$work/home" 2>&1) || STATUS=$?
}

qf_case "a first boot that fails is made anew once, under errexit"
boot 1
qf_expect_eq "status" 0 "$STATUS"
qf_expect_contains "the retry said" "making the prefix anew, once" "$OUT"
qf_expect_contains "the caller" "the caller goes on" "$OUT"
qf_expect_eq "marked ready" yes "$([ -f "$work/home/prefix/.qf-ready" ] && echo yes)"
qf_expect_eq "no Z: drive" no "$([ -L "$work/home/prefix/dosdevices/z:" ] && echo yes || echo no)"
qf_expect_eq "the user folder a real folder" yes \
    "$([ -d "$work/home/prefix/drive_c/users/tester/Desktop" ] && [ ! -L "$work/home/prefix/drive_c/users/tester/Desktop" ] && echo yes)"

qf_case "two failed boots stop the caller with the reason"
boot 2
qf_expect_eq "status" 1 "$STATUS"
qf_expect_contains "the reason" "wineboot failed" "$OUT"
qf_expect_eq "the caller stopped" "" "$(grep 'the caller goes on' <<<"$OUT")"
qf_expect_eq "not marked ready" no "$([ -f "$work/home/prefix/.qf-ready" ] && echo yes || echo no)"

# take PREFIX: qf_prefix_from_booted for the tests' prefix PREFIX (a folder
# in the work folder); STATUS its status.
take() {
    STATUS=0
    PATH="$work/standin:$PATH" BOOT_FAILURES=0 BOOT_COUNT="$work/count" BOOT_RUNS="$work/boots" \
        QF_BUILD_DIR="$work/build" QF_WINE_ARCH=win32 bash -c '
        source "$QF_SOURCE_DIR/tests/e2e/lib.sh"
        qf_wine_env "$1" win32
        qf_prefix_from_booted' take "$work/build/wine/$1" >/dev/null 2>&1 || STATUS=$?
}
boots() { [ -f "$work/boots" ] && wc -l <"$work/boots" || echo 0; }
ready() { [ -f "$work/build/wine/$1/prefix/.qf-ready" ] && echo ready || echo "not ready"; }

qf_case "the two prefixes of an architecture from one boot: a copy, then the booted prefix itself"
rm -rf "$work/build" "$work/boots" "$work/count"
mkdir -p "$work/build/wine"
take e2e-win32
qf_expect_eq "first: status" 0 "$STATUS"
qf_expect_eq "first: ready" ready "$(ready e2e-win32)"
qf_expect_eq "first: the booted prefix kept" ready "$(ready booted-win32)"
take e2e-win32-b
qf_expect_eq "second: status" 0 "$STATUS"
qf_expect_eq "second: ready" ready "$(ready e2e-win32-b)"
qf_expect_eq "second: the booted prefix taken" "not ready" "$(ready booted-win32)"
qf_expect_eq "one boot for both" 1 "$(boots)"
qf_expect_eq "the first prefix whole after the second" ready "$(ready e2e-win32)"
rm -rf "$work/build/wine/e2e-win32"
take e2e-win32
qf_expect_eq "made again: status" 0 "$STATUS"
qf_expect_eq "made again: ready" ready "$(ready e2e-win32)"
qf_expect_eq "made again: booted again" 2 "$(boots)"
qf_expect_eq "made again: the booted prefix kept" ready "$(ready booted-win32)"
