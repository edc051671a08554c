#pragma once
// The vector limit kernels of the double and float arithmetics: the operations
// of net/network_math.inc and of the portable sums, each lane an independent
// value computed in the scalar order, at the widest vector registers this
// processor has (chosen at run time: AVX-512, AVX2 or SSE2 on x86-64; the
// compiler's generic 16-byte vectors elsewhere). Nothing is fused
// (-ffp-contract=off), so every lane gives the scalar formula's bits; the
// benchmark checks them against net/portable_math.h before it trusts a figure.
//
// The seed, sine, exponential and logistic step are the program's own lanes
// (net/vector_kernels.h), compiled for each set as the program compiles them;
// tests/bench_vector_kernels_test.cpp checks every kernel's bits.
#include <string>

namespace vector_kernels {

// Inputs of one sum: Y[0] = 1 and the 784 pixels.
constexpr int Inputs = 785;
// The multiply-add kernel's register tile: this many images, each against
// Tile_vectors registers of neurons.
constexpr int Tile_images = 4;
constexpr int Tile_vectors = 3;

// The kernels of one type at the chosen width.
template <class T>
struct Kernels {
    int lanes = 0;           // values per register
    const char* isa = "";    // "AVX-512", "AVX2", "SSE2" or "generic"
    // Tile_images sums of Inputs terms for each of tile_neurons neurons, every
    // term sums = y * w + sums in T: y holds Tile_images rows of Inputs values,
    // w has Inputs rows of tile_neurons weights, sums gets Tile_images rows.
    int tile_neurons = 0;
    void (*multiply_add)(const T* y, const T* w, T* sums) = nullptr;
    // `sweeps` logistic steps w = 1 - (r * w) * w of each of the `count` chains
    // in `column` (count a multiple of lanes), in place.
    void (*logistic_steps)(T* column, int count, T r, int sweeps) = nullptr;
    // W1's seed column: out[i] = A * sin(((i / 784) * pi) / B) for i < count
    // (a multiple of lanes).
    void (*seeds)(int count, T A, T B, T* out) = nullptr;
    // out[i] = exp(x[i]) for i < count (a multiple of lanes).
    void (*exps)(const T* x, int count, T* out) = nullptr;
    // The same operations as dependent chains in one register, for the
    // latencies a stage's longest chain waits on:
    // sum[l] = the sum over i < Inputs of y[i] * w[i * lanes + l], in order;
    void (*multiply_add_chain)(const T* y, const T* w, T* sum) = nullptr;
    // `steps` steps of each of the lanes of w, one after the other;
    void (*step_chain)(T* w, T r, int steps) = nullptr;
    // `count` seeds, each angle from the seed before: x = l + A sin(((x / 784) pi) / B);
    void (*seed_chain)(int count, T A, T B, T* out) = nullptr;
    // `count` sigmoids, each of the one before: x = 1 / (1 + e^-x).
    void (*sigmoid_chain)(T* x, int count) = nullptr;
    // The sum of `count` values (a multiple of 4 lanes), at the speed of reading them.
    T (*read)(const T* values, int count) = nullptr;
};

template <class T>
Kernels<T> Widest();  // the widest kernels this processor runs

// Those of each instruction set, each from a file built for its set
// (vector_kernels_*.cpp); Widest() calls only what the processor runs.
template <class T>
Kernels<T> Base_kernels();  // SSE2 on x86-64, the compiler's 16-byte vectors elsewhere
template <class T>
Kernels<T> Avx2_kernels();
template <class T>
Kernels<T> Avx512_kernels();

}  // namespace vector_kernels
