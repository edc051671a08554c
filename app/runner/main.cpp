// quorbel-run: one Quorbel experiment from the command line, on the headless window.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/runner/interrupt.h"
#include "app/runner/runner_main.h"

int main(int argc, char** argv) {
    // A reader of stderr or stdout that has gone makes the write fail rather than
    // end the run: a lost note must not lose the report, and a report that cannot
    // be written is said so with its own status.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    runner::Install_stop_on_interrupt(terminal);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runner::Runner_main(args, std::cout, std::cerr, terminal);
}
