#include "net/forward_pass.h"

#include "data/input_vector.h"

// Output_layer forms the same operations for its ten sums.
double Sigmoid(double x) {
    const long double e = Extended_exp(-static_cast<long double>(x));
    return static_cast<double>(1.0L / (1.0L + e));
}

void Output_layer(Network_state& s, const double* hidden) {
    // The ten outputs' sums advance together, each in its own order j = 0..P.
    double acc[N_max + 1] = {};
    for (int j = 0; j <= s.P; ++j) {
        const long double h = hidden[j];
        const auto& w = s.W2[j];
        Count_work(&Work_counts::Multiply_adds, N_max + 1);
#pragma GCC unroll 10
        for (int k = 0; k <= N_max; ++k) acc[k] = static_cast<double>(h * w[k] + acc[k]);
    }
    // Sigmoid of each sum. The arguments of expl are stored first, all ten, so
    // that no call waits for a store of its argument just made.
    long double minus_x[N_max + 1];
    for (int k = 0; k <= N_max; ++k) minus_x[k] = -static_cast<long double>(acc[k]);
    asm("" : "+m"(minus_x));
    for (int k = 0; k <= N_max; ++k) s.Output[k] = static_cast<double>(1.0L / (1.0L + Extended_exp(minus_x[k])));
}

void Predict_digit(Network_state& s) {
    s.Predicted = 1;
    for (int k = 0; k <= N_max; ++k)
        if (s.Output[k] > s.Output[s.Predicted]) s.Predicted = k;
}

void Input_from_image(Network_state& s, const Image_record& image) {
    Image_record reordered;
    Apply_T_pattern(s, image, reordered);
    To_input_vector(reordered, s.Y);
}

namespace {

// Neurons j0 .. j0 + G - 1 of rows i .. i + Inputs - 1: the tile's column j0
// from the rows' carried weights (their seeds, for neuron 1), each next from the
// one before, the rows side by side; then the tile added into the sums.
template <int G, int Inputs>
void Row_block(const double* y, int j0, Regenerated_row& source, double* sums) {
    const double r = source.s.r;
    double* tile = source.tile;
    if (j0 == 1)
        for (int b = 0; b < Inputs; ++b) tile[b * G] = source.weight[b];
    else
        for (int b = 0; b < Inputs; ++b) tile[b * G] = Logistic_step(source.weight[b], r);
    for (int u = 1; u < G; ++u)
#pragma GCC unroll 16
        for (int b = 0; b < Inputs; ++b) tile[b * G + u] = Logistic_step(tile[b * G + u - 1], r);
    for (int b = 0; b < Inputs; ++b) source.weight[b] = tile[b * G + G - 1];
    double acc[G];
    for (int u = 0; u < G; ++u) acc[u] = sums[j0 + u];
    detail::Add_tile<G, Inputs>(y, {tile, G}, acc);
    for (int u = 0; u < G; ++u) sums[j0 + u] = acc[u];
}

template <int Inputs, std::size_t... Sizes>
constexpr auto Row_block_table(std::index_sequence<Sizes...>) {
    return std::array{&Row_block<static_cast<int>(Sizes) + 1, Inputs>...};
}

// Rows i .. i + Inputs - 1 for neurons 1..P, in the blocks of the groups of
// Hidden_sums, each weight added into its sum in input order.
template <int Inputs>
void Add_row_tile(const double* y, int i, int P, Regenerated_row& source, double* sums) {
    static constexpr auto block = Row_block_table<Inputs>(std::make_index_sequence<Group_limit>{});
    Network_state& s = source.s;
    for (int b = 0; b < Inputs; ++b) source.angle[b] = W1_seed_angle(i + b, s.B);
    asm("" : "+m"(source.angle));  // the angles reach memory before the first sine
    for (int b = 0; b < Inputs; ++b) source.weight[b] = W1_seed_from_angle(source.angle[b], s.A);
    const int groups = (P + Group_limit - 1) / Group_limit;
    const int size = P / groups, larger = P % groups;
    for (int g = 0, j0 = 1; g < groups; ++g) {
        const int G = size + (g < larger ? 1 : 0);
        block[G - 1](y, j0, source, sums);
        j0 += G;
    }
}

}  // namespace

void Hidden_sums(const Bounded_array<double, 0, Y_max>& Y, int P, Regenerated_row& source, double* sums) {
    if (P <= 0) return;
    for (int j = 1; j <= P; ++j) sums[j] = 0.0;
    int i = 0;
    for (; i + Tile_inputs - 1 <= Y_max; i += Tile_inputs) Add_row_tile<Tile_inputs>(Y.data() + i, i, P, source, sums);
    for (; i <= Y_max; ++i) Add_row_tile<1>(Y.data() + i, i, P, source, sums);
    source.s.W1_value = source.weight[0];
}
