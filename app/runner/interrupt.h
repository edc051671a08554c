#pragma once
// Ctrl-C (SIGINT) or SIGTERM acts as the window's Stop button: training ends
// after the epoch in progress and the tests still run. A second signal ends the
// process at once. This is how a run of 0 or fewer epochs is brought to an end.
// The first signal is answered at once on stderr with what it will do, since in
// most stages nothing is seen to change.
namespace runner {

// Where the run is, for the answer to a signal.
enum class Stop_effect {
    Before_training,  // the stop waits for training, which then ends after its first epoch
    Training,         // training ends after the epoch in progress
    After_training,   // training is over: the tests run to the end
};

// `terminal`: whether stderr is one, where the answer starts on a line of its own.
void Install_stop_on_interrupt(bool terminal = false);
void Set_stop_effect(Stop_effect effect);
// Whether a signal has asked for a stop since the last call; clears the request.
bool Take_interrupt();

}  // namespace runner
