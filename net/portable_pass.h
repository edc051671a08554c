#pragma once
// The network in a device's arithmetic T (double or float): every value of
// type T and every operation one operation in T, in the order of the exported
// C (app/export/c_export.cpp), so that the program and every device compute
// the same bits. Network_state's arrays stay double: in such a run they hold
// values of type T, exactly, and are converted on reading.
//
// The loops are plain and interleave independent chains: the inputs outer, a
// group of neurons inner, each neuron's sum in its own order i = 0..784. The
// compiler may vectorise them across neurons, which keeps every bit. This is
// the scalar path; Input and Hidden_sums hand their work to the vector path
// (net/vector_path.h) first, which gives the same bits faster.
#include <array>
#include <memory>
#include <type_traits>
#include <utility>

#include "data/input_vector.h"
#include "net/portable_math.h"
#include "net/vector_path.h"
#include "net/weight_sources.h"
#include "state/network_state.h"

namespace portable {

// Y[0] = 1, Y[i] = (T)byte / (T)255: the input of the bytes `record[1..784]`.
template <class T>
void Input(const Image_record& record, T* y) {
    if (vector_path::Input(record.data(), y)) return;
    y[0] = 1;
    for (int i = 1; i <= Y_max; ++i) y[i] = static_cast<T>(record[i]) / static_cast<T>(255);
}

// The three sources of W1(i, j) for a group of neurons j0 .. j0 + G - 1: each
// adds y[i] * W1(i, j0 + u) into sums[u] for i = 0..784, in that order.
template <class T>
struct Stored {
    using Real = T;
    const Network_state& s;
    // A test's W1, fh and W2 for the vector path's whole pass of each image,
    // made by Prepare_test; none for the passes of an image or two.
    std::unique_ptr<const vector_path::Stored_test<T>> test = nullptr;
    // Before a run of images during which W1, fh, W2 and the T-pattern stay as they are.
    void Prepare_test() { test = vector_path::Stored_test<T>::Make(s); }
    void Begin() {}
    template <int G>
    void Add_group(const T* y, int j0, T (&acc)[G]) {
        for (int i = 0; i <= Y_max; ++i) {
            const T yi = y[i];
            const double* w = &s.W1[i][j0];
            Count_work(&Work_counts::Multiply_adds, G);
            for (int u = 0; u < G; ++u) acc[u] = yi * static_cast<T>(w[u]) + acc[u];
        }
    }
};

// One column kept: neuron j's weights from neuron j - 1's, in place; neuron 1's
// from the seeds.
template <class T>
struct Column {
    using Real = T;
    explicit Column(Network_state& state) : s(state), order(Pixel_order_of(state)) {}
    Network_state& s;
    const Pixel_order order;  // of the T-pattern, which stays as it is while the source is used
    T column[Y_max + 1];
    void Begin() {}
    template <int G>
    void Add_group(const T* y, int j0, T (&acc)[G]) {
        using M = Portable_math<T>;
        const T r = static_cast<T>(s.r), A = static_cast<T>(s.A), B = static_cast<T>(s.B);
        for (int i = 0; i <= Y_max; ++i) {
            const T yi = y[i];
            T w = j0 == 1 ? M::Seed(i, A, B) : M::Step(column[i], r);
            Count_work(&Work_counts::Multiply_adds, G);
            acc[0] = yi * w + acc[0];
            for (int u = 1; u < G; ++u) {
                w = M::Step(w, r);
                acc[u] = yi * w + acc[u];
            }
            column[i] = w;
        }
    }
};

// Every weight from scratch: W1(i, j) is the seed of row i followed by j - 1
// steps, each weight a chain of its own; the group's chains advance together.
template <class T>
struct Value {
    using Real = T;
    Network_state& s;
    const Pixel_order order = Pixel_order_of(s);  // as Column's
    void Begin() {}
    template <int G>
    void Add_group(const T* y, int j0, T (&acc)[G]) {
        using M = Portable_math<T>;
        const T r = static_cast<T>(s.r), A = static_cast<T>(s.A), B = static_cast<T>(s.B);
        T w[G];
        for (int i = 0; i <= Y_max; ++i) {
            for (int u = 0; u < G; ++u) {
                int row = i;
                asm("" : "+r"(row));  // each weight forms its own seed
                w[u] = M::Seed(row, A, B);
            }
            for (int t = 1; t < j0; ++t)
                for (int u = 0; u < G; ++u) w[u] = M::Step(w[u], r);
            for (int extra = 1; extra < G; ++extra)
                for (int u = extra; u < G; ++u) w[u] = M::Step(w[u], r);
            const T yi = y[i];
            Count_work(&Work_counts::Multiply_adds, G);
            for (int u = 0; u < G; ++u) acc[u] = yi * w[u] + acc[u];
        }
    }
};

// Row by row: input i's weights are its seed followed by P - 1 steps, each
// added into its neuron's sum as it comes; only the one weight and the P sums
// are kept. Its pass is Hidden_sums below, not the groups'.
template <class T>
struct Row {
    using Real = T;
    Network_state& s;
    const Pixel_order order = Pixel_order_of(s);  // as Column's
};

namespace detail {

template <int G, class T, class Source>
void Sum_group(const T* y, Source& source, int j0, T* sums) {
    T acc[G];
    for (int u = 0; u < G; ++u) acc[u] = 0;
    source.template Add_group<G>(y, j0, acc);
    for (int u = 0; u < G; ++u) sums[u] = acc[u];
}

template <class T, class Source, std::size_t... Sizes>
constexpr auto Group_table(std::index_sequence<Sizes...>) {
    return std::array{&Sum_group<static_cast<int>(Sizes) + 1, T, Source>...};
}

}  // namespace detail

// Raw sums S_j of neurons 1..P into sums[1..P], in the groups of the x87 pass.
template <class T, class Source>
void Hidden_sums(const T* y, int P, Source& source, T* sums) {
    if (P <= 0) return;
    if (vector_path::Hidden_sums(y, P, source, sums)) return;
    static constexpr auto sum_group = detail::Group_table<T, Source>(std::make_index_sequence<Group_limit>{});
    source.Begin();
    const int groups = (P + Group_limit - 1) / Group_limit;
    const int size = P / groups, larger = P % groups;
    int j0 = 1;
    for (int g = 0; g < groups; ++g) {
        const int G = size + (g < larger ? 1 : 0);
        sum_group[G - 1](y, source, j0, sums + j0);
        j0 += G;
    }
}

// The sums row by row: for i = 0..784 the seed, then each next weight from the
// one before, every sum advancing by one term per input. Rows go Rows at a
// time, their chains of steps side by side; each sum still takes its terms in
// input order.
template <class T>
struct Row_tile {
    static constexpr int Rows = 8;
    template <int R>
    static void Add(const T* y, int i, int P, T r, T A, T B, T* sums) {
        using M = Portable_math<T>;
        T w[R];
        for (int b = 0; b < R; ++b) w[b] = M::Seed(i + b, A, B);
        Count_work(&Work_counts::Multiply_adds, static_cast<std::int64_t>(R) * P);
        for (int b = 0; b < R; ++b) sums[1] = y[b] * w[b] + sums[1];
        for (int j = 2; j <= P; ++j) {
            for (int b = 0; b < R; ++b) w[b] = M::Step(w[b], r);
            T sum = sums[j];
            for (int b = 0; b < R; ++b) sum = y[b] * w[b] + sum;
            sums[j] = sum;
        }
    }
};

template <class T>
void Hidden_sums(const T* y, int P, Row<T>& source, T* sums) {
    if (P <= 0) return;
    if (vector_path::Hidden_sums(y, P, source, sums)) return;
    const Network_state& s = source.s;
    const T r = static_cast<T>(s.r), A = static_cast<T>(s.A), B = static_cast<T>(s.B);
    for (int j = 1; j <= P; ++j) sums[j] = 0;
    constexpr int R = Row_tile<T>::Rows;
    int i = 0;
    for (; i + R - 1 <= Y_max; i += R) Row_tile<T>::template Add<R>(y + i, i, P, r, A, B, sums);
    for (; i <= Y_max; ++i) Row_tile<T>::template Add<1>(y + i, i, P, r, A, B, sums);
}

// (S - min) / (max - min) - 0.5: the scaled sum of the mean pass.
template <class T>
T Scaled(T S, T max, T min) {
    const T numerator = S - min;
    const T denominator = max - min;
    return numerator / denominator - static_cast<T>(0.5);
}

// fh: ((S - min) / (max - min) - 0.5) - mean.
template <class T>
T Fh(T S, T max, T min, T mean) {
    return Scaled(S, max, min) - mean;
}

// The inputs y[0..784] of `image` in the T-pattern's order, and in s.Y. The
// regenerating sources, each made for a whole test, hold the pattern's order
// as a table: the inputs are formed in stored order and each taken in that
// order, the same values. The others reorder the bytes by the pattern's pairs.
template <class T, class Source>
void Ordered_inputs(Network_state& s, const Image_record& image, const Source& source, T* y) {
    if constexpr (requires { source.order; }) {
        T x[Y_max + 1];
        Input(image, x);
        y[0] = 1;
        s.Y[0] = 1;
#pragma GCC unroll 8  // (its own counting is a fair part of so short a body)
        for (int i = 1; i <= Y_max; ++i) s.Y[i] = y[i] = x[source.order[i]];
    } else {
        Image_record reordered;
        Apply_T_pattern(s, image, reordered);
        Input(reordered, y);
        for (int i = 0; i <= Y_max; ++i) s.Y[i] = y[i];
    }
}

// The normalised hidden values hidden[0..P] (hidden[0] = 1) of an image, in
// T-pattern order, from W1 as `source` gives it.
template <class T, class Source>
void Hidden_layer(Network_state& s, const Image_record& image, Source& source, T* hidden) {
    T y[Y_max + 1];
    Ordered_inputs(s, image, source, y);
    Hidden_sums(y, s.P, source, hidden);
    hidden[0] = 1;
    for (int j = 1; j <= s.P; ++j)
        hidden[j] = Fh(hidden[j], static_cast<T>(s.Hidden_max[j]), static_cast<T>(s.Hidden_min[j]),
                       static_cast<T>(s.Hidden_mean[j]));
}

// Output[0..9] from hidden[0..P] and W2: each sum over j = 0..P in order, then
// the sigmoid.
template <class T, class Hidden>
void Output_layer(Network_state& s, const Hidden* hidden) {
    T acc[N_max + 1] = {};
    if constexpr (std::is_same_v<Hidden, double>) {
        T outputs[N_max + 1];
        if (vector_path::Outputs(s, hidden, outputs)) {
            for (int k = 0; k <= N_max; ++k) s.Output[k] = outputs[k];
            return;
        }
    }
    for (int j = 0; j <= s.P; ++j) {
        const T h = static_cast<T>(hidden[j]);
        const auto& w = s.W2[j];
        Count_work(&Work_counts::Multiply_adds, N_max + 1);
        for (int k = 0; k <= N_max; ++k) acc[k] = h * static_cast<T>(w[k]) + acc[k];
    }
    for (int k = 0; k <= N_max; ++k) s.Output[k] = Portable_math<T>::Sigmoid(acc[k]);
}

// The whole pass of one image; leaves Y, Hidden and Output as the x87 pass does.
template <class T, class Source>
void Forward_pass(Network_state& s, const Image_record& image, Source& source) {
    if (vector_path::Forward_pass(s, image, source)) return;
    T hidden[P_limit + 1];
    Hidden_layer(s, image, source, hidden);
    for (int j = 0; j <= s.P; ++j) s.Hidden[j] = hidden[j];
    // From the doubles just stored, which hold the same values: the vector
    // path's output layer takes doubles, in float too.
    Output_layer<T>(s, &s.Hidden[0]);
}

// W1 columns 1..P in T, each element (i, j) handed to store(i, j, value),
// which checks it as it stores it (as Fill_W1).
template <class T, class Store>
void Fill_W1(Network_state& s, Store store) {
    using M = Portable_math<T>;
    const T r = static_cast<T>(s.r), A = static_cast<T>(s.A), B = static_cast<T>(s.B);
    for (int i = 0; i <= Y_max; ++i) store(i, 1, M::Seed(i, A, B));
    for (int j = 2; j <= s.P; ++j)
        for (int i = 0; i <= Y_max; ++i) store(i, j, M::Step(static_cast<T>(s.W1[i][j - 1]), r));
}

// The error terms of the outputs against target `n`, then every W2 step and
// weight, all in T: ((t - o) * o) * (1 - o), (rate * error) * h, W2 + step.
template <class T>
void Update_W2(Network_state& s, int n, const double* hidden) {
    const auto& target = s.Train_targets[n];
    T error[N_max + 1];
    for (int k = 0; k <= N_max; ++k) {
        const T o = static_cast<T>(s.Output[k]);
        error[k] = ((static_cast<T>(target[k]) - o) * o) * (static_cast<T>(1) - o);
        s.Output_error[k] = error[k];
    }
    const T rate = static_cast<T>(s.Learning_rate);
    T scaled_error[N_max + 1];
    for (int k = 0; k <= N_max; ++k) scaled_error[k] = rate * error[k];
    if (vector_path::Update_W2(s, hidden, scaled_error)) return;
    for (int j = 0; j <= s.P; ++j) {
        const T h = static_cast<T>(hidden[j]);
        for (int k = 0; k <= N_max; ++k) {
            const T step = scaled_error[k] * h;
            s.W2_step[j][k] = step;
            s.W2[j][k] = static_cast<T>(s.W2[j][k]) + step;
        }
    }
}

}  // namespace portable
