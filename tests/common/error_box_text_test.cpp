// The error model shared by every backend: the text an exception gives the error box, and the
// one exception Run() raises when there is nothing to run.
#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "ui/application.h"
#include "ui/exception.h"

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
    {"Exclaims!", "Exclaims!"},    // '!' sorts before '.'
    {"Comma,", "Comma,"},          // ','
    {"Dash-", "Dash-"},            // '-'
    {"Trailing space ", "Trailing space "},
    {"Slash/", "Slash/."},         // '/' is the first character after '.'
    {"Digit 0", "Digit 0."},
    {"Ошибка", "Ошибка."},         // any non-ASCII last character sorts after '.'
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
    for (const Thrown& c : cases)
        EXPECT_EQ(ui::ExceptionMessage(c.error), c.message) << c.what;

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

}  // namespace
