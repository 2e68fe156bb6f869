#!/usr/bin/env bash
# The emoji font and the shortcuts of real unattended installs under Wine:
# the links read back through the shell's own interfaces, the font file moved
# and recorded, and the install result unaffected by either step.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
qf_e2e_start

classic='--classic-omnibox --classic-omnibox-border --compact-ui --disable-features=DownloadBubble,TabHoverCards,PowerBookmarksSidePanel --enable-features=QuillfernCustomTabs'
fonts_key='SOFTWARE\Microsoft\Windows NT\CurrentVersion\Fonts'

# link_of CSIDL: the Windows path of Quillfern.lnk in that special folder. A
# folder that cannot be read is a failed read (the next check fails), never a
# path where no link will ever be found.
link_of() {
    local folder
    folder=$(qf_probe folder "$1")
    case "$folder" in
        [A-Za-z]:\\?*) ;;
        *) echo "folder $1 read as [$folder]" >>"$QF_PROBE_FAILURES" ;;
    esac
    printf '%s\\Quillfern.lnk' "$folder"
}

remove_links() {
    local csidl
    for csidl in 16 2 25 23; do rm -f "$(qf_unix_path "$(link_of "$csidl")")"; done
}

# expect_link CSIDL ARGUMENTS: the link in that folder, as the shell reads it.
expect_link() {
    local link
    link=$(qf_probe read-link "$(link_of "$1")")
    qf_expect_eq "link target in folder $1" 'C:\Q\moxalo.exe' "$(sed -n 's/^path=//p' <<<"$link")"
    qf_expect_eq "link arguments in folder $1" "$2" "$(sed -n 's/^arguments=//p' <<<"$link")"
    qf_expect_eq "link description in folder $1" "Quillfern Web Browser" "$(sed -n 's/^description=//p' <<<"$link")"
}

font_value() {
    qf_reg_dump HKLM "$fonts_key" | grep -F '|Segoe UI Emoji   (TrueType)|' | cut -d'|' -f3-
}

while IFS='|' read -r label switches arguments; do
    for scope in per-user all-users; do
        qf_case "shortcuts $label, $scope"
        qf_reset
        remove_links
        scope_switch=() desktop=16 programs=2 others="25 23"
        if [ "$scope" = all-users ]; then
            scope_switch=(--system-level) desktop=25 programs=23 others="16 2"
        fi
        # shellcheck disable=SC2086
        qf_run_setup --silent '--path=C:\Q' "${scope_switch[@]}" --shortcuts $switches
        qf_expect_eq "exit code" 1 "$QF_EXIT"
        expect_link "$desktop" "$arguments"
        expect_link "$programs" "$arguments"
        for csidl in $others; do qf_expect_no_file "$(link_of "$csidl")"; done
    done
done <<EOF_CASES
without modes||
ungoogled|--ungoogled|--ungoogled-quillfern
classic|--classic_theme|$classic
both modes|--ungoogled --classic_theme|--ungoogled-quillfern $classic
EOF_CASES

qf_case "no shortcuts without --shortcuts"
qf_reset
remove_links
qf_run_setup --silent '--path=C:\Q' --ungoogled --classic_theme
qf_expect_eq "exit code" 1 "$QF_EXIT"
for csidl in 16 2 25 23; do qf_expect_no_file "$(link_of "$csidl")"; done

qf_case "emoji font"
qf_reset
qf_run_setup --silent '--path=C:\Q' --install_emoji
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_file 'C:\windows\Fonts\NotoEmoji.ttf'
qf_expect_no_file "$QF_SETUP_DIR\\NotoEmoji.ttf"
qf_expect_eq "font value (type, bytes, data)" "1|28|NotoEmoji.ttf" "$(font_value)"

# The first install of this case moves the font away from the setup folder;
# the second one finds none to move and still records it.
qf_case "a second install from the same folder"
qf_reset
remove_links
qf_run_setup --silent '--path=C:\Q' --install_emoji --shortcuts --ungoogled
qf_expect_eq "exit code of the first install" 1 "$QF_EXIT"
qf_expect_no_file "$QF_SETUP_DIR\\NotoEmoji.ttf"
qf_reg_delete "HKLM\\$fonts_key|Segoe UI Emoji   (TrueType)"
qf_run_setup --silent '--path=C:\Q' --install_emoji --shortcuts
qf_expect_eq "exit code" 1 "$QF_EXIT"
qf_expect_file 'C:\windows\Fonts\NotoEmoji.ttf'
qf_expect_eq "font value rewritten" "1|28|NotoEmoji.ttf" "$(font_value)"
expect_link 16 ""
expect_link 2 ""
