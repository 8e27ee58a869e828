#pragma once
// The widget layer's exception: every failure the program shows to the user travels as one.

#include <exception>
#include <string>
#include <utility>

namespace ui {

// Holds its message in a std::string of its own rather than deriving from std::runtime_error,
// whose reference-counted copy of the text would bring a second string implementation into the
// Windows executables.
class Exception : public std::exception {
  public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    std::string Message() const { return message_; }

  private:
    std::string message_;
};

// What the user is told about an exception, wherever it was caught: the message of any
// std::exception (ui::Exception or not), and nothing for anything else or for no exception.
std::string ExceptionMessage(const std::exception_ptr& error);

// The text the error box shows for a message: a "." is added when the message is not empty and
// its last character sorts after ".".
std::string ErrorBoxText(const std::string& message);

}  // namespace ui
