; The per-user installer of QJ converter for Windows: no administrator rights, the program in
;   %LOCALAPPDATA%\Programs\QJ converter, or the folder an earlier install went to (the 64-bit exe
; on 64-bit Windows, else the 32-bit one), a Start-menu shortcut that starts it in the user's
; Documents folder, where the files it writes are easy to find, and an uninstaller registered for
; the user that leaves those files alone. There is one copy: installed into another folder than
; the earlier one, it moves there. A wizard in Russian or English, whichever the system speaks.
; scripts/release.sh passes every input:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.2 -DPRODUCT_NSH=<Windows build>/packaging/product.nsh
;            -DEXE64=... -DEXE32=... -DICON=... -DREADME=... -DLICENSE=... -DCOPYRIGHT=...
;            -DOUTFILE=... installer.nsi
Unicode true
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "WinMessages.nsh"

!macro RequireDefine name
  !ifndef ${name}
    !error "installer.nsi needs -D${name}=..."
  !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine PRODUCT_NSH
!insertmacro RequireDefine EXE64
!insertmacro RequireDefine EXE32
!insertmacro RequireDefine ICON
!insertmacro RequireDefine README
!insertmacro RequireDefine LICENSE
!insertmacro RequireDefine COPYRIGHT
!insertmacro RequireDefine OUTFILE

; PRODUCT, PUBLISHER and the summaries.
!include "${PRODUCT_NSH}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\org.qjconverter.qjconverter"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; The class of the program's main window: while one exists, a copy is running.
!define FORM_CLASS "QjConverterForm"
; The folder of the installed copy (its uninstall entry's InstallLocation) when it is not the one
; chosen now and its exe is still there: that copy moves.
Var OldDir

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The bottom line of every page; by default it names the build machine's NSIS.
BrandingText "${PRODUCT} ${VERSION}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; A reinstall or an upgrade goes where the program is, unless the user picks another folder.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

; The stock welcome text speaks of system files that an install for all users may replace.
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFolder
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ConfirmMove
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

!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ShowFolderToRemove
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for every system that speaks neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString WelcomeText ${LANG_ENGLISH} "Setup will install ${PRODUCT} ${VERSION} for you alone: it needs no administrator rights, and no system files are changed.$\r$\n$\r$\n$_CLICK"
LangString WelcomeText ${LANG_RUSSIAN} "Программа установит ${PRODUCT} ${VERSION} только для вас: права администратора не нужны, системные файлы не меняются.$\r$\n$\r$\n$_CLICK"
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
LangString MoveText ${LANG_ENGLISH} "${PRODUCT} is installed in$\r$\n$OldDir$\r$\n$\r$\nIt moves into the folder chosen here: the copy there$\r$\nis removed, files you saved in that folder stay.$\r$\n$\r$\nCancel offers its folder again."
LangString MoveText ${LANG_RUSSIAN} "Программа ${PRODUCT} установлена в папку$\r$\n$OldDir$\r$\n$\r$\nОна переносится в выбранную здесь папку:$\r$\nта копия удаляется, а ваши файлы$\r$\nв той папке остаются.$\r$\n$\r$\n«Отмена» снова предложит её папку."
LangString MovedText ${LANG_ENGLISH} "Moved here from $OldDir"
LangString MovedText ${LANG_RUSSIAN} "Перенесена сюда из папки $OldDir"
; The shortcut's description (its tooltip): the desktop entry's Comment on Linux, with the folder
; the files land in here.
LangString ShortcutDescription ${LANG_ENGLISH} "${SUMMARY_ENGLISH}, into your Documents folder"
LangString ShortcutDescription ${LANG_RUSSIAN} "${SUMMARY_RUSSIAN}, в папку «Документы»"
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
; The installer looks at the copy it moves ($OldDir) as well.
!macro DefineWaitForProgram un message stopped
  Function ${un}WaitForProgram
    StrCpy $1 0
    ${Do}
      FindWindow $0 "${FORM_CLASS}"
      ${If} $0 = 0
        Push "$INSTDIR"
        Call ${un}ExeHeld
        Pop $2
        ${If} $2 = 0
        ${AndIf} $OldDir != ""
          Push "$OldDir"
          Call ${un}ExeHeld
          Pop $2
        ${EndIf}
        ${If} $2 = 0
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
; Takes a folder, gives 1 when its qj-converter.exe is there and cannot be opened for writing.
!macro DefineExeHeld un
  Function ${un}ExeHeld
    Exch $0
    ${If} ${FileExists} "$0\qj-converter.exe"
      ClearErrors
      FileOpen $0 "$0\qj-converter.exe" a
      ${If} ${Errors}
        StrCpy $0 1
      ${Else}
        FileClose $0
        StrCpy $0 0
      ${EndIf}
    ${Else}
      StrCpy $0 0
    ${EndIf}
    Exch $0
  FunctionEnd
!macroend
!insertmacro DefineExeHeld ""
!insertmacro DefineExeHeld "un."

; Takes two folders, gives 1 when they are the same one, whatever the case or short names say.
!macro DefineSameFolder un
  Function ${un}SameFolder
    Exch $0
    Exch
    Exch $1
    Push $2
    Push $3
    ${If} $0 == $1
      StrCpy $0 1
    ${Else}
      GetFullPathName /SHORT $2 $0
      GetFullPathName /SHORT $3 $1
      ${If} $2 != ""
      ${AndIf} $2 == $3
        StrCpy $0 1
      ${Else}
        StrCpy $0 0
      ${EndIf}
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd
!macroend
!insertmacro DefineSameFolder ""
!insertmacro DefineSameFolder "un."

; The folder page shows the installed copy's folder with a backslash at its end; here it is
; written as the user would write it, as the move box and the entry write it. A drive's root
; keeps its backslash.
Function ShowFolder
  StrCpy $0 "$INSTDIR" 1 -1
  StrLen $1 "$INSTDIR"
  ${If} $0 == "\"
  ${AndIf} $1 > 3
    StrCpy $INSTDIR "$INSTDIR" -1
  ${EndIf}
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $0 $0 1019  ; the folder field
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$INSTDIR"
FunctionEnd

!insertmacro DefineWaitForProgram "" RunningOnInstall StoppedOnInstall
!insertmacro DefineWaitForProgram "un." RunningOnUninstall StoppedOnUninstall

; Sets OldDir.
Function FindOtherCopy
  ReadRegStr $OldDir HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $OldDir != ""
    Push $OldDir
    Push $INSTDIR
    Call SameFolder
    Pop $0
    ${If} $0 = 1
    ${OrIfNot} ${FileExists} "$OldDir\qj-converter.exe"
      StrCpy $OldDir ""
    ${EndIf}
  ${EndIf}
FunctionEnd

; Leaving the folder page for another folder than the installed copy's: the user agrees to the
; move, or Cancel puts that copy's folder back into the field.
Function ConfirmMove
  Call FindOtherCopy
  ${If} $OldDir != ""
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION "$(MoveText)" IDOK done
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $0 $0 1019  ; the folder field
    SendMessage $0 ${WM_SETTEXT} 0 "STR:$OldDir"
    Abort
  ${EndIf}
done:
FunctionEnd

Section "-${PRODUCT}" SectionMain
  SetShellVarContext current
  ; Silent, the folder page is not shown: the move is found here.
  Call FindOtherCopy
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
  CreateShortcut "${SHORTCUT}" "$INSTDIR\qj-converter.exe" "" "$INSTDIR\qj-converter.exe" 0 \
    SW_SHOWNORMAL "" "$(ShortcutDescription)"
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

  ; The earlier copy goes once this one is complete; the shortcut and the entry are this one's
  ; now. Files the program wrote there stay, and so does the folder then.
  ${If} $OldDir != ""
    Delete "$OldDir\qj-converter.exe"
    Delete "$OldDir\README.txt"
    Delete "$OldDir\LICENSE.txt"
    Delete "$OldDir\uninstall.exe"
    RMDir "$OldDir"
    DetailPrint "$(MovedText)"
  ${EndIf}
SectionEnd

; What the folder page shows as required: the bytes of the files this system gets, the
; uninstaller among them (makensis counts both exes and leaves the uninstaller out), in KB as the
; uninstall entry's EstimatedSize counts them.
!tempfile SIZES_NSH
!macro FileBytes name file
  !system 'echo "!define ${name} $(wc -c <"${file}")" >>"${SIZES_NSH}"' = 0
!macroend
!insertmacro FileBytes EXE64_BYTES "${EXE64}"
!insertmacro FileBytes EXE32_BYTES "${EXE32}"
!insertmacro FileBytes README_BYTES "${README}"
!insertmacro FileBytes LICENSE_BYTES "${LICENSE}"
!include "${SIZES_NSH}"
!delfile "${SIZES_NSH}"
Function .onInit
  InitPluginsDir
  WriteUninstaller "$PLUGINSDIR\uninstall.exe"
  FileOpen $0 "$PLUGINSDIR\uninstall.exe" r
  FileSeek $0 0 END $1
  FileClose $0
  Delete "$PLUGINSDIR\uninstall.exe"
  ${If} ${RunningX64}
    IntOp $1 $1 + ${EXE64_BYTES}
  ${Else}
    IntOp $1 $1 + ${EXE32_BYTES}
  ${EndIf}
  IntOp $1 $1 + ${README_BYTES}
  IntOp $1 $1 + ${LICENSE_BYTES}
  IntOp $1 $1 / 1024
  SectionSetSize ${SectionMain} $1
FunctionEnd

; The confirm page, too, writes the folder with a backslash at its end.
Function un.ShowFolderToRemove
  FindWindow $0 "#32770" "" $HWNDPARENT
  FindWindow $0 "Edit" "" $0
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$INSTDIR"
FunctionEnd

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
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The shortcut and the entry are this copy's unless the entry names another folder that is
  ; still there: a copy an older installer put beside this one keeps its own.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $1 1
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\qj-converter.exe"
    Push $0
    Push $INSTDIR
    Call un.SameFolder
    Pop $1
  ${EndIf}
  ${If} $1 = 1
    Delete "${SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
