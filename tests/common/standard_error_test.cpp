// Standard error as start-up failures reach it: the text byte for byte, and nothing, with no
// failure, where the process has none.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cstdio>
#endif

#include <functional>
#include <string>

#include "platform/ui/application.h"

namespace {

// Runs `write` with the process's standard error sent to a temporary file, or with no standard
// error at all when `detached`, and returns what arrived in the file.
std::string CapturedStandardError(const std::function<void()>& write, bool detached = false) {
    std::string arrived;
#ifdef _WIN32
    wchar_t folder[MAX_PATH] = {};
    wchar_t path[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"qje", 0, path) == 0) {
        ADD_FAILURE() << "no temporary file";
        return arrived;
    }
    const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot open the temporary file";
        return arrived;
    }
    const HANDLE previous = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, detached ? nullptr : file);
    write();
    SetStdHandle(STD_ERROR_HANDLE, previous);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        arrived.append(buffer, read);
    CloseHandle(file);
#else
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return arrived;
    }
    std::fflush(stderr);
    const int previous = dup(STDERR_FILENO);
    if (detached)
        close(STDERR_FILENO);
    else
        dup2(fileno(file), STDERR_FILENO);
    write();
    dup2(previous, STDERR_FILENO);
    close(previous);
    std::rewind(file);
    char buffer[256];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) arrived.append(buffer, read);
    std::fclose(file);
#endif
    return arrived;
}

// Start-up failures are reported there, byte for byte, before any window exists; a program
// started from the desktop has no standard error, and writing to none is no failure.
TEST(WriteStandardError, WritesTheTextAsGivenAndNothingWhenThereIsNoStandardError) {
    const std::string reasons[] = {"qj-converter: Cannot open the display\n",
                                   "qj-converter: Ошибка\n", "no line end", ""};
    for (const std::string& reason : reasons)
        EXPECT_EQ(CapturedStandardError([&] { ui::WriteStandardError(reason); }), reason);

    EXPECT_EQ(CapturedStandardError([] { ui::WriteStandardError("lost\n"); }, true), "");
}

}  // namespace
