#pragma once
// What the program hands the Qt backend before the application starts: its command line and
// the pictures of its icon.

#include <cstddef>

namespace ui::qt {

// Kept for Qt, which wants the program's name; the program itself takes no arguments.
void SetCommandLine(int argc, char** argv);

// One size of the program's icon as PNG bytes that live for the whole run. Returns true so a
// generated source can register its pictures from a static initializer.
bool RegisterIconImage(const unsigned char* png, std::size_t size);

}  // namespace ui::qt
