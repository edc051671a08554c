#include "app/runner/interrupt.h"

#include <csignal>

namespace runner {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void On_signal(int signal) {
    interrupted = 1;
    std::signal(signal, SIG_DFL);  // the next one ends the process
}

}  // namespace

void Install_stop_on_interrupt() {
    std::signal(SIGINT, On_signal);
    std::signal(SIGTERM, On_signal);
}

bool Take_interrupt() {
    if (!interrupted) return false;
    interrupted = 0;
    return true;
}

}  // namespace runner
