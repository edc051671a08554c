#pragma once
#include "frame/failure_place.h"
#include "frame/program.h"

// The error terms of the outputs against the target of training image n, then
// the change of every used W2 weight, from the hidden values `hidden[0..P]`.
void Update_W2(Network_state& s, int n, const double* hidden);

// Fills the cache with the fh-normalised hidden values of all training images.
void Fill_hidden_cache(Program& p);

// One epoch over the cached hidden values: a back-propagation step for each
// training image in stored order, pumping the window by time.
void Run_epoch(Program& p);

// The place of a fault in training: the epoch, the training image, and the
// hidden neuron (filling the cache) or the output (a training step) whose value
// left the range; an index below 0 when none did (an overflow that rounded to a
// finite value, say).
enum class Training_item { Neuron, Output };
Failure_place Training_failure_place(const Network_state& s, int image, Training_item item, int index);

// The output of a training step that raised a fault, from the hidden values
// `hidden[0..P]` it took: the first output k whose value, error term, or a W2
// weight or step of column k is not finite; else the first whose sum and
// sigmoid, formed again in `arithmetic`, raise a fault; -1 when none does. It
// clears the status flags as it goes: for the error path, once the fault has
// been read.
int Faulty_output(const Network_state& s, const double* hidden, Arithmetic arithmetic);
