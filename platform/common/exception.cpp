// The texts an error turns into before the error box shows it.
#include "platform/ui/exception.h"

namespace ui {

std::string ExceptionMessage(const std::exception_ptr& error) {
    if (error == nullptr) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return {};
    }
}

std::string ErrorBoxText(const std::string& message) {
    // Compared as bytes: the lead byte of any non-ASCII UTF-8 character sorts after "." too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}

}  // namespace ui
