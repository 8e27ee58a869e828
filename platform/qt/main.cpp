// The program's main() on Linux: hands the command line to the backend and runs AppMain().
#include <csignal>

#include "qt/startup.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ui::qt::SetCommandLine(argc, argv);
    // Past a file-size limit, a write should fail and be reported, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return AppMain();
}
