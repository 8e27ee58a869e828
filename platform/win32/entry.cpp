// The program's entry point on Windows: wide-character start-up, then the common AppMain().
#include <windows.h>

#include "platform/ui/application.h"
#include "platform/ui/file_stream.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // A run killed while writing a file in place left it torn: it gets its old bytes back first.
    ui::RollBackInterruptedWrites();
    return AppMain();
}
