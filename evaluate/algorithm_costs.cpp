/*
 * Works out costs by formula, without running a test: member sizes come from sizeof, which
 * evaluates nothing, so they follow the declared types. Both functions switch on the same
 * algorithm number and share the cost of the layers, which differs only in where W1 comes from.
 */
#include "evaluate/algorithm_costs.h"

#include <utility>

#include "net/weight_sources.h"

// The size of a member of the state, or of one of its elements.
#define STATE_BYTES(member) static_cast<std::int64_t>(sizeof(std::declval<Network_state&>().member))

// The first layer counts P weights per input, while W2 has P + 1 per output, as its rows include
// row 0.
Memory_bytes Memory_per_algorithm(int algorithm, int P) {
    Memory_bytes m;
    switch (algorithm) {
        case 3: m.W1 = STATE_BYTES(W1[0][1]) * (Y_max + 1) * P; break;
        case 2:
            m.W1 = STATE_BYTES(W1_column);
            m.W1_tiles = sizeof(Regenerated_column::tile) + sizeof(Regenerated_column::angle);
            break;
        case 1:
            m.W1 = STATE_BYTES(W1_value);
            m.W1_tiles = sizeof(Regenerated_value::tile) + sizeof(Regenerated_value::angle);
            break;
        case 4:
            m.W1 = STATE_BYTES(W1_value);
            m.W1_tiles = sizeof(Regenerated_row::weight) + sizeof(Regenerated_row::tile) + sizeof(Regenerated_row::angle);
            break;
        // An unknown number gives all zeros, the shared members included.
        default: return m;
    }
    m.W2 = STATE_BYTES(W2[0]) * (P + 1);
    m.Fh = (STATE_BYTES(Hidden_max[1]) + STATE_BYTES(Hidden_min[1]) + STATE_BYTES(Hidden_mean[1])) * P;
    m.T_pattern = STATE_BYTES(T_pattern);
    m.Input = STATE_BYTES(Y);
    m.Image = STATE_BYTES(Test_images[1]);
    return m;
}

Work_counts Work_per_image(int algorithm, int P) {
    const std::int64_t inputs = Y_max + 1, outputs = N_max + 1, p = P;
    Work_counts w;
    w.Multiply_adds = inputs * p + outputs * (p + 1);
    w.Exponentials = outputs;
    switch (algorithm) {
        case 2:
        case 4:  // the same operations as Algorithm-2, in another order
            w.Sines = inputs;
            w.Logistic_steps = inputs * (p - 1);
            break;
        case 1:
            w.Sines = inputs * p;
            // Neuron k costs k - 1 steps from a fresh start: for P = 4, 0 + 1 + 2 + 3 = 6 per
            // input, against 3 for a column carried on.
            w.Logistic_steps = inputs * p * (p - 1) / 2;
            break;
        default: break;
    }
    return w;
}
