// A program that imports what qj-converter.exe must not: a Windows 10 function directly, and a
// function by its ordinal alone (InitCommonControls as comctl32.dll's 17, through an import
// library made from import_fixture_ordinal.def). The import check has to reject both.
#include <windows.h>

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    InitCommonControls();
    return static_cast<int>(GetDpiForWindow(nullptr));
}
