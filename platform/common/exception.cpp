#include "ui/exception.h"

namespace ui {

std::string ErrorBoxText(const std::string& message) {
    // Compared as bytes: the lead byte of any non-ASCII UTF-8 character sorts after "." too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

}  // namespace ui
