// The error model every backend shares: the message an exception carries and the text the error
// box makes of it.
#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/ui/exception.h"
#include "tests/common/expected_layout.h"

namespace {

struct Case {
    std::string message;
    std::string shown;
};

TEST(ErrorBoxText, AppendsPeriodOnlyAfterCharactersSortingAfterIt) {
    // The box adds "." only after a character that sorts after it.
    const Case cases[] = {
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
    for (const Case& c : cases) EXPECT_EQ(ui::ErrorBoxText(c.message), c.shown) << c.message;
}

// The convert command's two errors, for each file it writes, as the error box must show them.
TEST(ErrorBoxText, ShowsEachFileErrorAsTheErrorBoxMust) {
    for (const expected::Sample& sample : expected::kSamples)
        for (const std::string_view form : {expected::kCannotCreate, expected::kCannotWrite}) {
            const std::string message = expected::Fill(form, sample.name);
            EXPECT_EQ(ui::ErrorBoxText(message), expected::ErrorBoxText(form, sample.name));
        }
}

struct Thrown {
    const char* what;
    std::exception_ptr error;
    std::string message;
};

// Start-up and the handlers tell the user the same about whatever they caught: a ui::Exception
// and any other std::exception by their message, anything else by nothing.
TEST(ExceptionMessage, IsTheMessageOfAnyStdExceptionAndEmptyOtherwise) {
    const std::string fileError =
        expected::Fill(expected::kCannotWrite, expected::kSamples[0].name);
    const Thrown cases[] = {
        {"ui::Exception", std::make_exception_ptr(ui::Exception(fileError)), fileError},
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

}  // namespace
