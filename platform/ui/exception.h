#pragma once
// The widget layer's exception: every failure the program shows to the user travels as one.

#include <exception>
#include <stdexcept>
#include <string>

namespace ui {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// What the user is told about an exception, wherever it was caught: the message of any
// std::exception (ui::Exception or not), and nothing for anything else or for no exception.
std::string ExceptionMessage(const std::exception_ptr& error);

// The text the error box shows for a message: a "." is added when the message is not empty and
// its last character sorts after ".".
std::string ErrorBoxText(const std::string& message);

}  // namespace ui
