// The program's entry point on Linux and other POSIX systems: answers the command-line options,
// then runs the common AppMain() with the GUI backend that CMake linked.
#include <csignal>
#include <cstdio>

#include "platform/posix/command_line.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    // Before any GUI: --help and --version must work where there is no display.
    const ui::posix::CommandLineResult options =
        ui::posix::ParseCommandLine(argc, argv, QJ_VERSION);
    if (options.action == ui::posix::CommandLineResult::Action::Exit) {
        std::fputs(options.out.c_str(), stdout);
        std::fputs(options.err.c_str(), stderr);
        return std::fflush(stdout) == 0 ? options.exitCode : 1;
    }
    // Past a file-size limit, a write should fail and be reported, not kill the program. So
    // should a write to a connection whose other end has gone: the display server's (the
    // program then ends as it does when it loses its display) or a pipe's reader.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    return AppMain();
}
