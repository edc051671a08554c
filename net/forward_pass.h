#pragma once
// The forward pass of one image through the network, with the weight source as
// its single point of variation (a template parameter, so the inner loops carry
// no branch or call per weight).
#include <array>
#include <utility>

#include "net/weight_sources.h"
#include "state/network_state.h"

namespace detail {

// Adds the tile's weights into the group's sums, input by input: for each input
// the G sums advance together, each in input order. The input loop stays a loop:
// unrolled, the compiler would reorder the terms neuron by neuron and leave each
// sum's chain of dependent terms exposed.
template <int G, int Inputs>
inline void Add_tile(const double* y, Weight_tile tile, double (&acc)[G]) {
#pragma GCC unroll 1
    for (int b = 0; b < Inputs; ++b) {
        const long double yb = y[b];
        const double* w = tile.first + b * tile.stride;
        Count_work(&Work_counts::Multiply_adds, G);
#pragma GCC unroll 16
        for (int u = 0; u < G; ++u) acc[u] = static_cast<double>(yb * w[u] + acc[u]);
        // The sums stay in memory from one input to the next, where rounding
        // them leaves them anyway; held in x87 registers they would be rounded
        // through a scratch slot and shuffled on the register stack.
        asm("" : "+m"(acc));
    }
}

// The raw sums of neurons j0 .. j0 + G - 1: one sweep over the inputs, tile by tile.
template <int G, class Source>
void Hidden_sum_group(const double* Y, Source& source, int j0, double* sums) {
    double acc[G];
    for (int u = 0; u < G; ++u) acc[u] = 0.0;
    source.Begin_group(j0);
    constexpr int R = Source::Tile_rows;
    int i = 0;
    for (; i + R - 1 <= Y_max; i += R) Add_tile<G, R>(Y + i, source.template Weights<G, R>(i, j0), acc);
    if constexpr (R > Tile_inputs) {
        for (; i + Tile_inputs - 1 <= Y_max; i += Tile_inputs)
            Add_tile<G, Tile_inputs>(Y + i, source.template Weights<G, Tile_inputs>(i, j0), acc);
    }
    for (; i <= Y_max; ++i) Add_tile<G, 1>(Y + i, source.template Weights<G, 1>(i, j0), acc);
    for (int u = 0; u < G; ++u) sums[u] = acc[u];
}

template <class Source, std::size_t... Sizes>
constexpr auto Group_table(std::index_sequence<Sizes...>) {
    return std::array{&Hidden_sum_group<static_cast<int>(Sizes) + 1, Source>...};
}

}  // namespace detail

// Raw sums S_j of neurons 1..P over Y into sums[1..P]: for i = 0..784,
// S = Y[i] * W1(i, j) + S, stored as a double after every term. The neurons go in
// increasing order, in as few groups of at most Group_limit as there can be, of
// sizes as equal as they can be (P = 25: 13 and 12).
template <class Source>
void Hidden_sums(const Bounded_array<double, 0, Y_max>& Y, int P, Source& source, double* sums) {
    if (P <= 0) return;
    static constexpr auto sum_group = detail::Group_table<Source>(std::make_index_sequence<Group_limit>{});
    const int groups = (P + Group_limit - 1) / Group_limit;
    const int size = P / groups, larger = P % groups;  // the first `larger` groups take one more
    int j0 = 1;
    for (int g = 0; g < groups; ++g) {
        const int G = size + (g < larger ? 1 : 0);
        sum_group[G - 1](Y.data(), source, j0, sums + j0);
        j0 += G;
    }
}

// The same sums row by row (Algorithm-4): for each input its P weights from one
// seed, each added into its sum at once. Leaves W1_value holding W1(784, P).
void Hidden_sums(const Bounded_array<double, 0, Y_max>& Y, int P, Regenerated_row& source, double* sums);

// fh: ((S - min) / (max - min) - 0.5) - mean, in extended, stored once.
inline double Fh(double S, double max, double min, double mean) {
    const long double numerator = static_cast<long double>(S) - min;
    const long double denominator = static_cast<long double>(max) - min;
    return static_cast<double>((numerator / denominator - 0.5L) - mean);
}

// 1 / (1 + e^(-x)), in extended, returned as a double.
double Sigmoid(double x);

// Output[0..9] from hidden[0..P] (hidden[0] the bias, 1.0) and W2.
void Output_layer(Network_state& s, const double* hidden);

// Predicted = the index of the largest output; ties go to 1 if it is among them,
// else to the lowest index.
void Predict_digit(Network_state& s);

// Y from the image reordered by the T-pattern.
void Input_from_image(Network_state& s, const Image_record& image);

// The whole pass: input, hidden layer with fh, bias, outputs.
template <class Source>
void Forward_pass(Network_state& s, const Image_record& image, Source&& source) {
    Input_from_image(s, image);
    Hidden_sums(s.Y, s.P, source, s.Hidden.data());
    for (int j = 1; j <= s.P; ++j) s.Hidden[j] = Fh(s.Hidden[j], s.Hidden_max[j], s.Hidden_min[j], s.Hidden_mean[j]);
    s.Hidden[0] = 1.0;
    Output_layer(s, s.Hidden.data());
}
