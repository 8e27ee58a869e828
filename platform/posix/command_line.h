#pragma once
// The program's command line on Linux, read before any GUI exists: --help and --version answer
// without a display, anything else the program does not take is refused.

#include <string>

namespace ui::posix {

// What the command line asks for: start the program, or print these texts and exit with the code.
struct CommandLineResult {
    enum class Action { Start, Exit };
    Action action = Action::Start;
    int exitCode = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
};

// Reads argv (argv[0] is the program). With no arguments the program starts as usual. The help
// is in Russian when the locale for messages is (LC_ALL, else LC_MESSAGES, else LANG), as the
// window is; in English otherwise.
CommandLineResult ParseCommandLine(int argc, const char* const* argv, const std::string& version);

}  // namespace ui::posix
