; The Windows installer of Magic Bats, made by scripts/build-windows.sh with Debian's NSIS:
;   makensis -DVERSION=1.0.0 -DFILES=<folder with magicbats.exe, Data, LICENSE.txt, README.txt>
;            -DICON=<magicbats.ico> -DOUTFILE=<setup.exe> windows/installer.nsi
; It installs for every user into Program Files, adds a Start-menu shortcut and an entry in the
; list of installed programs, and writes an uninstaller that takes all of it away again.
; /S installs (and uninstalls) silently; /D=<folder> picks another folder (NSIS's own rule:
; last on the command line and unquoted, even with spaces in it; otherwise it is ignored).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; The installer's own manifest: it writes into Program Files and HKLM, so it asks for the rights;
; it draws sharp at any dots an inch; it runs as the Windows 7 to 11 it finds.
RequestExecutionLevel admin
ManifestDPIAware true
ManifestDPIAwareness "PerMonitorV2,System"
ManifestSupportedOS Win7 Win8 Win8.1 Win10

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define NAME "Magic Bats"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\MagicBats"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} installer"
VIAddVersionKey "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${FILES}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\magicbats.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Magic Bats"
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${FILES}\magicbats.exe"
  File "${FILES}\LICENSE.txt"
  ; An older version's licence, named without .txt.
  Delete "$INSTDIR\LICENSE"
  File "${FILES}\README.txt"
  SetOutPath "$INSTDIR\Data"
  File "${FILES}\Data\*.bmp"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut asks for a message box on a fatal error: no console shows the line.
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\magicbats.exe" "--error-window" \
    "$INSTDIR\magicbats.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the Magic Bats authors"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\magicbats.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer put there; a folder is removed only when nothing else is left in it.
Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\Data\*.bmp"
  RMDir "$INSTDIR\Data"
  Delete "$INSTDIR\magicbats.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
