# Lines picked out of a text the shell already holds (a probe's answer, a
# window read), into a variable: on a slow (emulated) machine a grep, sed or
# head started for each of thousands of checks costs more than the programs
# under test, and so does the subshell of a $(...). Sourced by lib.sh, and by
# the tests of the project's own scripts.

# qf_first_line_with NAME TEXT NEEDLE: into the variable NAME, the first line
# of TEXT that holds NEEDLE, as `grep -F -- NEEDLE | head -n 1` prints it
# (without its line feed); empty, and status 1, when no line holds it.
qf_first_line_with() {
    case "$2" in
        *"$3"*) ;;
        *)
            printf -v "$1" '%s' ""
            return 1
            ;;
    esac
    local qf_before=${2%%"$3"*} qf_after=${2#*"$3"}
    printf -v "$1" '%s' "${qf_before##*$'\n'}$3${qf_after%%$'\n'*}"
}

# qf_lines_after NAME TEXT PREFIX: into the variable NAME, what follows PREFIX
# on each line of TEXT that begins with it, a line each, as
# $(sed -n 's/^PREFIX//p' <<<"$TEXT") gives it (PREFIX taken as it is, not as
# a pattern; trailing empty lines dropped).
qf_lines_after() {
    local qf_line qf_found=""
    while IFS= read -r qf_line; do
        [[ $qf_line == "$3"* ]] && qf_found+=${qf_line#"$3"}$'\n'
    done <<<"$2"
    while [[ $qf_found == *$'\n' ]]; do qf_found=${qf_found%$'\n'}; done
    printf -v "$1" '%s' "$qf_found"
}
