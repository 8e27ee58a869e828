#pragma once
// One run of qj-converter.exe in a folder of its own, watched from outside the way a user's
// tools would: through its process, its windows and window messages.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/scratch_folder.h"

namespace automation {

using namespace std::chrono_literals;

// What the test run was started with: the program under test and the conditions around it.
struct Setup {
    std::wstring converterExe;  // QJ_CONVERTER_EXE
    UINT expectedDpi = 96;      // QJ_EXPECTED_DPI: the resolution the prefix is set to
    std::wstring fullDiskDir;   // QJ_FULL_DISK_DIR: a nearly full file system, if one was mounted
    std::wstring smallDiskDir;  // QJ_SMALL_DISK_DIR: a small empty one (32 KiB), if mounted
};
const Setup& TheSetup();

// Polls `done` until it holds or `timeout` passes; true when it held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);

// An empty folder that is removed with everything in it afterwards.
using testing_support::ScratchFolder;

class Session {
  public:
    // Starts the program with `folder` as its current folder and waits for its main window.
    explicit Session(const std::wstring& folder);
    // Closes the main window like the title bar does and waits for the process to end.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    HWND Main() const { return main_; }
    DWORD ProcessId() const { return process_.dwProcessId; }
    DWORD ThreadId() const { return GetWindowThreadProcessId(main_, nullptr); }
    HANDLE Process() const { return process_.hProcess; }

    // The program's top-level windows, in the system's z-order.
    std::vector<HWND> TopLevelWindows() const;
    // The message box the program shows, once one is up; null when none came.
    HWND WaitForBox(std::chrono::milliseconds timeout = 10s) const;
    std::vector<HWND> Boxes() const;
    // The main window's children in z-order, which is their creation and tab order.
    std::vector<HWND> Children() const;
    // Waits until the program has handled every message sent to it so far. Not a posted one: a
    // thread handles sent messages before posted ones, so a posted click may still be waiting.
    void Sync() const;
    // Clicks a button whose command opens no box and returns once the command has run. A click
    // posted and then followed by Sync() may still be queued: a sent message goes first.
    void Press(HWND button) const;
    // The exit code once the process has ended; STILL_ACTIVE if it has not within `timeout`.
    DWORD WaitForExit(std::chrono::milliseconds timeout = 10s);

  private:
    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
    bool ended_ = false;
};

}  // namespace automation
