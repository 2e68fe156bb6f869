# What an install leaves behind, for comparing the installs of two ways of
# running setup. Source it after lib.sh.

# Shortcuts are not part of qf_reset: remove every Quillfern.lnk in the prefix.
qf_reset_all() {
    qf_reset
    find "$WINEPREFIX/drive_c/users" "$WINEPREFIX/drive_c/ProgramData" -name Quillfern.lnk \
        -delete 2>/dev/null
}

# qf_install_snapshot TARGET: what an install leaves behind, as one text: the
# target's files, the browser's registry layout under both roots, the emoji
# font and every shortcut with its contents.
qf_install_snapshot() {
    local root key link windows_path
    echo "files:"
    qf_files "$1"
    for root in HKCU HKLM; do
        for key in 'Software\Clients\StartMenuInternet' 'Software\Classes\QuillfernHTM' \
            'Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern'; do
            echo "$root $key:"
            qf_reg_dump "$root" "$key"
        done
        echo "$root RegisteredApplications:"
        qf_reg_dump "$root" 'Software\RegisteredApplications' | grep Quilfern
    done
    echo "font:"
    qf_reg_dump HKLM 'Software\Microsoft\Windows NT\CurrentVersion\Fonts' | grep 'Segoe UI Emoji'
    [ -e "$(qf_unix_path 'C:\windows\Fonts\NotoEmoji.ttf')" ] && echo "NotoEmoji.ttf"
    echo "links:"
    while read -r link; do
        [ -n "$link" ] || continue
        windows_path="C:${link#"$WINEPREFIX/drive_c"}"
        windows_path=${windows_path//\//\\}
        echo "$windows_path"
        qf_probe read-link "$windows_path"
    done < <(find "$WINEPREFIX/drive_c/users" "$WINEPREFIX/drive_c/ProgramData" \
        -name Quillfern.lnk 2>/dev/null | LC_ALL=C sort)
}
