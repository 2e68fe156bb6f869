# The sample installation folder that the demo and the end-to-end tests run
# the setup program in. Source it, then call qf_write_payload.

# qf_write_payload DIR SETUP_EXE: DIR afresh, holding the setup program, the
# payload folder "Quillfern" (a stand-in browser, a library and a sub-folder)
# and the emoji font beside it.
qf_write_payload() {
    local dir=$1
    rm -rf "$dir"
    mkdir -p "$dir/Quillfern/locales"
    cp "$2" "$dir/quillfern-setup.exe"
    printf 'MZ stand-in browser\n' >"$dir/Quillfern/moxalo.exe"
    printf 'library\n' >"$dir/Quillfern/moxalo.dll"
    printf 'en-GB\n' >"$dir/Quillfern/locales/en-GB.pak"
    printf 'font\n' >"$dir/NotoEmoji.ttf"
}
