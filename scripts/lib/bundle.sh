# Makes the bundle's cabinet: setup, its payload folder and the font, as
# setup finds them in its current folder, compressed by Debian's gcab.
# Source it, then call qf_bundle_cabinet; the cabinet goes into the bundle as
# its RCDATA resource when CMake is given it as QF_BUNDLE_CABINET.

# qf_bundle_cabinet SETUP PAYLOAD FONT CABINET: writes CABINET holding SETUP
# as quillfern-setup.exe, the folder PAYLOAD as Quillfern\ and, unless FONT
# is empty, FONT as NotoEmoji.ttf. The files are gathered in CABINET.files,
# removed afterwards. Their times are fixed, so that the same files give the
# same cabinet. Status 1, the reason on stderr, when an input is missing.
qf_bundle_cabinet() {
    local setup=$1 payload=$2 font=$3 cabinet
    cabinet=$(realpath -m "$4")
    local files=$cabinet.files
    if [ ! -f "$setup" ] || [ ! -d "$payload" ] || { [ -n "$font" ] && [ ! -f "$font" ]; }; then
        echo "bundle: setup ($setup), the payload folder ($payload) and the font (${font:-none}) must exist" >&2
        return 1
    fi
    rm -rf "$files" "$cabinet"
    mkdir -p "$files/Quillfern"
    cp "$setup" "$files/quillfern-setup.exe"
    cp -R "$payload/." "$files/Quillfern/"
    [ -z "$font" ] || cp "$font" "$files/NotoEmoji.ttf"
    find "$files" -exec touch -h -d @946684800 {} +
    local names
    names=$(cd "$files" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
    (cd "$files" && tr '\n' '\0' <<<"$names" | xargs -0 gcab --create --zip "$cabinet")
    local status=$?
    rm -rf "$files"
    return $status
}
