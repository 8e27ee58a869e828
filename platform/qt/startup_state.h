#pragma once
// The backend's record of what was registered before start-up (see startup.h).

#include <cstddef>
#include <vector>

namespace ui::qt {

struct IconImage {
    const unsigned char* png;
    std::size_t size;
};

struct StartupState {
    const char* programName = "qj-converter";
    std::vector<IconImage> iconImages;
};

// Function-local, so that registrations from static initializers find it constructed.
StartupState& Startup();

}  // namespace ui::qt
