// The program's main() on Linux: answers its command-line options, then hands the command line
// to the backend and runs AppMain().
#include <csignal>
#include <cstdio>

#include "platform/qt/command_line.h"
#include "platform/qt/startup.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    // Before anything of Qt: --help and --version must work where there is no display.
    const ui::qt::CommandLineResult options = ui::qt::ParseCommandLine(argc, argv, QJ_VERSION);
    if (options.action == ui::qt::CommandLineResult::Action::Exit) {
        std::fputs(options.out.c_str(), stdout);
        std::fputs(options.err.c_str(), stderr);
        return std::fflush(stdout) == 0 ? options.exitCode : 1;
    }
    ui::qt::SetCommandLine(argc, argv);
    // Past a file-size limit, a write should fail and be reported, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return AppMain();
}
