// The error model shared by every backend: the text an exception gives the error box, and the
// one exception Run() raises when there is nothing to run.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cstdio>
#endif

#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/exception.h"

namespace {

struct Case {
    const char* message;
    const char* shown;
};

// The box adds "." only after a character that sorts after it.
const Case kCases[] = {
    {"Cannot create file gravir", "Cannot create file gravir."},
    {"Cannot write file ramka", "Cannot write file ramka."},
    {"", ""},
    {"Already ends.", "Already ends."},
    {"Exclaims!", "Exclaims!"},  // '!' sorts before '.'
    {"Comma,", "Comma,"},        // ','
    {"Dash-", "Dash-"},          // '-'
    {"Trailing space ", "Trailing space "},
    {"Slash/", "Slash/."},  // '/' is the first character after '.'
    {"Digit 0", "Digit 0."},
    {"Ошибка", "Ошибка."},  // any non-ASCII last character sorts after '.'
};

TEST(ErrorBoxText, AppendsPeriodOnlyAfterCharactersSortingAfterIt) {
    for (const Case& c : kCases) EXPECT_EQ(ui::ErrorBoxText(c.message), c.shown) << c.message;
}

struct Thrown {
    const char* what;
    std::exception_ptr error;
    const char* message;
};

// Start-up and the handlers tell the user the same about whatever they caught: a ui::Exception
// and any other std::exception by their message, anything else by nothing.
TEST(ExceptionMessage, IsTheMessageOfAnyStdExceptionAndEmptyOtherwise) {
    const Thrown cases[] = {
        {"ui::Exception", std::make_exception_ptr(ui::Exception("Cannot write file ramka")),
         "Cannot write file ramka"},
        {"std::runtime_error", std::make_exception_ptr(std::runtime_error("Out of handles")),
         "Out of handles"},
        {"std::logic_error", std::make_exception_ptr(std::logic_error("Ошибка")), "Ошибка"},
        {"an int", std::make_exception_ptr(42), ""},
        {"a string literal", std::make_exception_ptr("not a std::exception"), ""},
        {"no exception", nullptr, ""},
    };
    for (const Thrown& c : cases) EXPECT_EQ(ui::ExceptionMessage(c.error), c.message) << c.what;

    // Inside a catch block, which is where start-up and the message loop ask.
    try {
        throw std::bad_alloc();
    } catch (...) {
        EXPECT_EQ(ui::ExceptionMessage(std::current_exception()), std::bad_alloc().what());
    }
}

// Every backend refuses to run a loop that nothing could end, in the same words.
TEST(ApplicationRun, WithoutAMainFormRaisesTheWidgetLayersException) {
    ui::Application& app = ui::Application::Instance();
    ASSERT_EQ(app.MainForm(), nullptr);
    try {
        app.Run();
        ADD_FAILURE() << "Run() returned";
    } catch (const ui::Exception& error) {
        EXPECT_STREQ(error.what(), "The application has no main form");
    }
}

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
