// Reads the program's few options by hand, so they work with no display and no toolkit at all.
#include "platform/posix/command_line.h"

#include <cstdlib>
#include <string_view>

namespace ui::posix {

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

constexpr std::string_view kHelpRussian =
    "Использование: qj-converter [ПАРАМЕТР]\n"
    "Открывает окно QJ converter. Его кнопка «конвертировать» записывает в текущую\n"
    "папку два образца управляющих программ, gravir и ramka. Текущая папка — та,\n"
    "из которой запущена программа (из меню приложений — домашняя папка).\n"
    "\n"
    "  -h, --help     показать эту справку и выйти\n"
    "  -v, --version  показать версию и выйти\n";

// The locale messages are shown in, by POSIX's order; an empty variable counts as unset.
std::string_view MessagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return {};
}

// language[_territory][.codeset][@modifier]. The help is UTF-8, so a Russian locale with another
// codeset (KOI8-R, CP1251) gets the English one rather than letters its terminal cannot show.
bool RussianMessages(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language != "ru") return false;
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return true;
    std::string_view codeset = locale.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    std::string lower;
    for (const char c : codeset)
        if (c != '-') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "utf8";
}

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

CommandLineResult ParseCommandLine(int argc, const char* const* argv, const std::string& version) {
    CommandLineResult result;
    if (argc < 2 || argv == nullptr) return result;
    // One option is all the program takes; the first argument decides.
    const std::string_view argument = argv[1] != nullptr ? argv[1] : "";
    if (argument == "-h" || argument == "--help") {
        result.out = RussianMessages(MessagesLocale()) ? kHelpRussian : kHelp;
    } else if (argument == "-v" || argument == "--version") {
        result.out.append(kProgram).append(" ").append(version).append("\n");
    } else if (argument.size() > 1 && argument[0] == '-') {
        return Refuse("unknown option", argument);
    } else {
        return Refuse("unexpected argument", argument);
    }
    if (argc > 2) return Refuse("unexpected argument", argv[2] != nullptr ? argv[2] : "");
    result.action = CommandLineResult::Action::Exit;
    return result;
}

}  // namespace ui::posix
