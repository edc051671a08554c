/*
 * The signal handler only sets a flag and prints an answer; the run polls Take_interrupt from
 * ordinary code and decides there what to stop. Set_stop_effect keeps the index of that answer in
 * step with the stage. State shared with the handler is volatile sig_atomic_t, the type a handler
 * may write while other code is interrupted.
 */
#include "app/runner/interrupt.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace runner {
namespace {

volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t effect = static_cast<int>(Stop_effect::Before_training);
volatile std::sig_atomic_t on_terminal = 0;

// Indexed by Stop_effect.
const char* const Answers[] = {
    "quorbel-run: stop requested; training will end after its first epoch, and the tests run to the end. "
    "A second Ctrl-C ends the program now.\n",
    "quorbel-run: stop requested; training ends after the epoch in progress, and the tests run to the end. "
    "A second Ctrl-C ends the program now.\n",
    "quorbel-run: stop requested, but training is over: the tests run to the end. "
    "A second Ctrl-C ends the program now.\n",
};

// Only async-signal-safe calls here.
extern "C" void On_signal(int) {
    interrupted = 1;
    // The next one, of either kind, ends the process.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // A terminal echoes ^C without ending the line, so the answer would otherwise follow it.
    if (on_terminal) (void)!::write(STDERR_FILENO, "\n", 1);
    const char* answer = Answers[effect];
    (void)!::write(STDERR_FILENO, answer, std::strlen(answer));
}

}  // namespace

void Install_stop_on_interrupt(bool terminal) {
    on_terminal = terminal ? 1 : 0;
    std::signal(SIGINT, On_signal);
    std::signal(SIGTERM, On_signal);
}

void Set_stop_effect(Stop_effect e) { effect = static_cast<int>(e); }

bool Take_interrupt() {
    if (!interrupted) return false;
    interrupted = 0;
    return true;
}

}  // namespace runner
