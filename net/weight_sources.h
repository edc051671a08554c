#pragma once
// Where the forward pass takes W1(i, j) from. The pass walks the hidden neurons in
// groups of at most Group_limit, and sweeps each group's inputs in tiles: for the
// inputs i .. i + Inputs - 1 it asks its source for the weights of the group's
// neurons j0 .. j0 + G - 1, then adds them into the sums in input order. The
// three sources give the same doubles; they differ in the memory they keep and
// the work they do.
//
// A tile exists so that independent chains advance together: the sums of the
// group's neurons in the pass, the logistic steps of the tile's inputs in the
// regenerating sources. Each weight and each sum keeps its own order of
// operations; only the interleaving of independent chains changes.
#include <cstddef>

#include "net/w1_formula.h"
#include "state/network_state.h"

// Neurons summed together in one sweep over the inputs, at most.
inline constexpr int Group_limit = 16;
// Inputs per tile: 785 = 49 * 16 + 1, the last input making a tile of its own.
// A source may take taller tiles (Tile_rows); the sweep then ends with tiles of
// Tile_inputs rows and one of a single row.
inline constexpr int Tile_inputs = 16;

// The weight of input i + b and neuron j0 + u is first[b * stride + u].
struct Weight_tile {
    const double* first;
    std::ptrdiff_t stride;
};

// The matrix filled before training: 785 x P doubles, read in place. Its rows
// lie one after the other, P_limit doubles apart.
struct Stored_matrix {
    static constexpr int Tile_rows = Tile_inputs;
    const Network_state& s;
    void Begin_group(int) {}
    template <int G, int Inputs>
    Weight_tile Weights(int i, int j0) {
        return {&s.W1[i][j0], P_limit};
    }
};
static_assert(sizeof(Network_state::W1) == sizeof(double) * (Y_max + 1) * P_limit, "W1's rows are contiguous");

// One column regenerated in place: neuron j derives W1_column[i] from what
// neuron j - 1 left there, and neuron 1 starts again from the seed. Within a
// tile the columns of the group's neurons are derived one after the other, the
// tile's inputs advancing together; W1_column ends holding the group's last column.
// Its tiles are tall: a sine waits for every operation before it, so the seeds
// of the first group interrupt the steps once per tile, and the fewer the tiles,
// the less the steps' latency shows.
struct Regenerated_column {
    static constexpr int Tile_rows = 4 * Tile_inputs;
    explicit Regenerated_column(Network_state& state) : s(state) {}
    Network_state& s;
    bool first_group = false;
    double tile[Tile_rows * Group_limit];
    // The seeds' angles of rows angle_first.., formed one tile ahead: the
    // divisions then overlap the steps of the tile before, and the sines find
    // their arguments long stored.
    long double angle[Tile_rows];
    int angle_first = -1;

    void Begin_group(int j0) {
        first_group = j0 == 1;
        angle_first = -1;
    }

    template <int G, int Inputs>
    Weight_tile Weights(int i, int /*j0*/) {
        const double r = s.r, B = s.B;
        int ahead = 0, ahead_count = 0;  // rows whose angles this tile forms for the next
        // Column j0 from the seeds or from the column in place, then each next
        // column from the one before it, the tile's inputs advancing together.
        if (first_group) {
            const double A = s.A;
            if (angle_first != i) {
                for (int b = 0; b < Inputs; ++b) angle[b] = W1_seed_angle(i + b, B);
                asm("" : "+m"(angle));  // the angles reach memory before the first sine
            }
            for (int b = 0; b < Inputs; ++b) tile[b * G] = W1_seed_from_angle(angle[b], A);
            ahead = i + Inputs;
            ahead_count = Tile_rows < Y_max + 1 - ahead ? Tile_rows : Y_max + 1 - ahead;
            angle_first = ahead;
        } else {
            for (int b = 0; b < Inputs; ++b) tile[b * G] = Logistic_step(s.W1_column[i + b], r);
        }
        const int per_column = G > 1 ? (ahead_count + G - 2) / (G - 1) : 0;
        int formed = 0;
        for (int u = 1; u < G; ++u) {
#pragma GCC unroll 16
            for (int b = 0; b < Inputs; ++b) tile[b * G + u] = Logistic_step(tile[b * G + u - 1], r);
            const int until = formed + per_column < ahead_count ? formed + per_column : ahead_count;
            for (; formed < until; ++formed) angle[formed] = W1_seed_angle(ahead + formed, B);
        }
        for (; formed < ahead_count; ++formed) angle[formed] = W1_seed_angle(ahead + formed, B);
        for (int b = 0; b < Inputs; ++b) s.W1_column[i + b] = tile[b * G + G - 1];
        return {tile, G};
    }
};

// Every weight from scratch: W1(i, j) is the seed of row i followed by j - 1
// steps, each weight its own chain. The tile's chains are independent: first
// all take the j0 - 1 steps that the group's first neuron needs, then neuron
// j0 + u takes u more.
struct Regenerated_value {
    static constexpr int Tile_rows = Tile_inputs;
    explicit Regenerated_value(Network_state& state) : s(state) {}
    Network_state& s;
    double tile[Tile_inputs * Group_limit];
    long double angle[Tile_inputs * Group_limit];

    void Begin_group(int) {}

    template <int G, int Inputs>
    Weight_tile Weights(int i, int j0) {
        const double r = s.r, A = s.A, B = s.B;
        // Every weight starts from a seed of its own. Hiding the row from the
        // compiler keeps it from forming the seed once for all u.
        for (int b = 0; b < Inputs; ++b) {
            for (int u = 0; u < G; ++u) {
                int row = i + b;
                asm("" : "+r"(row));
                angle[b * G + u] = W1_seed_angle(row, B);
            }
        }
        asm("" : "+m"(angle));  // the angles reach memory before the first sine
        for (int k = 0; k < Inputs * G; ++k) tile[k] = W1_seed_from_angle(angle[k], A);
        for (int t = 1; t < j0; ++t) {
            for (int b = 0; b < Inputs; ++b) {
#pragma GCC unroll 16
                for (int u = 0; u < G; ++u) tile[b * G + u] = Logistic_step(tile[b * G + u], r);
            }
        }
        for (int extra = 1; extra < G; ++extra)
            for (int b = 0; b < Inputs; ++b)
                for (int u = extra; u < G; ++u) tile[b * G + u] = Logistic_step(tile[b * G + u], r);
        s.W1_value = tile[Inputs * G - 1];
        return {tile, G};
    }
};

// Row by row: input i's weights W1(i, 1..P) are its seed followed by P - 1
// steps, each added into its neuron's sum as it comes, so that no weight
// outlives its row and only the P sums are kept. Its pass is its own
// (Hidden_sums below, in net/forward_pass.h): the rows go in order, Tile_inputs
// of them together so that their chains of steps advance side by side, and each
// tile's row walks the neurons in blocks of at most Group_limit, carrying its
// last weight from one block to the next. Every sum still takes its terms in
// input order, one after the other.
struct Regenerated_row {
    explicit Regenerated_row(Network_state& state) : s(state) {}
    Network_state& s;
    double weight[Tile_inputs];              // each tile row's weight of the block's last neuron
    double tile[Tile_inputs * Group_limit];  // W1(i + b, j0 + u) at b * G + u
    long double angle[Tile_inputs];
};
