; The peer installer: the same job as an unattended, per-user install of the
; setup program with shortcuts, written the usual NSIS way. It removes the
; target folder, copies the payload folder "Quillfern" that lies beside the
; installer, writes the same registry values and saves the two shortcuts.
;
;   makensis -DOUTFILE=peer-setup.exe -DDISPLAY_VERSION="1.0.0.0 R1" peer.nsi
;   peer-setup.exe /S /D=C:\Target
;
; The values go where the setup program puts them for one user from Windows 8
; (build 9200) on: under HKEY_CURRENT_USER, with one copy of the document
; type under HKEY_CLASSES_ROOT. The benchmark's prefix reports Windows 10.
; Unlike the setup program it sends no association-change notice: NSIS can
; only do that through its System plug-in, which would unpack a DLL first.

!ifndef OUTFILE
  !define OUTFILE "peer-setup.exe"
!endif
!ifndef DISPLAY_VERSION
  !define DISPLAY_VERSION "1.0.0.0 R1"
!endif

Unicode true
Name "Quillfern"
OutFile "${OUTFILE}"
InstallDir "C:\Quillfern"
RequestExecutionLevel user
ShowInstDetails nevershow
AutoCloseWindow true

!define CLIENT "SOFTWARE\Clients\StartMenuInternet\Quilfern"
!define UNINSTALL "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern"
!define EXE "$INSTDIR\moxalo.exe"

!macro DocumentType ROOT KEY
  WriteRegStr ${ROOT} "${KEY}" "" "Quillfern HTML Document"
  WriteRegStr ${ROOT} "${KEY}\DefaultIcon" "" "${EXE},0"
  WriteRegStr ${ROOT} "${KEY}\shell\open\command" "" '"${EXE}" --single-argument %1'
!macroend

Section
  ; The reinstall: the old folder goes with everything in it.
  RMDir /r "$INSTDIR"
  CreateDirectory "$INSTDIR"
  CopyFiles /SILENT "$EXEDIR\Quillfern\*.*" "$INSTDIR"

  !insertmacro DocumentType HKCR "QuillfernHTM"
  !insertmacro DocumentType HKCU "Software\Classes\QuillfernHTM"

  WriteRegStr HKCU "${CLIENT}" "" "Quillfern"
  WriteRegStr HKCU "${CLIENT}\shell\open\command" "" '"${EXE}" --single-argument %1'
  WriteRegStr HKCU "${CLIENT}\DefaultIcon" "" "${EXE},0"

  WriteRegStr HKCU "${CLIENT}\Capabilities" "ApplicationDescription" \
    "Quillfern is a web browser targetting legacy versions of Windows and has various other important features."
  WriteRegStr HKCU "${CLIENT}\Capabilities" "ApplicationIcon" "${EXE},0"
  WriteRegStr HKCU "${CLIENT}\Capabilities" "ApplicationName" "Quillfern"
  !define FILES "${CLIENT}\Capabilities\FileAssociations"
  WriteRegStr HKCU "${FILES}" ".htm" "QuillfernHTM"
  WriteRegStr HKCU "${FILES}" ".html" "QuillfernHTM"
  WriteRegStr HKCU "${FILES}" ".pdf" "QuillfernHTM"
  WriteRegStr HKCU "${FILES}" ".shtml" "QuillfernHTM"
  WriteRegStr HKCU "${FILES}" ".svg" "QuillfernHTM"
  WriteRegStr HKCU "${FILES}" ".webp" "QuillfernHTM"
  WriteRegStr HKCU "${FILES}" ".xht" "QuillfernHTM"
  WriteRegStr HKCU "${FILES}" ".xhtml" "QuillfernHTM"
  WriteRegStr HKCU "${CLIENT}\Capabilities\StartMenu" "StartMenuInternet" "Quilfern"
  !define URLS "${CLIENT}\Capabilities\URLAssociations"
  WriteRegStr HKCU "${URLS}" "http" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "https" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "irc" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "mailto" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "mms" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "news" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "nntp" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "sms" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "smsto" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "snews" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "tel" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "urn" "QuillfernHTM"
  WriteRegStr HKCU "${URLS}" "webcal" "QuillfernHTM"

  WriteRegStr HKCU "${CLIENT}\InstallInfo" "HideIconsCommand" '"${EXE}" --hide-icons'
  WriteRegStr HKCU "${CLIENT}\InstallInfo" "ShowIconsCommand" '"${EXE}" --show-icons'
  WriteRegStr HKCU "${CLIENT}\InstallInfo" "ReinstallCommand" '"${EXE}" --make-default-browser'
  WriteRegDWORD HKCU "${CLIENT}\InstallInfo" "IconsVisible" 1

  WriteRegStr HKCU "${UNINSTALL}" "DisplayIcon" "${EXE}"
  WriteRegStr HKCU "${UNINSTALL}" "DisplayName" "Quillfern"
  WriteRegStr HKCU "${UNINSTALL}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL}" "EstimatedSize" 250000
  WriteRegStr HKCU "${UNINSTALL}" "DisplayVersion" "${DISPLAY_VERSION}"
  WriteRegStr HKCU "${UNINSTALL}" "UninstallString" "$INSTDIR\uninstall.exe"

  ; Joined only where the list exists, as the setup program does: opening a
  ; missing key is the only error EnumRegKey reports.
  ClearErrors
  EnumRegKey $0 HKCU "SOFTWARE\RegisteredApplications" 0
  IfErrors +2
    WriteRegStr HKCU "SOFTWARE\RegisteredApplications" "Quilfern" \
      "Software\Clients\StartMenuInternet\Quilfern\Capabilities"

  SetShellVarContext current
  CreateShortcut "$DESKTOP\Quillfern.lnk" "${EXE}" "" "" "" "" "" "Quillfern Web Browser"
  CreateShortcut "$SMPROGRAMS\Quillfern.lnk" "${EXE}" "" "" "" "" "" "Quillfern Web Browser"
SectionEnd
