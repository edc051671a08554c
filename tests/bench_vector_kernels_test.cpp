// quorbel_bench's vector limit kernels (bench/vector_kernels.h) compute, lane
// for lane, the bits of the portable formulas: so their speed is the limit of
// exactly the work the double and float stages do. Checked at the widest width
// this processor runs, with counts that are whole registers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "bench/vector_kernels.h"
#include "net/portable_math.h"

namespace {

using namespace vector_kernels;

template <class T>
class Vector_kernels_test : public ::testing::Test {};
using Types = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Vector_kernels_test, Types);

// Comparing bytes instead of using == matters at two values: a NaN matches only a NaN of the same
// bits, and +0 differs from -0.
template <class T>
bool Same_bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Rounds a count up to the next multiple of the lane count, because the kernels take only whole
// registers. With 8 lanes, 1003 becomes 1010 / 8 * 8 = 1008, and 1008 stays as it is.
template <class T>
int Whole_registers(int count) {
    const int lanes = Widest<T>().lanes;
    return (count + lanes - 1) / lanes * lanes;
}

TYPED_TEST(Vector_kernels_test, Multiply_add_gives_each_sum_in_order) {
    using T = TypeParam;
    const Kernels<T> k = Widest<T>();
    const int M = k.tile_neurons;
    // The reference loop below covers M neurons per image, so a tile must be made of whole
    // registers.
    ASSERT_EQ(M % k.lanes, 0);
    std::vector<T> y(static_cast<std::size_t>(Tile_images) * Inputs), w(static_cast<std::size_t>(Inputs) * M);
    // Spreads byte-like inputs over 0 to 1. Image 1, input 7 gives (259 + 11) % 256 = 14, stored
    // as 14 / 255.
    for (int b = 0; b < Tile_images; ++b)
        for (int i = 0; i < Inputs; ++i) y[b * Inputs + i] = static_cast<T>((i * 37 + b * 11) % 256) / T(255);
    for (int i = 0; i < Inputs; ++i)
        for (int u = 0; u < M; ++u) w[i * M + u] = static_cast<T>(std::sin(0.37 * i + 1.3 * u));
    std::vector<T> sums(static_cast<std::size_t>(Tile_images) * M);
    k.multiply_add(y.data(), w.data(), sums.data());
    for (int b = 0; b < Tile_images; ++b)
        for (int u = 0; u < M; ++u) {
            // Rounding makes the result depend on the order of additions, so the reference starts
            // at 0 and adds input 0 first, just as the kernel has to.
            T acc = 0;
            for (int i = 0; i < Inputs; ++i) acc = y[b * Inputs + i] * w[i * M + u] + acc;
            ASSERT_TRUE(Same_bits(acc, sums[b * M + u])) << "image " << b << ", neuron " << u;
        }
}

TYPED_TEST(Vector_kernels_test, Logistic_steps_are_those_of_the_portable_step) {
    using T = TypeParam;
    const Kernels<T> k = Widest<T>();
    const int count = Whole_registers<T>(Inputs);
    for (const double r : {1.885, 1.5, 2.0}) {
        std::vector<T> start(count), column;
        // Gives every chain its own start between -1 and 1, so lanes that got swapped would show
        // up as a mismatch.
        for (int i = 0; i < count; ++i) start[i] = static_cast<T>(std::sin(0.01 * i));
        // The kernel overwrites column in place; start keeps the values from which the portable
        // loop begins again.
        column = start;
        constexpr int Sweeps = 30;
        k.logistic_steps(column.data(), count, static_cast<T>(r), Sweeps);
        for (int i = 0; i < count; ++i) {
            T w = start[i];
            for (int t = 0; t < Sweeps; ++t) w = Portable_math<T>::Step(w, static_cast<T>(r));
            ASSERT_TRUE(Same_bits(w, column[i])) << "r " << r << ", chain " << i;
        }
    }
}

// Small B makes angles in the thousands: every part of pi / 2 and every
// quadrant of the reduction take part.
TYPED_TEST(Vector_kernels_test, Seeds_are_those_of_the_portable_seed) {
    using T = TypeParam;
    const Kernels<T> k = Widest<T>();
    const int count = Whole_registers<T>(Inputs);
    struct Case {
        double A, B;
    };
    // The last case makes both parameters negative, which the other four leave untried.
    for (const Case& seed : {Case{1, 1}, Case{0.7, 0.5}, Case{2.5, 3}, Case{1, 0.001}, Case{-1.2, -0.37}}) {
        const T A = static_cast<T>(seed.A), B = static_cast<T>(seed.B);
        std::vector<T> out(count);
        k.seeds(count, A, B, out.data());
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(Same_bits(out[i], Portable_math<T>::Seed(i, A, B)))
                << "A " << seed.A << ", B " << seed.B << ", row " << i;
    }
}

// Across the whole clamped range and beyond it on both sides, and NaN.
TYPED_TEST(Vector_kernels_test, Exponentials_are_those_of_the_portable_exp) {
    using T = TypeParam;
    const Kernels<T> k = Widest<T>();
    // The clamp limit depends on the type, and the size of T picks it: 4 bytes means float.
    const double limit = sizeof(T) == 4 ? QUORBEL_FLOAT_EXP_LIMIT : QUORBEL_DOUBLE_EXP_LIMIT;
    std::vector<T> x;
    // The step is a fraction of the limit, so both types get about 1994 points inside the range,
    // plus those in the margin of 7 on each side.
    for (double v = -limit - 7; v <= limit + 7; v += limit / 997) x.push_back(static_cast<T>(v));
    for (T special : {T(0), -T(0), std::numeric_limits<T>::infinity(), -std::numeric_limits<T>::infinity(),
                      std::numeric_limits<T>::quiet_NaN(), static_cast<T>(limit), static_cast<T>(-limit)})
        x.push_back(special);
    // Fills the last register with 0.5. The padding lanes are compared below like all the others.
    x.resize(Whole_registers<T>(static_cast<int>(x.size())), T(0.5));
    std::vector<T> out(x.size());
    k.exps(x.data(), static_cast<int>(x.size()), out.data());
    // For the NaN input this holds only because bits are compared; with == the check would fail
    // even on equal results.
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_TRUE(Same_bits(out[i], Portable_math<T>::Exp(x[i]))) << "x " << x[i];
}

// The chain kernels time latencies, but they must still do the stages' own
// operations: each lane against the portable formulas, one after the other.
TYPED_TEST(Vector_kernels_test, Chains_do_the_portable_operations_in_turn) {
    using T = TypeParam;
    using M = Portable_math<T>;
    const Kernels<T> k = Widest<T>();
    const int L = k.lanes;
    // Weights are interleaved by lane: input i of lane l sits at i * L + l, so one register load
    // fetches input i for all lanes.
    std::vector<T> y(Inputs), w(static_cast<std::size_t>(Inputs) * L), sum(L);
    for (int i = 0; i < Inputs; ++i) {
        y[i] = static_cast<T>(i % 256) / T(255);
        for (int l = 0; l < L; ++l) w[i * L + l] = static_cast<T>(std::sin(0.37 * i + 1.3 * l));
    }
    k.multiply_add_chain(y.data(), w.data(), sum.data());
    std::vector<T> steps(L), sigmoids(L), seeds(L);
    // The sigmoid starts run from -3 upwards, so with 8 lanes they go from -3 to 4 and take in
    // both signs and zero.
    for (int l = 0; l < L; ++l) steps[l] = static_cast<T>(0.1 + 0.05 * l), sigmoids[l] = static_cast<T>(l - 3);
    // Both chains work in place, so their starts are copied before the kernels run.
    const std::vector<T> steps_start = steps, sigmoids_start = sigmoids;
    const T r = T(1.885), A = T(0.7), B = T(0.5);
    const T pi = static_cast<T>(sizeof(T) == 4 ? QUORBEL_FLOAT_PI : QUORBEL_DOUBLE_PI);  // the seed's pi in T
    // The lengths 40, 9 and 7 given to the three kernels must match the reference loops below.
    k.step_chain(steps.data(), r, 40);
    k.sigmoid_chain(sigmoids.data(), 9);
    k.seed_chain(7, A, B, seeds.data());
    for (int l = 0; l < L; ++l) {
        // seed_chain is given no start values; its chain must begin with the lane number, as x
        // does here.
        T acc = 0, step = steps_start[l], sigmoid = sigmoids_start[l], x = static_cast<T>(l);
        for (int i = 0; i < Inputs; ++i) acc = y[i] * w[i * L + l] + acc;
        for (int t = 0; t < 40; ++t) step = M::Step(step, r);
        for (int n = 0; n < 9; ++n) sigmoid = M::Sigmoid(sigmoid);
        // Each x is fed into the next round. The parentheses fix the order of division and
        // multiplication, and with it the rounding.
        for (int n = 0; n < 7; ++n) x = static_cast<T>(l) + A * M::Sin(((x / T(784)) * pi) / B);
        EXPECT_TRUE(Same_bits(acc, sum[l])) << "sum, lane " << l;
        EXPECT_TRUE(Same_bits(step, steps[l])) << "steps, lane " << l;
        EXPECT_TRUE(Same_bits(sigmoid, sigmoids[l])) << "sigmoids, lane " << l;
        EXPECT_TRUE(Same_bits(x, seeds[l])) << "seeds, lane " << l;
    }
}

}  // namespace
