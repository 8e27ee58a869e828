// The program's entry point on Windows: wide-character start-up, then the common AppMain().
#include <windows.h>

#include "platform/ui/application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return AppMain();
}
