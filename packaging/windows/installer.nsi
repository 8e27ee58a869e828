; The per-user installer of QJ converter for Windows: no administrator rights, the program in
; %LOCALAPPDATA%\Programs\QJ converter (the 64-bit exe on 64-bit Windows, else the 32-bit one), a
; Start-menu shortcut that starts it in the user's Documents folder, where the files it writes
; are easy to find, and an uninstaller registered for the user that leaves those files alone.
; A wizard in Russian or English, whichever the system speaks. scripts/release.sh passes every input:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.2 -DEXE64=... -DEXE32=... -DICON=... -DREADME=...
;            -DLICENSE=... -DCOPYRIGHT=... -DOUTFILE=... installer.nsi
Unicode true
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!macro RequireDefine name
  !ifndef ${name}
    !error "installer.nsi needs -D${name}=..."
  !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine EXE64
!insertmacro RequireDefine EXE32
!insertmacro RequireDefine ICON
!insertmacro RequireDefine README
!insertmacro RequireDefine LICENSE
!insertmacro RequireDefine COPYRIGHT
!insertmacro RequireDefine OUTFILE

!define PRODUCT "QJ converter"
!define PUBLISHER "The QJ converter authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\org.qjconverter.qjconverter"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; The class of the program's main window: while one exists, a copy is running.
!define FORM_CLASS "QjConverterForm"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
; The progress page waits for Next, so that its log can be read.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(RunText)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for every system that speaks neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString RunText ${LANG_ENGLISH} "Run ${PRODUCT}"
LangString RunText ${LANG_RUSSIAN} "Запустить ${PRODUCT}"
LangString FinishText ${LANG_ENGLISH} "${PRODUCT} has been installed on your computer.$\r$\n$\r$\nStarted from the Start menu or from here, it writes its two files, gravir and ramka, into your Documents folder."
LangString FinishText ${LANG_RUSSIAN} "Программа ${PRODUCT} установлена на этот компьютер.$\r$\n$\r$\nЗапущенная из меню «Пуск» или отсюда, она записывает свои два файла, gravir и ramka, в папку «Документы»."
; Message boxes, with the lines broken by hand: Wine cuts the last letters of a long wrapped line.
LangString RunningOnInstall ${LANG_ENGLISH} "${PRODUCT} is running, and it cannot be replaced$\r$\nwhile it runs.$\r$\n$\r$\nClose its window and try again, or cancel$\r$\nthe installation: then nothing is changed."
LangString RunningOnInstall ${LANG_RUSSIAN} "Программа ${PRODUCT} запущена, и пока$\r$\nона работает, её нельзя заменить.$\r$\n$\r$\nЗакройте её окно и повторите попытку$\r$\nили отмените установку: тогда ничего$\r$\nне изменится."
LangString RunningOnUninstall ${LANG_ENGLISH} "${PRODUCT} is running, and it cannot be removed$\r$\nwhile it runs.$\r$\n$\r$\nClose its window and try again, or cancel:$\r$\nthen nothing is removed."
LangString RunningOnUninstall ${LANG_RUSSIAN} "Программа ${PRODUCT} запущена, и пока$\r$\nона работает, её нельзя удалить.$\r$\n$\r$\nЗакройте её окно и повторите попытку$\r$\nили отмените удаление: тогда ничего$\r$\nне будет удалено."
; One line each, for the log.
LangString StoppedOnInstall ${LANG_ENGLISH} "${PRODUCT} is running: nothing was installed or changed."
LangString StoppedOnInstall ${LANG_RUSSIAN} "Программа ${PRODUCT} запущена: ничего не установлено и не изменено."
LangString StoppedOnUninstall ${LANG_ENGLISH} "${PRODUCT} is running: nothing was removed."
LangString StoppedOnUninstall ${LANG_RUSSIAN} "Программа ${PRODUCT} запущена: ничего не удалено."
LangString ShortcutText ${LANG_ENGLISH} "Start-menu shortcut: ${PRODUCT}, started in the Documents folder"
LangString ShortcutText ${LANG_RUSSIAN} "Ярлык в меню «Пуск»: ${PRODUCT}, запуск в папке «Документы»"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"

; Returns once no copy of the program is running; while one is, asks the user to close it, and
; if the user cancels (in silent mode: at once) stops with exit code 2 before anything changed.
; Windows (and Wine) refuse to overwrite or delete a running exe: the window tells whom to ask,
; the exe opened for writing catches a copy that has no window (yet, or any more).
!macro DefineWaitForProgram un message stopped
  Function ${un}WaitForProgram
    StrCpy $1 0
    ${Do}
      FindWindow $0 "${FORM_CLASS}"
      ${If} $0 = 0
        ${IfNot} ${FileExists} "$INSTDIR\qj-converter.exe"
          Return
        ${EndIf}
        ClearErrors
        FileOpen $0 "$INSTDIR\qj-converter.exe" a
        ${IfNot} ${Errors}
          FileClose $0
          Return
        ${EndIf}
        ; A copy whose window has just closed takes a moment to end.
        IntOp $1 $1 + 1
        ${If} $1 < 10
          Sleep 200
          ${Continue}
        ${EndIf}
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(${message})" /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Abort "$(${stopped})"
    retry:
      StrCpy $1 0
    ${Loop}
  FunctionEnd
!macroend
!insertmacro DefineWaitForProgram "" RunningOnInstall StoppedOnInstall
!insertmacro DefineWaitForProgram "un." RunningOnUninstall StoppedOnUninstall

Section "${PRODUCT}"
  SetShellVarContext current
  Call WaitForProgram
  SetOutPath "$INSTDIR"
  ; The exe first: if it still cannot be written, nothing else has been replaced yet.
  SetOverwrite try
  ClearErrors
  ${If} ${RunningX64}
    File "/oname=qj-converter.exe" "${EXE64}"
  ${Else}
    File "/oname=qj-converter.exe" "${EXE32}"
  ${EndIf}
  ${If} ${Errors}
    RMDir "$INSTDIR"
    SetErrorLevel 2
    Abort "$(StoppedOnInstall)"
  ${EndIf}
  SetOverwrite on
  File "/oname=README.txt" "${README}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The folder current when CreateShortcut runs becomes the shortcut's "Start in". The log says
  ; what the shortcut does rather than "Output folder: ...\Documents", which reads as if the
  ; program went there.
  SetDetailsPrint none
  SetOutPath "$DOCUMENTS"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\qj-converter.exe" "" "$INSTDIR\qj-converter.exe" 0
  SetOutPath "$INSTDIR"
  SetDetailsPrint both
  DetailPrint "$(ShortcutText)"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qj-converter.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; From the finish page, as from the shortcut: started in Documents, where it writes its files.
Function StartProgram
  SetOutPath "$DOCUMENTS"
  Exec '"$INSTDIR\qj-converter.exe"'
  SetOutPath "$INSTDIR"
FunctionEnd

; Removes what the installer put there, one file at a time: whatever else is in the folder
; (files the program wrote when started there) stays, and so does the folder then. The exe goes
; first, so that a copy started meanwhile stops the uninstall before anything else is gone.
Section "Uninstall"
  SetShellVarContext current
  Call un.WaitForProgram
  ClearErrors
  Delete "$INSTDIR\qj-converter.exe"
  ${If} ${Errors}
    SetErrorLevel 2
    Abort "$(StoppedOnUninstall)"
  ${EndIf}
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
