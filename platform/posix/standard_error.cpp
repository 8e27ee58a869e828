// Standard error on POSIX systems: where start-up failures are told before any window exists.
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/ui/application.h"

namespace ui {

void WriteStandardError(std::string_view text) {
    // Whatever the descriptor takes; a failed write has nowhere else to be reported.
    while (!text.empty()) {
        const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace ui
