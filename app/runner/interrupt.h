#pragma once
// Ctrl-C (SIGINT) or SIGTERM acts as the window's Stop button: training ends
// after the epoch in progress and the tests still run. A second signal ends the
// process at once. This is how a run of 0 or fewer epochs is brought to an end.
namespace runner {

void Install_stop_on_interrupt();
// Whether a signal has asked for a stop since the last call; clears the request.
bool Take_interrupt();

}  // namespace runner
