; The Windows installer of Gatewright, made by scripts/package-windows.sh with makensis:
;   makensis -DVERSION=0.1.0 -DSTAGE=<folder with the files> -DOUTFILE=<installer.exe> gatewright.nsi
; It installs the program, its German resource module, its message catalogs and its README
; into the agent's folder (the folder of the agent service's registered command, else the
; agent's default folder below Program Files), in a folder "Gatewright" of its own; gives
; the installed program a trace log folder that its users may write; and registers the
; uninstaller. /S installs silently; /D=<folder> (last on the command line) chooses
; another folder.
Unicode true
; A 64-bit installer: it runs where 32-bit programs cannot (Wine without its 32-bit half).
Target amd64-unicode
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include x64.nsh

!define PRODUCT "Gatewright"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Gatewright"
!define AGENT_SERVICE_KEY "SYSTEM\CurrentControlSet\Services\TBX8"
!define SETUP_KEY "SOFTWARE\Corvane\Fleetwise\Setup"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Corvane\Shared Files\Gatewright"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Corvane"

; Its pages in English or German, as the user's display language is: the program itself
; speaks both.
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\German.nlf"
LangString NEEDS_64_BIT ${LANG_ENGLISH} "${PRODUCT} needs 64-bit Windows."
LangString NEEDS_64_BIT ${LANG_GERMAN} "${PRODUCT} braucht ein 64-Bit-Windows."

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The agent's folder from its service's registered command, as the program finds it: a
; quoted program path, else the command up to its first blank; the folder is what comes
; before the last separator. Empty when the agent service is not registered.
Function AgentFolder
  ReadRegStr $0 HKLM "${AGENT_SERVICE_KEY}" "ImagePath"
  ${If} $0 == ""
    Return
  ${EndIf}
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 "" 1
    ${WordFind} $0 '"' "+1{" $0
  ${Else}
    ${WordFind} $0 " " "+1{" $0
  ${EndIf}
  ${GetParent} $0 $0
FunctionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "$(NEEDS_64_BIT)" /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ; /D= on the command line has set the folder already: it stays.
  ${If} $INSTDIR == "$PROGRAMFILES64\Corvane\Shared Files\Gatewright"
    Call AgentFolder
    ${If} $0 != ""
      StrCpy $INSTDIR "$0\Gatewright"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Gatewright"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\gatewright.exe"
  File "${STAGE}\DEUgwrt.dll"
  File "${STAGE}\*.strings.xml"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The trace log of the installed program: beside it only administrators could write, so
  ; LogPath names a folder below ProgramData, unless the agent's setup names one already.
  ReadRegStr $0 HKLM "${SETUP_KEY}" "LogPath"
  ${If} $0 == ""
    StrCpy $0 "$APPDATA\Corvane\Gatewright"
    CreateDirectory "$0"
    WriteRegStr HKLM "${SETUP_KEY}" "LogPath" "$0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "GatewrightLogPath" "$0"
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Corvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\gatewright.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; Removes what the installer put there, by name: the folder may hold the agent's files
; or the trace log, which stay.
Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\gatewright.exe"
  Delete "$INSTDIR\DEUgwrt.dll"
  Delete "$INSTDIR\*.strings.xml"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ; LogPath goes only when it is still the one the installer wrote; the log stays.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "GatewrightLogPath"
  ReadRegStr $1 HKLM "${SETUP_KEY}" "LogPath"
  ${If} $0 != ""
  ${AndIf} $0 == $1
    DeleteRegValue HKLM "${SETUP_KEY}" "LogPath"
    DeleteRegKey /ifempty HKLM "${SETUP_KEY}"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
