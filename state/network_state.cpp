/*
 * Allocates the zero-filled record on the heap and resets its work vectors and weights in place
 * over their full declared ranges, leaving data sets, fh values and run parameters alone.
 */
#include "state/network_state.h"

#include <algorithm>

std::unique_ptr<Network_state> Make_network_state() {
    return std::make_unique<Network_state>();  // value-initialised: every member zero
}

void Clear_network(Network_state& s) {
    std::ranges::fill(s.Y, 0.0);
    std::ranges::fill(s.Hidden, 0.0);
    std::ranges::fill(s.Output, 0.0);
    std::ranges::fill(s.Output_error, 0.0);
    for (auto& row : s.W1) std::ranges::fill(row, 0.0);
    for (auto& row : s.W2) std::ranges::fill(row, 0.0);
    for (auto& row : s.W2_step) std::ranges::fill(row, 0.0);
}
