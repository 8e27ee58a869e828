// The automation program: GoogleTest cases against a running qj-converter.exe, and one helper
// for the shell scripts that drive the window with a real mouse:
//   qj-automation.exe locate NAME          prints the screen point at the centre of control NAME
//   qj-automation.exe verify-files FOLDER  fails unless FOLDER holds each sample file as it must
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/common/expected_files.h"
#include "tests/windows/automation/expected.h"
#include "tests/windows/automation/probe.h"

namespace {

HWND FindConverterWindow() {
    return FindWindowW(L"QjConverterForm", automation::kCaption.data());
}

int Locate(const char* name) {
    const HWND main = FindConverterWindow();
    const std::size_t index = automation::IndexOf(name);
    if (main == nullptr || index >= automation::kControls.size()) return 1;
    HWND child = GetWindow(main, GW_CHILD);
    for (std::size_t i = 0; i < index && child != nullptr; ++i)
        child = GetWindow(child, GW_HWNDNEXT);
    if (child == nullptr) return 1;
    RECT rect{};
    GetWindowRect(child, &rect);
    std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return 0;
}

int VerifyFiles(const char* folder) {
    int status = 0;
    for (const expected::File& file : expected::Files()) {
        const std::filesystem::path path = std::filesystem::path(folder) / file.wideName;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        if (bytes == file.bytes) continue;
        std::fprintf(stderr, "%s: %zu bytes, not the image\n", path.string().c_str(), bytes.size());
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Every check reads another program's window in screen pixels. A process that declares no
    // awareness gets those scaled to 96 dpi on a scaled desktop (Windows does, and Wine from 10
    // on). Per monitor (v2) where the system knows it; Wine 8 refuses both versions, its
    // processes being per-monitor aware from the start.
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    const DPI_AWARENESS awareness =
        GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
    if (awareness != DPI_AWARENESS_PER_MONITOR_AWARE) {
        std::fprintf(stderr, "qj-automation: not per-monitor DPI aware (awareness %d)\n",
                     static_cast<int>(awareness));
        return 1;
    }
    if (argc == 3 && std::string(argv[1]) == "locate") return Locate(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "verify-files") return VerifyFiles(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
