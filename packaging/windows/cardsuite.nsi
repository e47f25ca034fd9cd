; The Windows installer of cardsuite, made by scripts/windows-program:
;   makensis -DVERSION=0.1.0 -DSTAGE=<the program's folder> -DOUTFILE=<setup.exe> cardsuite.nsi
; It installs the program's folder as it is, a Start menu entry and an uninstaller, and registers the
; uninstaller with Windows. "/S" installs without asking (the checks under Wine use it).
; A 64-bit installer for a 64-bit program (and Wine 64 runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "x64.nsh"

Name "cardsuite ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\cardsuite"
InstallDirRegKey HKLM "Software\cardsuite" "InstallDir"
RequestExecutionLevel admin
BrandingText "cardsuite ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\cardsuite"

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\cardsuite.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "TradChinese"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "cardsuite needs 64-bit Windows."
        Abort
    ${EndIf}
    SetRegView 64
    !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "cardsuite" Program
    SectionIn RO
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateDirectory "$SMPROGRAMS\cardsuite"
    CreateShortCut "$SMPROGRAMS\cardsuite\cardsuite.lnk" "$INSTDIR\cardsuite.exe"
    CreateShortCut "$SMPROGRAMS\cardsuite\Uninstall cardsuite.lnk" "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "Software\cardsuite" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "cardsuite"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "cardsuite"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\cardsuite.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; The user's data (%APPDATA%\cardsuite: messages, contacts, traffic totals) stays; the start at login goes.
    DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "cardsuite"
    Delete "$SMPROGRAMS\cardsuite\cardsuite.lnk"
    Delete "$SMPROGRAMS\cardsuite\Uninstall cardsuite.lnk"
    RMDir "$SMPROGRAMS\cardsuite"
    RMDir /r "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\cardsuite"
SectionEnd
