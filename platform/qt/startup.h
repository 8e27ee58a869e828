#pragma once
// What the program hands the Qt backend before the application starts: its command line.

namespace ui::qt {

// Kept for Qt, which wants the program's name; the program itself takes no arguments.
void SetCommandLine(int argc, char** argv);

}  // namespace ui::qt
