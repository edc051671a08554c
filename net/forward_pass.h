#pragma once
// The forward pass of one image through the network, with the weight source as
// its single point of variation (a template parameter, so the inner loops carry
// no branch or call per weight).
#include "net/weight_sources.h"
#include "state/network_state.h"

// Neurons summed together in one sweep over the inputs. Each keeps its own order
// of operations; interleaving only overlaps their latencies.
inline constexpr int Hidden_group_size = 8;

namespace detail {

template <int G, class Source>
void Hidden_sum_group(const Bounded_array<double, 0, Y_max>& Y, Source& source, int j0, double* sums) {
    double acc[G];
    double w[G];
    for (int u = 0; u < G; ++u) acc[u] = 0.0;
    source.Begin_group(j0);
    for (int i = 0; i <= Y_max; ++i) {
        source.template Weights<G>(i, j0, w);
        const long double y = Y[i];
        for (int u = 0; u < G; ++u) acc[u] = static_cast<double>(y * w[u] + acc[u]);
    }
    for (int u = 0; u < G; ++u) sums[u] = acc[u];
}

}  // namespace detail

// Raw sums S_j of neurons 1..P over Y into sums[1..P]: for i = 0..784,
// S = Y[i] * W1(i, j) + S, stored as a double after every term.
template <class Source>
void Hidden_sums(const Bounded_array<double, 0, Y_max>& Y, int P, Source& source, double* sums) {
    int j0 = 1;
    for (; j0 + Hidden_group_size - 1 <= P; j0 += Hidden_group_size)
        detail::Hidden_sum_group<Hidden_group_size>(Y, source, j0, sums + j0);
    switch (P - j0 + 1) {  // the last, smaller group
        case 7: detail::Hidden_sum_group<7>(Y, source, j0, sums + j0); break;
        case 6: detail::Hidden_sum_group<6>(Y, source, j0, sums + j0); break;
        case 5: detail::Hidden_sum_group<5>(Y, source, j0, sums + j0); break;
        case 4: detail::Hidden_sum_group<4>(Y, source, j0, sums + j0); break;
        case 3: detail::Hidden_sum_group<3>(Y, source, j0, sums + j0); break;
        case 2: detail::Hidden_sum_group<2>(Y, source, j0, sums + j0); break;
        case 1: detail::Hidden_sum_group<1>(Y, source, j0, sums + j0); break;
        default: break;
    }
}
static_assert(Hidden_group_size == 8, "the switch above covers groups of up to 7 remaining neurons");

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
void Forward_pass(Network_state& s, const Image_record& image, Source source) {
    Input_from_image(s, image);
    Hidden_sums(s.Y, s.P, source, s.Hidden.data());
    for (int j = 1; j <= s.P; ++j) s.Hidden[j] = Fh(s.Hidden[j], s.Hidden_max[j], s.Hidden_min[j], s.Hidden_mean[j]);
    s.Hidden[0] = 1.0;
    Output_layer(s, s.Hidden.data());
}
