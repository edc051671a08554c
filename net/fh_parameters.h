#pragma once
// The two passes of the fh stage, callable on their own so that they can be
// timed apart. The stage runs them in this order, after setting the start
// values of Hidden_max and Hidden_min.
#include "frame/failure_place.h"
#include "frame/program.h"

// The range of every neuron's raw sum over the 60000 training images, in stored
// pixel order; pumps the window by time.
void Range_pass(Program& p);

// The mean of every neuron's scaled value over training images 1 to 1000, in
// T-pattern order.
void Mean_pass(Program& p);

// The place of a fault in either pass: the training image (0: not known) and the
// neuron (0 or less: not known) with its range as far as it was measured.
Failure_place Fh_failure_place(const Network_state& s, int neuron, int image);
