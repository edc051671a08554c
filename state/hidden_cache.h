#pragma once
// The hidden values of every training image, computed once per run and reused
// by every epoch: W1, the fh parameters and the T-pattern do not change during
// training. Reserved once at start-up (60000 x 201 doubles).
#include <memory>

#include "state/dimensions.h"

struct Hidden_cache {
    static constexpr int Row = P_limit + 1;
    std::unique_ptr<double[]> Values = std::make_unique<double[]>(static_cast<std::size_t>(N_train) * Row);

    // Hidden[0..P] of training image n (1..60000). The rows of a run are P + 1
    // values long and follow each other, so that an epoch reads one stretch of
    // memory from start to end.
    double* Row_of(int n, int P) { return Values.get() + static_cast<std::size_t>(n - 1) * (P + 1); }
};
