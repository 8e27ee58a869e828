// Keeps Wine's desktop process running for a whole benchmark run. Wine ends that process about a
// second after the last program that used the desktop has gone, and the next program to start
// then waits for a new one (about 150 ms here): which launch pays it would depend on how long
// the launch before took, not on the program. This program uses the desktop through a window
// that is never shown and waits until it is ended.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    if (CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                        nullptr) == nullptr)
        return 1;
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
