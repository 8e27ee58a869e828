// A program that imports a Windows 10 function directly, as qj-converter.exe must not: the
// import check has to reject it.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return static_cast<int>(GetDpiForWindow(nullptr));
}
