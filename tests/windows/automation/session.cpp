// One run of qj-converter.exe in a folder of its own, and its windows and exit as seen from
// outside.
#include "tests/windows/automation/session.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/windows/automation/probe.h"

namespace automation {

namespace {

// Starts the program, finds its windows by process id and ends it again. The constructor polls
// with WaitFor until the main window is visible, and the other methods then work from that window
// and the process handle. TheSetup supplies the path and test conditions from the environment,
// read once. WaitForExit records that the process has ended, which tells the destructor whether
// anything is left to close.
std::wstring Environment(const wchar_t* name) {
    wchar_t value[2048] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 2048);
    // On success the length leaves out the terminating null; for a value too long for the buffer
    // it is the size needed, so 2048 or more counts as unset.
    return length > 0 && length < 2048 ? std::wstring(value, length) : std::wstring();
}

struct Search {
    DWORD process;
    std::vector<HWND>* found;
};

BOOL CALLBACK CollectOfProcess(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->process) search->found->push_back(window);
    return TRUE;
}

}  // namespace

const Setup& TheSetup() {
    static const Setup setup = [] {
        Setup s;
        s.converterExe = Environment(L"QJ_CONVERTER_EXE");
        const std::wstring dpi = Environment(L"QJ_EXPECTED_DPI");
        if (!dpi.empty()) s.expectedDpi = static_cast<UINT>(std::wcstoul(dpi.c_str(), nullptr, 10));
        s.fullDiskDir = Environment(L"QJ_FULL_DISK_DIR");
        s.smallDiskDir = Environment(L"QJ_SMALL_DISK_DIR");
        return s;
    }();
    return setup;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it runs at least once even with a zero timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

Session::Session(const std::wstring& folder) {
    const std::wstring& exe = TheSetup().converterExe;
    if (exe.empty()) throw std::runtime_error("QJ_CONVERTER_EXE is not set");
    // CreateProcessW may write into the command line, so it needs a buffer of its own; the quotes
    // keep a path with spaces one argument.
    std::wstring commandLine = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process_))
        throw std::runtime_error("cannot start qj-converter.exe");
    WaitFor([this] {
        for (HWND window : TopLevelWindows())
            if (ClassOf(window) == L"QjConverterForm" && IsWindowVisible(window)) {
                main_ = window;
                return true;
            }
        // Also ends the wait when the process has already exited; main_ is then still null, which
        // the check below turns into an exception.
        return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
    });
    // The destructor does not run when a constructor throws, so both handles are closed here.
    if (main_ == nullptr) {
        TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        throw std::runtime_error("qj-converter.exe showed no window");
    }
    // The window is up; wait until the program is idle in its message loop.
    WaitForInputIdle(process_.hProcess, 5000);
    Sync();
}

Session::~Session() {
    if (!ended_) {
        for (HWND box : Boxes()) PostMessageW(box, WM_CLOSE, 0, 0);
        PostMessageW(main_, WM_CLOSE, 0, 0);
        if (WaitForExit(10s) == STILL_ACTIVE) TerminateProcess(process_.hProcess, 99);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

std::vector<HWND> Session::TopLevelWindows() const {
    std::vector<HWND> windows;
    Search search{process_.dwProcessId, &windows};
    // EnumWindows returns only after the last callback, so the pointer to the local search stays
    // valid throughout.
    EnumWindows(&CollectOfProcess, reinterpret_cast<LPARAM>(&search));
    return windows;
}

std::vector<HWND> Session::Boxes() const {
    std::vector<HWND> boxes;
    for (HWND window : TopLevelWindows())
        if (ClassOf(window) == L"#32770" && IsWindowVisible(window)) boxes.push_back(window);
    return boxes;
}

HWND Session::WaitForBox(std::chrono::milliseconds timeout) const {
    HWND box = nullptr;
    WaitFor(
        [&] {
            const std::vector<HWND> boxes = Boxes();
            box = boxes.empty() ? nullptr : boxes.front();
            return box != nullptr;
        },
        timeout);
    return box;
}

std::vector<HWND> Session::Children() const {
    std::vector<HWND> children;
    for (HWND child = GetWindow(main_, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

void Session::Press(HWND button) const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 5000, &ignored);
}

void Session::Sync() const {
    DWORD_PTR ignored = 0;
    // WM_NULL asks nothing of the receiver; only the reply matters, and a timeout is not reported.
    SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
}

DWORD Session::WaitForExit(std::chrono::milliseconds timeout) {
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) !=
        WAIT_OBJECT_0)
        return STILL_ACTIVE;
    // Set only once the process is gone, so the destructor posts nothing to a window that no
    // longer exists.
    ended_ = true;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

}  // namespace automation
