// The command line the program hands the backend before it starts.
#include "platform/qt/startup.h"

#include "platform/qt/startup_state.h"

namespace ui::qt {

StartupState& Startup() {
    static StartupState state;
    return state;
}

void SetCommandLine(int argc, char** argv) {
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) Startup().programName = argv[0];
}

}  // namespace ui::qt
