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
