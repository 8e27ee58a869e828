// Reads the program's few options by hand, so they work with no display and no Qt at all.
#include "platform/qt/command_line.h"

#include <string_view>

namespace ui::qt {

namespace {

constexpr std::string_view kProgram = "qj-converter";

constexpr std::string_view kHelp =
    "Usage: qj-converter [OPTION]\n"
    "Opens the QJ converter window. Its button \"конвертировать\" writes the two sample\n"
    "part programs, gravir and ramka, into the current folder: the folder the program\n"
    "is started from (from the applications menu, the home folder).\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the version and exit\n";

// Builds the result for a bad argument from scratch: message in `err`, `out` left alone, exit code
// 2. For `-x` the first line reads "qj-converter: unknown option '-x'".
CommandLineResult Refuse(std::string_view what, std::string_view argument) {
    CommandLineResult result;
    result.action = CommandLineResult::Action::Exit;
    result.exitCode = 2;
    result.err =
        std::string(kProgram) + ": " + std::string(what) + " '" + std::string(argument) + "'\n";
    result.err += "Try '" + std::string(kProgram) + " --help' for more information.\n";
    return result;
}

}  // namespace

// Prints and exits nothing itself: text and exit code go back in the result for the caller to act
// on.
CommandLineResult ParseCommandLine(int argc, const char* const* argv, const std::string& version) {
    CommandLineResult result;
    // With no argument the result keeps its default action, unlike every later path, which sets
    // Exit.
    if (argc < 2 || argv == nullptr) return result;
    // One option is all the program takes; the first argument decides.
    const std::string_view argument = argv[1] != nullptr ? argv[1] : "";
    if (argument == "-h" || argument == "--help") {
        result.out = kHelp;
    } else if (argument == "-v" || argument == "--version") {
        result.out.append(kProgram).append(" ").append(version).append("\n");
    } else if (argument.size() > 1 && argument[0] == '-') {
        // The length test keeps an empty argument from being indexed and sends a lone "-" to the
        // branch below; "--" counts as an unknown option.
        return Refuse("unknown option", argument);
    } else {
        return Refuse("unexpected argument", argument);
    }
    // `--help extra` is refused over "extra", and the help text already put in `out` is dropped
    // with this result.
    if (argc > 2) return Refuse("unexpected argument", argv[2] != nullptr ? argv[2] : "");
    result.action = CommandLineResult::Action::Exit;
    return result;
}

}  // namespace ui::qt
