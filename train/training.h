#pragma once
#include "frame/program.h"

// The error terms of the outputs against the target of training image n, then
// the change of every used W2 weight, from the hidden values `hidden[0..P]`.
void Update_W2(Network_state& s, int n, const double* hidden);

// Fills the cache with the fh-normalised hidden values of all training images.
void Fill_hidden_cache(Program& p);

// One epoch over the cached hidden values: a back-propagation step for each
// training image in stored order, pumping the window by time.
void Run_epoch(Program& p);
