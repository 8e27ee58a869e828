#pragma once
// Starting Qt's GUI on whichever platform Qt picks, and saying in one line why it cannot start,
// from what Qt itself reported while it tried.

#include <QApplication>
#include <memory>

namespace ui::qt {

// Makes the QApplication over argc and argv, which must outlive it. Qt's messages are held
// meanwhile and passed on once a platform has started. When Qt gives up (no platform could
// start, or the one that started ended there), and when the platform that started has no screen
// or cannot show a widget window, the process ends at once with the program's one line on
// standard error, made of Qt's reasons, and exit code 1: nothing else is alive yet.
std::unique_ptr<QApplication> StartGui(int& argc, char** argv);

}  // namespace ui::qt
