#pragma once
// Where the forward pass takes W1(i, j) from. The pass walks the hidden neurons in
// groups, and for each input i asks its source for the weights of the group's
// neurons j0 .. j0 + G - 1. The three sources give the same doubles; they differ
// in the memory they keep and the work they do.
#include "net/w1_formula.h"
#include "state/network_state.h"

// The matrix filled before training: 785 x P doubles.
struct Stored_matrix {
    const Network_state& s;
    void Begin_group(int) {}
    template <int G>
    void Weights(int i, int j0, double (&w)[G]) {
        const double* row = &s.W1[i][j0];
        for (int u = 0; u < G; ++u) w[u] = row[u];
    }
};

// One column regenerated in place: neuron j derives W1_column[i] from what
// neuron j - 1 left there, and neuron 1 starts again from the seed.
struct Regenerated_column {
    Network_state& s;
    bool first_group = false;
    void Begin_group(int j0) { first_group = j0 == 1; }
    template <int G>
    void Weights(int i, int /*j0*/, double (&w)[G]) {
        double x;
        int u = 0;
        if (first_group) {
            x = W1_seed(i, s.A, s.B);
            w[u++] = x;
        } else {
            x = s.W1_column[i];
        }
        for (; u < G; ++u) {
            x = Logistic_step(x, s.r);
            w[u] = x;
        }
        s.W1_column[i] = x;
    }
};

// Every weight from scratch: W1(i, j) is the seed of row i followed by j - 1
// steps. The chains of the group's neurons are independent and advance together.
struct Regenerated_value {
    Network_state& s;
    void Begin_group(int) {}
    template <int G>
    void Weights(int i, int j0, double (&w)[G]) {
        const double r = s.r;
        for (int u = 0; u < G; ++u) w[u] = W1_seed(i, s.A, s.B);
        for (int t = 1; t < j0; ++t)
            for (int u = 0; u < G; ++u) w[u] = Logistic_step(w[u], r);
        for (int extra = 1; extra < G; ++extra)  // neuron j0 + u takes u more steps
            for (int u = extra; u < G; ++u) w[u] = Logistic_step(w[u], r);
        s.W1_value = w[G - 1];
    }
};
