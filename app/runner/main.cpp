// quorbel-run: one Quorbel experiment from the command line, on the headless window.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/runner/interrupt.h"
#include "app/runner/runner_main.h"

int main(int argc, char** argv) {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    runner::Install_stop_on_interrupt(terminal);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runner::Runner_main(args, std::cout, std::cerr, terminal);
}
