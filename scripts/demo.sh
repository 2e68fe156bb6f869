#!/usr/bin/env bash
# Builds quillfern-setup.exe and shows it installing a sample browser into an
# isolated Wine prefix under build/demo: the files, the registry layout, the
# emoji font, the shortcuts and a screenshot of the setup window.
#
# On a machine whose kernel runs no 32-bit programs it builds here and runs
# the demo in an emulated Debian machine (scripts/lib/wine_vm.sh), as it does
# anywhere with QF_WINE_VM=1; QF_WINE_VM=0 refuses that machine, and the demo
# then stops at once with the reason.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

# In the emulated machine (QF_DEMO_BUILT=1) there is nothing to install, and
# no network: it has the packages that run what the host built.
[ "${QF_DEMO_BUILT:-0}" = 1 ] || ./scripts/install-deps.sh
source scripts/lib/machine.sh
qf_choose_wine_machine "the demo"

# Built once, here: in the emulated machine the same script finds the build
# done (QF_DEMO_BUILT=1). A second build there, over the shared folder and
# against the host's clock, would only warn of clock skew and redo nothing.
if [ "${QF_DEMO_BUILT:-0}" != 1 ]; then
    echo "=== building"
    cmake --preset windows >/dev/null
    cmake --build --preset windows
    # The probe reads links and registry values back inside the prefix.
    cmake --preset windows-tests >/dev/null
    cmake --build --preset windows-tests --target qf-probe
fi

if [ "$QF_WINE_IN_VM" -eq 1 ]; then
    source scripts/lib/wine_vm.sh
    echo "=== the demo in an emulated Debian machine"
    qf_vm_image
    # The same script there, on the same tree: its build is done, and Wine
    # starts programs several times slower, so every time limit grows.
    qf_vm_run "$root" 1800 "QF_WINE_VM=0 QF_DEMO_BUILT=1 QF_WINE_TIME_SCALE=5 ./scripts/demo.sh"
    exit
fi

source scripts/lib/wine.sh
source scripts/lib/payload.sh
demo="$root/build/demo"
qf_wine_env "$demo"
qf_xvfb_start
trap qf_wine_stop EXIT
echo "=== preparing an isolated Wine prefix in $demo/prefix"
qf_prefix_boot
qf_set_windows_version win7

setup=$(qf_unix_path 'C:\setup')
rm -rf "$(qf_unix_path 'C:\Quillfern')"
qf_write_payload "$setup" build/windows/quillfern-setup.exe
cp build/windows-tests/tests/qf-probe.exe "$setup/"
probe() { (cd "$setup" && wine 'C:\setup\qf-probe.exe' "$@" 2>/dev/null | tr -d '\r'); }

command='quillfern-setup.exe --silent --path=C:\Quillfern --install_emoji --shortcuts'
echo "=== running: $command"
status=0
(cd "$setup" && wine 'C:\setup\quillfern-setup.exe' --silent '--path=C:\Quillfern' --install_emoji --shortcuts) || status=$?
echo "exit code: $status (1: installed)"

echo
echo "=== files in C:\\Quillfern"
(cd "$(qf_unix_path 'C:\Quillfern')" && find . -mindepth 1 | LC_ALL=C sort | sed 's|^\./|  |')

echo
echo "=== registry layout written (type 1 = REG_SZ, 4 = REG_DWORD; size in bytes)"
for key in 'HKCR QuillfernHTM' 'HKLM Software\Classes\QuillfernHTM' \
    'HKLM SOFTWARE\Clients\StartMenuInternet\Quilfern' \
    'HKLM SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern'; do
    # shellcheck disable=SC2086
    probe reg-dump $key | sed 's/^/  /'
done
probe reg-dump HKCU 'SOFTWARE\RegisteredApplications' | grep -E '^key|Quilfern' | sed 's/^/  /' || true

echo
echo "=== emoji font"
probe reg-dump HKLM 'SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts' | grep 'Segoe UI Emoji' | sed 's/^/  /' || true
ls -l "$(qf_unix_path 'C:\windows\Fonts')/NotoEmoji.ttf" | sed 's/^/  /'

echo
echo "=== shortcuts"
for link in "$(qf_unix_path 'C:\users')"/*/Desktop/Quillfern.lnk \
    "$(qf_unix_path 'C:\users')"/*/AppData/Roaming/Microsoft/Windows/'Start Menu'/Programs/Quillfern.lnk; do
    [ -f "$link" ] || continue
    windows_path="C:${link#"$WINEPREFIX/drive_c"}"
    windows_path=${windows_path//\//\\}
    echo "  $windows_path"
    probe read-link "$windows_path" | sed 's/^/    /'
done

echo
echo "=== the setup window (started without switches)"
source tests/e2e/window_lib.sh
if qf_window_screenshot 'C:\setup\quillfern-setup.exe' 'C:\setup\qf-probe.exe' "$demo/setup-window.png"; then
    echo "  screenshot: $demo/setup-window.png"
else
    echo "  the window did not appear"
    exit 1
fi
