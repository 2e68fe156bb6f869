# The checks that every program of the product passes as Windows XP and
# later load it. Source it with exe set to the program; then check_xp_program,
# check_known_dlls, the program's own checks with check, and finish_checks.

passed=0
failed=0
# check WHAT EXPECTED ACTUAL
check() {
    if [ "$2" == "$3" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $1: expected [$2], got [$3]" >&2; fi
}

headers=$(i686-w64-mingw32-objdump -p "$exe")
field() { awk -v f="$1" '$1 == f {print $2; exit}' <<<"$headers"; }

# check_xp_program: a 32-bit GUI program for subsystem 5.01.
check_xp_program() {
    check "format" "pei-i386" "$(i686-w64-mingw32-objdump -f "$exe" | awk '/file format/ {print $NF}')"
    check "GUI subsystem" "00000002" "$(field Subsystem)"
    check "subsystem major version" "5" "$(field MajorSubsystemVersion)"
    check "subsystem minor version" "1" "$(field MinorSubsystemVersion)"
}

# check_known_dlls [DLL...]: every import from a DLL that Windows never looks
# for in the program's folder, and none that is forwarded to one it would
# (known_dlls.txt); the DLLs named count as known for this program.
# test_executable.sh shows the check able to refuse.
check_known_dlls() {
    local lib
    lib=$(dirname "${BASH_SOURCE[0]}")
    check "imports only from known DLLs, none forwarded to another" "exit 0" \
        "$("$lib/known_dlls.sh" "$lib/known_dlls.txt" "$@" <<<"$headers" 2>&1; echo "exit $?")"
}

finish_checks() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
