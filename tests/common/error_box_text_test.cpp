#include <gtest/gtest.h>

#include <string>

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

}  // namespace
