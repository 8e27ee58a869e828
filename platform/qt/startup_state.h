#pragma once
// The backend's record of what the program handed it before start-up (see startup.h).

namespace ui::qt {

struct StartupState {
    // argv[0] of the QApplication: Qt takes the program's name from it.
    const char* programName = "qj-converter";
};

StartupState& Startup();

}  // namespace ui::qt
