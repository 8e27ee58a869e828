// The command line and the icon pictures the program registers before it starts.
#include "qt/startup.h"

#include <vector>

#include "qt/startup_state.h"

namespace ui::qt {

StartupState& Startup() {
    static StartupState state;
    return state;
}

void SetCommandLine(int argc, char** argv) {
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) Startup().programName = argv[0];
}

bool RegisterIconImage(const unsigned char* png, std::size_t size) {
    Startup().iconImages.push_back({png, size});
    return true;
}

}  // namespace ui::qt
