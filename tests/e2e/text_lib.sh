# Lines picked out of a text the shell already holds (a probe's answer, a
# window read), into a variable: on a slow (emulated) machine a grep, sed or
# head started for each of thousands of checks costs more than the programs
# under test, and so does the subshell of a $(...). Sourced by lib.sh, and by
# the tests of the project's own scripts.

# qf_first_line_with NAME TEXT NEEDLE: into the variable NAME, the first line
# of TEXT that holds NEEDLE, as `grep -F -- NEEDLE | head -n 1` prints it
# (without its line feed); empty, and status 1, when no line holds it.
# Only the shell's linear forms: what comes before the first NEEDLE, and
# before the last line feed ahead of it (${TEXT#*NEEDLE} and ${TEXT##*LF}
# test every prefix of TEXT against a pattern, which took a large window's
# text seconds on an emulated machine); offsets for the rest.
qf_first_line_with() {
    local qf_before=${2%%"$3"*}
    if [ "${#qf_before}" -eq "${#2}" ]; then
        printf -v "$1" '%s' ""
        return 1
    fi
    local qf_after=${2:${#qf_before}} qf_head=${qf_before%$'\n'*}
    [ "${#qf_head}" -eq "${#qf_before}" ] || qf_before=${qf_before:${#qf_head}+1}
    printf -v "$1" '%s' "$qf_before${qf_after%%$'\n'*}"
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
