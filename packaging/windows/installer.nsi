; The player's installer: the launcher for this user only, no administrator rights, in
; %LOCALAPPDATA%\Programs\Quellmoor, with a Start-menu shortcut and an entry in the list of
; installed programs. scripts/package-windows compiles it with makensis and these defines:
;   VERSION    the launcher's version ("1.0.16"), the same as its version information
;   EXE        the signed launcher program
;   LICENCES   the folder of licence texts that the zip holds too
;   ICON       the launcher's icon
;   OUTFILE    the installer to write
;   SIGN       the signing program (packaging/windows/sign), which signs a file in place
;   SIGN_ARGS  its options ("--development"), if any
; A second install over the first replaces the program and keeps the player's game.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS Win10
SetCompressor /SOLID lzma
SetDatablockOptimize on
CRCCheck on

!include FileFunc.nsh
!include LogicLib.nsh

!define NAME "Quellmoor Launcher"
!define PUBLISHER "Quellmoor"
!define PROGRAM "Quellmoor Launcher.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quellmoor"
!define SHORTCUT "$SMPROGRAMS\${NAME}.lnk"

Name "${NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
BrandingText "${NAME} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
; Both programs are signed as the launcher is, after makensis has written them.
!ifndef SIGN_ARGS
  !define SIGN_ARGS ""
!endif
!finalize '"${SIGN}" ${SIGN_ARGS} "%1"' = 0
!uninstfinalize '"${SIGN}" ${SIGN_ARGS} "%1"' = 0

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${NAME}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${NAME} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright ${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The per-user folder of programs. The variable is read first, as the launcher reads it for
; its own folders, so that both agree where a player's system moves them.
Function .onInit
  SetShellVarContext current
  ${If} $INSTDIR == ""
    ReadEnvStr $0 LOCALAPPDATA
    ${If} $0 == ""
      StrCpy $0 $LOCALAPPDATA
    ${EndIf}
    StrCpy $INSTDIR "$0\Programs\Quellmoor"
  ${EndIf}
FunctionEnd

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM}" "${EXE}"
  ; Only this version's licence texts: an older one's must not linger.
  RMDir /r "$INSTDIR\licences"
  SetOutPath "$INSTDIR\licences"
  File "${LICENCES}\*.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateDirectory "$SMPROGRAMS"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The player's game and its settings are theirs: they go only when the player says so, and a
; silent uninstall keeps them.
Function un.RemovePlayerFiles
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Also remove the installed game and its settings?$\n$\nChoose No to keep them for a later install." \
    /SD IDNO IDYES remove
  Return
  remove:
  ReadEnvStr $0 LOCALAPPDATA
  ${If} $0 == ""
    StrCpy $0 $LOCALAPPDATA
  ${EndIf}
  ReadEnvStr $1 APPDATA
  ${If} $1 == ""
    StrCpy $1 $APPDATA
  ${EndIf}
  ; Never a folder at the root of a drive, whatever the variables say.
  ${If} $0 != ""
    RMDir /r "$0\Quellmoor"
  ${EndIf}
  ${If} $1 != ""
    RMDir /r "$1\Quellmoor"
  ${EndIf}
FunctionEnd

Section Uninstall
  SetShellVarContext current
  Delete "$INSTDIR\${PROGRAM}"
  ; A self-update that was cut off leaves its temporary file beside the program.
  Delete "$INSTDIR\.quellmoor-launcher-*.tmp"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Call un.RemovePlayerFiles
SectionEnd
