#pragma once
// The widget layer's exception: every failure the program shows to the user travels as one.

#include <stdexcept>
#include <string>

namespace ui {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The text the error box shows for a message: a "." is added when the message is not empty and
// its last character sorts after ".".
std::string ErrorBoxText(const std::string& message);

}  // namespace ui
