// Speed of Quorbel's stages against what this machine's extended arithmetic allows.
//
// First the limit kernels: the elementary operations of the model, written as
// independent chains interleaved as far as they can be, each timed per operation:
//   - the hidden-sum term, S = Y[i] * w + S stored as a double, 25 neurons' sums
//     advanced together over 785 inputs (weights read row by row);
//   - the logistic step, w = 1 - (r * w) * w stored as a double, on 785
//     independent chains;
//   - sinl on the 785 seed angles ((i / 784) * pi) / B;
//   - expl on the arguments the output sigmoids meet on the test images.
// The same four in double and in float are vector kernels (bench/vector_kernels.h):
// independent lanes at the widest registers the processor has, a sine counted
// with its whole seed (angle, sine, times A), every lane checked against the
// portable formula's bits.
// Then the stages on the real MNIST at P = 25 and P = 200, in x87 and then in
// double and float (marked so). For each the x87 limit is its count of
// multiply-adds, logistic steps, sines and exponentials times the x87 kernels'
// costs; a double or float stage also has a vector limit, the same count times
// its type's vector costs. A ratio is time / limit. Last, the hidden sums of the
// 60000 training images as one OpenBLAS product on one thread, when the build
// has OpenBLAS. Tables of all of them are printed after the run.
//
// Counted per image (the W2 update, a product added into a weight, counts as a
// multiply-add):
//   W1 filling (once)          785 sines, 785 (P - 1) steps
//   range pass, hidden values  785 P multiply-adds (the fh stage: 61000 images)
//   training step (cached)     20 (P + 1) multiply-adds, 10 exponentials
//   Algorithm-3                785 P + 10 (P + 1) multiply-adds, 10 exponentials
//   Algorithm-2                as Algorithm-3, + 785 sines, 785 (P - 1) steps
//   Algorithm-1                as Algorithm-3, + 785 P sines, 785 P (P - 1) / 2 steps
//   Algorithm-4                as Algorithm-2, row by row
// Left out of the limits, and so inside the ratios: the x87 seed's angle (two
// divisions per sine; the vector seeds include theirs), the input vector, fh,
// the sigmoid's division, the error terms, the clock reads and the float-status
// checks.
//
// Every figure is the best of the runs or passes made: other work on the machine
// only ever slows a run down. The kernels run first and again last, and the
// table takes the better of each. Algorithm-1 at P = 200 runs the first 200 test
// images and is scaled to 10000 (all of them take about four minutes).
//
// Usage: quorbel_bench [--mnist=FOLDER] [Google Benchmark flags]
// FOLDER holds the four MNIST files under their original names, gzip or plain
// (default: the folder scripts/find-mnist.sh found when the build was configured).
// The limits need the kernels: a filter that leaves them out leaves no limits.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include "frame/handlers.h"
#include "app/headless_window.h"
#include "frame/stage_frame.h"
#include "data/input_vector.h"
#include "net/fh_parameters.h"
#include "frame/float_checks.h"
#include "net/forward_pass.h"
#include "net/portable_pass.h"
#include "net/w1_filling.h"
#include "net/w1_formula.h"
#include "train/training.h"
#include "vector_kernels.h"

#ifdef QUORBEL_BENCH_BLAS
#include <cblas.h>
// OpenBLAS's own calls (its cblas.h declares them; another cblas.h may not).
extern "C" void openblas_set_num_threads(int threads);
extern "C" char* openblas_get_config(void);
#endif

#ifndef QUORBEL_MNIST_DIR
#define QUORBEL_MNIST_DIR ""
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------------------
// The data: the real MNIST, read straight from the files into the record.

std::string Mnist_folder = QUORBEL_MNIST_DIR;

// NAME.gz, or NAME itself when there is no compressed copy (zlib reads a plain
// file as it is).
std::vector<std::uint8_t> Read_mnist_file(const std::string& name, std::size_t size) {
    std::string path = Mnist_folder + "/" + name + ".gz";
    if (std::FILE* probe = std::fopen(path.c_str(), "rb")) std::fclose(probe);
    else path = Mnist_folder + "/" + name;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> bytes(size);
    const int got = gzread(file, bytes.data(), static_cast<unsigned>(size));
    gzclose(file);
    if (got != static_cast<int>(size)) throw std::runtime_error("short file " + path);
    return bytes;
}

// File pixel 28 r + c of an image goes to record byte 1 + 28 c + r.
template <int Lo, int Hi>
void Read_images(const std::string& name, int count, Bounded_array<Image_record, Lo, Hi>& images) {
    const auto bytes = Read_mnist_file(name, 16 + static_cast<std::size_t>(count) * Y_max);
    for (int n = 1; n <= count; ++n) {
        const std::uint8_t* pixels = bytes.data() + 16 + static_cast<std::size_t>(n - 1) * Y_max;
        Image_record& record = images[n];
        record[0] = 1;
        for (int r = 0; r < Image_side; ++r)
            for (int c = 0; c < Image_side; ++c) record[1 + Image_side * c + r] = pixels[Image_side * r + c];
    }
}

template <int Lo, int Hi>
void Read_labels(const std::string& name, int count, Bounded_array<std::uint8_t, Lo, Hi>& labels) {
    const auto bytes = Read_mnist_file(name, 8 + static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) labels[n] = bytes[7 + n];
}

// The program on a headless window with the real clock, without pauses.
struct Bench_program {
    std::unique_ptr<Network_state> state = Make_network_state();
    std::unique_ptr<Hidden_cache> cache = std::make_unique<Hidden_cache>();
    Headless_window window;
    Program program{*state, window, *cache};
    Network_state& s = *state;
    int prepared_P = 0;
    Arithmetic prepared_arithmetic = Arithmetic::X87;

    Bench_program() {
        window.Record_calls = false;
        program.options.Pauses = false;
        program.options.Fixed_seed = 1;
        program.Decimal_separator = ',';
        s.Refresh_interval = 2000 / 86400000.0;
        s.Learning_rate = 0.2;
        Read_images("train-images-idx3-ubyte", N_train, s.Train_images);
        Read_labels("train-labels-idx1-ubyte", N_train, s.Train_labels);
        Read_images("t10k-images-idx3-ubyte", N_test, s.Test_images);
        Read_labels("t10k-labels-idx1-ubyte", N_test, s.Test_labels);
        for (int n = 1; n <= N_train; ++n) s.Train_targets[n][s.Train_labels[n]] = 1.0;
        // The identity table: input i takes record byte i.
        for (int i = 1; i <= Y_max; ++i) s.T_pattern[i] = {(i - 1) % Image_side + 1, (i - 1) / Image_side + 1};
        s.T_pattern_count = Y_max;
        s.Mnist_pending = false;
        s.Files_ok = true;
    }

    // W1, W2, fh, the hidden values and one epoch of training at P: the state
    // every stage benchmark of that P starts from.
    void Prepare(int P, Arithmetic arithmetic = Arithmetic::X87) {
        if (prepared_P == P && prepared_arithmetic == arithmetic) return;
        program.options.Arithmetic = arithmetic;
        prepared_arithmetic = arithmetic;
        s.P = P;
        Clear_network(s);
        Setting_Array_W1Click(program);
        Fh_activ_fun_parametersClick(program);
        Fill_hidden_cache(program);
        Run_epoch(program);
        prepared_P = P;
    }
};

Bench_program& Bench() {
    static Bench_program bench;
    return bench;
}

// ---------------------------------------------------------------------------
// The limit kernels. Each pass is timed on its own and the best pass counts:
// other work on the machine only ever slows a pass down. Each kernel stores its
// best cost per operation, in ns, for the stages' limits.

struct Kernel_costs {
    double mac = 0, step = 0, sine = 0, exp = 0;
    bool Complete() const { return mac > 0 && step > 0 && sine > 0 && exp > 0; }
};
// The latencies of the same operations in one dependent chain (vector kernels
// only), in ns per operation of the chain: a multiply-add's add, a logistic
// step, a whole seed, a whole sigmoid (exponential, add, division).
struct Chain_costs {
    double mac = 0, step = 0, seed = 0, sigmoid = 0;
    bool Complete() const { return mac > 0 && step > 0 && seed > 0 && sigmoid > 0; }
};
Kernel_costs Costs;  // the x87 kernels
// The vector kernels of double and float; a "sine" there is a whole seed.
Kernel_costs Vector_costs_double, Vector_costs_float;
Chain_costs Chain_costs_double, Chain_costs_float;
// ns per byte of writing W1's first P columns, by P.
std::map<int, double> Store_costs;
// ns per value of reading W1's 785 P weights as values of T, packed, by
// (bytes of T, P).
std::map<std::pair<int, int>, double> Read_costs;

template <class T>
Kernel_costs& Vector_costs() {
    return sizeof(T) == 8 ? Vector_costs_double : Vector_costs_float;
}
const Kernel_costs* Vector_costs_of(Arithmetic a) {
    return a == Arithmetic::Double ? &Vector_costs_double : a == Arithmetic::Float ? &Vector_costs_float : nullptr;
}
template <class T>
Chain_costs& Chain_costs_of() {
    return sizeof(T) == 8 ? Chain_costs_double : Chain_costs_float;
}
const Chain_costs* Chain_costs_of(Arithmetic a) {
    return a == Arithmetic::Double ? &Chain_costs_double : a == Arithmetic::Float ? &Chain_costs_float : nullptr;
}

// Runs `pass` once per benchmark iteration and returns the best time of one pass.
template <class Pass>
double Best_pass(benchmark::State& state, Pass&& pass) {
    double best = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        pass();
        benchmark::ClobberMemory();
        best = std::min(best, Seconds_since(start));
    }
    return best;
}

// The kernels run at the start and again at the end of the run; the better of
// the two counts, so that a slow spell of the machine during one of them does
// not lower the limits.
void Report_kernel(benchmark::State& state, double best_pass, double ops_per_pass, double& cost) {
    const double measured = best_pass * 1e9 / ops_per_pass;
    cost = cost > 0 ? std::min(cost, measured) : measured;
    state.counters["best_ns_per_op"] = measured;
    state.SetItemsProcessed(static_cast<std::int64_t>(static_cast<double>(state.iterations()) * ops_per_pass));
}

constexpr int Kernel_neurons = 25;

// 25 sums over 785 inputs, S = y * w + S stored after every term, the 25 sums
// advancing together input by input. Out of line, so that the compiler sees the
// loop alone: it then keeps every sum in memory and forms each term as a load,
// a multiply, an add and a store.
__attribute__((noinline)) void Multiply_add_kernel(const double* y, const double* w, double* out) {
    double acc[Kernel_neurons];
    for (double& a : acc) a = 0;
    for (int i = 0; i <= Y_max; ++i, w += Kernel_neurons) {
        const long double yi = y[i];
#pragma GCC unroll 32
        for (int u = 0; u < Kernel_neurons; ++u) acc[u] = static_cast<double>(yi * w[u] + acc[u]);
    }
    for (int u = 0; u < Kernel_neurons; ++u) out[u] = acc[u];
}

void BM_kernel_multiply_add(benchmark::State& state) {
    Bench_program& b = Bench();
    b.Prepare(25);
    Network_state& s = b.s;
    // Y of a real test image, W1's first 25 columns packed row by row.
    To_input_vector(s.Test_images[1], s.Y);
    std::vector<double> w(static_cast<std::size_t>(Y_max + 1) * Kernel_neurons);
    for (int i = 0; i <= Y_max; ++i)
        for (int u = 0; u < Kernel_neurons; ++u) w[static_cast<std::size_t>(i) * Kernel_neurons + u] = s.W1[i][u + 1];
    double sums[Kernel_neurons];
    const double best = Best_pass(state, [&] {
        Multiply_add_kernel(s.Y.data(), w.data(), sums);
        benchmark::DoNotOptimize(sums);
    });
    Report_kernel(state, best, (Y_max + 1) * Kernel_neurons, Costs.mac);
}

void BM_kernel_logistic_step(benchmark::State& state) {
    Bench_program& b = Bench();
    b.Prepare(25);
    Network_state& s = b.s;
    constexpr int Sweeps = 24;  // as Algorithm-2 at P = 25
    double column[Y_max + 1];
    const double r = s.r;
    const double best = Best_pass(state, [&] {
        for (int i = 0; i <= Y_max; ++i) column[i] = s.W1[i][1];
        for (int t = 0; t < Sweeps; ++t) {
#pragma GCC unroll 16
            for (int i = 0; i <= Y_max; ++i) column[i] = Logistic_step(column[i], r);
        }
        benchmark::DoNotOptimize(column);
    });
    Report_kernel(state, best, (Y_max + 1) * Sweeps, Costs.step);
}

void BM_kernel_sinl(benchmark::State& state) {
    Bench_program& b = Bench();
    b.Prepare(25);
    Network_state& s = b.s;
    long double angle[Y_max + 1];
    for (int i = 0; i <= Y_max; ++i) angle[i] = W1_seed_angle(i, s.B);
    long double sine[Y_max + 1];
    const double best = Best_pass(state, [&] {
        for (int i = 0; i <= Y_max; ++i) sine[i] = Extended_sin(angle[i]);
        benchmark::DoNotOptimize(sine);
    });
    Report_kernel(state, best, Y_max + 1, Costs.sine);
}

// -x for the output sums of the first 1000 test images of the trained network.
std::vector<long double> Sigmoid_arguments(Bench_program& b) {
    Network_state& s = b.s;
    std::vector<long double> arguments;
    for (int n = 1; n <= 1000; ++n) {
        Forward_pass(s, s.Test_images[n], Stored_matrix{s});
        for (int k = 0; k <= N_max; ++k) {
            double sum = 0;
            for (int j = 0; j <= s.P; ++j)
                sum = static_cast<double>(static_cast<long double>(s.Hidden[j]) * s.W2[j][k] + sum);
            arguments.push_back(-static_cast<long double>(sum));
        }
    }
    return arguments;
}

void BM_kernel_expl(benchmark::State& state) {
    Bench_program& b = Bench();
    b.Prepare(25);
    const std::vector<long double> arguments = Sigmoid_arguments(b);
    std::vector<long double> result(arguments.size());
    const double best = Best_pass(state, [&] {
        for (std::size_t i = 0; i < arguments.size(); ++i) result[i] = Extended_exp(arguments[i]);
        benchmark::DoNotOptimize(result.data());
    });
    Report_kernel(state, best, static_cast<double>(arguments.size()), Costs.exp);
}

// ---------------------------------------------------------------------------
// The vector limit kernels of double and float (bench/vector_kernels.h): the
// same four operations in T on independent lanes at the widest registers, each
// first checked against the scalar formula of net/portable_math.h. Their
// costs are per value (per lane), so that a stage's count of operations times
// them is the time its work takes at the machine's full vector width.

template <class T>
struct Vector_set {
    vector_kernels::Kernels<T> kernels = vector_kernels::Widest<T>();
};

template <class T>
const Vector_set<T>& Vectors() {
    static const Vector_set<T> set;
    return set;
}

template <class T>
const char* Type_name() {
    return sizeof(T) == 8 ? "double" : "float";
}

// The distance in units in the last place between two finite values of T.
template <class T>
double Ulps(T a, T b) {
    using Bits = std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>;
    auto ordered = [](T x) {
        Bits bits;
        std::memcpy(&bits, &x, sizeof x);
        return static_cast<double>(bits < 0 ? std::numeric_limits<Bits>::min() - bits : bits);
    };
    return std::abs(ordered(a) - ordered(b));
}

std::string Vector_width_note() {
    const auto& d = Vectors<double>().kernels;
    const auto& f = Vectors<float>().kernels;
    return std::string(d.isa) + ", " + std::to_string(d.lanes) + " double or " + std::to_string(f.lanes) +
           " float lanes";
}

int Padded(int count, int lanes) { return (count + lanes - 1) / lanes * lanes; }

// The first `Tile_images` test images' inputs against W1's columns, repeated
// across the tile's neurons; the lanes must give the scalar sums' bits.
template <class T>
void BM_vector_multiply_add(benchmark::State& state) {
    using namespace vector_kernels;
    Bench_program& b = Bench();
    b.Prepare(25);
    Network_state& s = b.s;
    const Kernels<T>& k = Vectors<T>().kernels;
    const int M = k.tile_neurons;
    std::vector<T> y(static_cast<std::size_t>(Tile_images) * Inputs), w(static_cast<std::size_t>(Inputs) * M);
    for (int image = 0; image < Tile_images; ++image) portable::Input(s.Test_images[1 + image], &y[image * Inputs]);
    for (int i = 0; i < Inputs; ++i)
        for (int u = 0; u < M; ++u) w[static_cast<std::size_t>(i) * M + u] = static_cast<T>(s.W1[i][1 + u % s.P]);
    std::vector<T> sums(static_cast<std::size_t>(Tile_images) * M);
    k.multiply_add(y.data(), w.data(), sums.data());
    for (int image = 0; image < Tile_images; ++image)
        for (int u = 0; u < M; ++u) {
            T acc = 0;
            for (int i = 0; i < Inputs; ++i) acc = y[image * Inputs + i] * w[static_cast<std::size_t>(i) * M + u] + acc;
            if (std::memcmp(&acc, &sums[static_cast<std::size_t>(image) * M + u], sizeof acc) != 0)
                return state.SkipWithError("the kernel's sums differ from the scalar sums");
        }
    const double best = Best_pass(state, [&] {
        k.multiply_add(y.data(), w.data(), sums.data());
        benchmark::DoNotOptimize(sums.data());
    });
    state.counters["lanes"] = k.lanes;
    Report_kernel(state, best, static_cast<double>(Tile_images) * M * Inputs, Vector_costs<T>().mac);
}

// W1's first column, 24 sweeps of steps, as the x87 kernel; every lane is
// checked against Portable_math<T>::Step.
template <class T>
void BM_vector_logistic_step(benchmark::State& state) {
    Bench_program& b = Bench();
    b.Prepare(25);
    Network_state& s = b.s;
    const auto& k = Vectors<T>().kernels;
    constexpr int Sweeps = 24;
    const int count = Padded(Y_max + 1, k.lanes);
    std::vector<T> start(count), column(count), scalar(Y_max + 1);
    for (int i = 0; i < count; ++i) start[i] = static_cast<T>(s.W1[i <= Y_max ? i : 0][1]);
    const T r = static_cast<T>(s.r);
    column = start;
    k.logistic_steps(column.data(), count, r, Sweeps);
    for (int i = 0; i <= Y_max; ++i) {
        T w = start[i];
        for (int t = 0; t < Sweeps; ++t) w = Portable_math<T>::Step(w, r);
        if (std::memcmp(&w, &column[i], sizeof w) != 0)
            return state.SkipWithError("the kernel's steps differ from Portable_math's");
    }
    const double best = Best_pass(state, [&] {
        std::copy(start.begin(), start.end(), column.begin());
        k.logistic_steps(column.data(), count, r, Sweeps);
        benchmark::DoNotOptimize(column.data());
    });
    state.counters["lanes"] = k.lanes;
    Report_kernel(state, best, (Y_max + 1) * Sweeps, Vector_costs<T>().step);
}

// The whole seed of each of the 785 rows (angle, sine, times A).
template <class T>
void BM_vector_seed(benchmark::State& state) {
    Bench_program& b = Bench();
    b.Prepare(25);
    Network_state& s = b.s;
    const auto& set = Vectors<T>();
    const auto& k = set.kernels;
    const int count = Padded(Y_max + 1, k.lanes);
    const T A = static_cast<T>(s.A), B = static_cast<T>(s.B);
    std::vector<T> seeds(count);
    k.seeds(count, A, B, seeds.data());
    double worst = 0;
    for (int i = 0; i <= Y_max; ++i) worst = std::max(worst, Ulps(seeds[i], Portable_math<T>::Seed(i, A, B)));
    const double best = Best_pass(state, [&] {
        k.seeds(count, A, B, seeds.data());
        benchmark::DoNotOptimize(seeds.data());
    });
    state.counters["lanes"] = k.lanes;
    state.counters["max_ulp_vs_scalar"] = worst;
    Report_kernel(state, best, Y_max + 1, Vector_costs<T>().sine);
}

template <class T>
void BM_vector_exp(benchmark::State& state) {
    Bench_program& b = Bench();
    b.Prepare(25);
    const auto& set = Vectors<T>();
    const auto& k = set.kernels;
    const std::vector<long double> arguments = Sigmoid_arguments(b);
    const int count = Padded(static_cast<int>(arguments.size()), k.lanes);
    std::vector<T> x(count), result(count);
    for (int i = 0; i < count; ++i) x[i] = static_cast<T>(arguments[i % arguments.size()]);
    k.exps(x.data(), count, result.data());
    double worst = 0;
    for (int i = 0; i < count; ++i) worst = std::max(worst, Ulps(result[i], Portable_math<T>::Exp(x[i])));
    const double best = Best_pass(state, [&] {
        k.exps(x.data(), count, result.data());
        benchmark::DoNotOptimize(result.data());
    });
    state.counters["lanes"] = k.lanes;
    state.counters["max_ulp_vs_scalar"] = worst;
    Report_kernel(state, best, count, Vector_costs<T>().exp);
}

// The chain kernels: the latency of each operation when it waits for the one
// before it, as a stage's longest chain does. Their lanes are checked in
// tests/bench_vector_kernels_test.cpp; here the first lane is, so that a
// kernel the compiler cut short is not timed.
template <class T>
void BM_vector_multiply_add_chain(benchmark::State& state) {
    using namespace vector_kernels;
    Bench_program& b = Bench();
    b.Prepare(25);
    Network_state& s = b.s;
    const Kernels<T>& k = Vectors<T>().kernels;
    std::vector<T> y(Inputs), w(static_cast<std::size_t>(Inputs) * k.lanes), sum(k.lanes);
    portable::Input(s.Test_images[1], y.data());
    for (int i = 0; i < Inputs; ++i)
        for (int l = 0; l < k.lanes; ++l) w[static_cast<std::size_t>(i) * k.lanes + l] = static_cast<T>(s.W1[i][1 + l]);
    k.multiply_add_chain(y.data(), w.data(), sum.data());
    T acc = 0;
    for (int i = 0; i < Inputs; ++i) acc = y[i] * w[static_cast<std::size_t>(i) * k.lanes] + acc;
    if (std::memcmp(&acc, sum.data(), sizeof acc) != 0) return state.SkipWithError("the chain's sum differs");
    const double best = Best_pass(state, [&] {
        k.multiply_add_chain(y.data(), w.data(), sum.data());
        benchmark::DoNotOptimize(sum.data());
    });
    Report_kernel(state, best, Inputs, Chain_costs_of<T>().mac);
}

template <class T>
void BM_vector_step_chain(benchmark::State& state) {
    Bench_program& b = Bench();
    b.Prepare(25);
    Network_state& s = b.s;
    const auto& k = Vectors<T>().kernels;
    constexpr int Steps = 2000;
    const T r = static_cast<T>(s.r);
    std::vector<T> start(k.lanes), w(k.lanes);
    for (int l = 0; l < k.lanes; ++l) start[l] = static_cast<T>(s.W1[l][1]);
    const double best = Best_pass(state, [&] {
        w = start;
        k.step_chain(w.data(), r, Steps);
        benchmark::DoNotOptimize(w.data());
    });
    T scalar = start[0];
    for (int t = 0; t < Steps; ++t) scalar = Portable_math<T>::Step(scalar, r);
    if (std::memcmp(&scalar, w.data(), sizeof scalar) != 0) return state.SkipWithError("the chain's steps differ");
    Report_kernel(state, best, Steps, Chain_costs_of<T>().step);
}

// The seed chain's extra add (one multiply-add chain's step) is taken off, so
// that the cost is a seed's own latency or less.
template <class T>
void BM_vector_seed_chain(benchmark::State& state) {
    Bench_program& b = Bench();
    b.Prepare(25);
    Network_state& s = b.s;
    const auto& set = Vectors<T>();
    constexpr int Seeds = 200;
    const T A = static_cast<T>(s.A), B = static_cast<T>(s.B);
    std::vector<T> out(set.kernels.lanes);
    const double best = Best_pass(state, [&] {
        set.kernels.seed_chain(Seeds, A, B, out.data());
        benchmark::DoNotOptimize(out.data());
    });
    double cost = 0;
    Report_kernel(state, best, Seeds, cost);
    double& kept = Chain_costs_of<T>().seed;
    const double seed = std::max(cost - Chain_costs_of<T>().mac, 0.5 * cost);
    kept = kept > 0 ? std::min(kept, seed) : seed;
}

template <class T>
void BM_vector_sigmoid_chain(benchmark::State& state) {
    const auto& set = Vectors<T>();
    constexpr int Sigmoids = 200;
    std::vector<T> start(set.kernels.lanes), x(set.kernels.lanes);
    for (int l = 0; l < set.kernels.lanes; ++l) start[l] = static_cast<T>(l - 3);
    const double best = Best_pass(state, [&] {
        x = start;
        set.kernels.sigmoid_chain(x.data(), Sigmoids);
        benchmark::DoNotOptimize(x.data());
    });
    Report_kernel(state, best, Sigmoids, Chain_costs_of<T>().sigmoid);
}

// Writing W1's first P columns of its 785 rows, each row's P doubles at once,
// into a matrix of W1's shape: what W1 filling cannot do faster, whatever its
// arithmetic.
void BM_store_w1(benchmark::State& state) {
    const int P = static_cast<int>(state.range(0));
    auto w1 = std::make_unique<decltype(Network_state::W1)>();
    std::vector<double> row(P, 0.5);
    const double best = Best_pass(state, [&] {
        // memcpy: the C library's widest stores for every length
        for (int i = 0; i <= Y_max; ++i) std::memcpy(&(*w1)[i][1], row.data(), sizeof(double) * P);
        benchmark::DoNotOptimize(w1->data());
        row[0] += 1;
    });
    const double bytes = 8.0 * (Y_max + 1) * P;
    double cost = 0;
    Report_kernel(state, best, bytes, cost);
    Store_costs[P] = Store_costs.count(P) ? std::min(Store_costs[P], cost) : cost;
}

// Reading W1's 785 P weights as T, packed one after the other, again and again
// (as each test image reads them): the fastest any stored-matrix pass can
// take in its weights, from the cache they fit in. A pass reads them N_test
// times, as a test does, and counts their mean: the quickest single read of
// many, taken alone, came 20-30 % below what reads in a row sustain, and
// below the stored-matrix sweeps themselves, which read them at that rate.
template <class T>
void BM_vector_read_w1(benchmark::State& state) {
    const int P = static_cast<int>(state.range(0));
    const auto& k = Vectors<T>().kernels;
    const int count = Padded((Y_max + 1) * P, 4 * k.lanes);
    std::vector<T> values(count, T(0.25));
    const double best = Best_pass(state, [&] {
        for (int n = 0; n < N_test; ++n) benchmark::DoNotOptimize(k.read(values.data(), count));
    }) / N_test;
    double cost = 0;
    Report_kernel(state, best, count, cost);
    const std::pair<int, int> key{static_cast<int>(sizeof(T)), P};
    Read_costs[key] = Read_costs.count(key) ? std::min(Read_costs[key], cost) : cost;
}

// ---------------------------------------------------------------------------
// The stages.

// A stage's work: its operations, the longest chain of them that must run one
// after the other, and the bytes it must write.
struct Chain {
    double macs = 0, steps = 0, seeds = 0, sigmoids = 0;
};
struct Work {
    double macs = 0, steps = 0, sines = 0, exps = 0;
    Chain chain;
    double stored_bytes = 0;
    int P = 0;
    double weights_read = 0;  // W1's weights taken from memory
    Work operator*(double n) const {
        const Chain c{chain.macs * n, chain.steps * n, chain.seeds * n, chain.sigmoids * n};
        return {macs * n, steps * n, sines * n, exps * n, c, stored_bytes * n, P, weights_read * n};
    }
    double Limit_ns(const Kernel_costs& c = Costs) const {
        return macs * c.mac + steps * c.step + sines * c.sine + exps * c.exp;
    }
    double Chain_ns(const Chain_costs& c) const {
        return chain.macs * c.mac + chain.steps * c.step + chain.seeds * c.seed + chain.sigmoids * c.sigmoid;
    }
    double Stores_ns() const {
        const auto cost = Store_costs.find(P);
        return cost == Store_costs.end() ? 0 : stored_bytes * cost->second;
    }
    double Reads_ns(Arithmetic a) const {
        const auto cost = Read_costs.find({a == Arithmetic::Float ? 4 : 8, P});
        return cost == Read_costs.end() ? 0 : weights_read * cost->second;
    }
};

// The vector limit of a stage: the largest of its work at the vector kernels'
// throughput, its longest chain at their latencies, its stores, and its reads
// of W1 in the arithmetic's type.
struct Vector_limit {
    double seconds = 0;
    const char* bound = "";  // which of the four it is
};
Vector_limit Vector_limit_of(const Work& work, Arithmetic a) {
    const Kernel_costs& costs = *Vector_costs_of(a);
    Vector_limit limit{work.Limit_ns(costs) * 1e-9, "throughput"};
    if (const double c = work.Chain_ns(*Chain_costs_of(a)) * 1e-9; c > limit.seconds) limit = {c, "chain"};
    if (const double w = work.Stores_ns() * 1e-9; w > limit.seconds) limit = {w, "stores"};
    if (const double r = work.Reads_ns(a) * 1e-9; r > limit.seconds) limit = {r, "reads"};
    return limit;
}

// The images of the range pass and of the hidden values are independent of
// one another: their chains overlap, and one image's (785 multiply-adds) is
// nothing beside the pass.
Work Hidden_layer_work(int P) { return {785.0 * P, 0, 0, 0, {}, 0, P}; }
// 785 independent rows, each a seed and then P - 1 steps; W1's 785 P doubles.
Work W1_filling_work(int P) { return {0, 785.0 * (P - 1), 785, 0, {0, P - 1.0, 1, 0}, 8.0 * 785 * P, P}; }
// A training step waits for the one before: from the last step's scaled
// errors, W2 row 0's step (a multiply) and its add, the first term's multiply
// and add, the P adds of j = 1..P, the sigmoid, then the error ((t - o) o)(1 - o)
// and times the rate (a subtract, three multiplies): P + 3 adds and five
// multiplies, all counted at an add's latency (a multiply's is longer), and a
// sigmoid.
Work Epoch_step_work(int P) { return {20.0 * (P + 1), 0, 0, 10, {P + 8.0, 0, 0, 1}, 0, P}; }
// The tests classify one image at a time, as the research times them: each
// image's chain is paid in turn. Its longest chain: the last neuron's sum over
// its 785 inputs, after that weight's seed and P - 1 steps where W1 is
// regenerated, then the output sums over j = 0..P and the sigmoid.
Work Test_image_work(int P, int algorithm) {
    Work w{785.0 * P + 10.0 * (P + 1), 0, 0, 10, {785.0 + P + 1, 0, 0, 1}, 0, P};
    if (algorithm == 2 || algorithm == 4) {
        w.sines = 785;
        w.steps = 785.0 * (P - 1);
    } else if (algorithm == 1) {
        w.sines = 785.0 * P;
        w.steps = 785.0 * P * (P - 1) / 2;
    }
    if (algorithm != 3) {
        w.chain.seeds = 1;
        w.chain.steps = P - 1.0;
    } else {
        w.weights_read = 785.0 * P;  // the stored matrix, read anew for each image
    }
    return w;
}

struct Row {
    std::string stage;
    int P;
    double seconds;  // measured, per stage (or per image)
    Work work;       // its limits come from the kernels' final costs
    double ns_per_mac;
    std::string note;
    Arithmetic arithmetic;  // double and float rows have a vector limit too
};
std::vector<Row> Table;
std::map<std::string, std::size_t> Table_index;

void Record(const std::string& stage, int P, double seconds, const Work& work, double hidden_macs,
            const std::string& note = "", Arithmetic arithmetic = Arithmetic::X87) {
    Row row{stage, P, seconds, work, hidden_macs > 0 ? seconds * 1e9 / hidden_macs : 0, note, arithmetic};
    const std::string key = stage + "/" + std::to_string(P);
    const auto found = Table_index.find(key);
    if (found == Table_index.end()) {
        Table_index[key] = Table.size();
        Table.push_back(row);
    } else {
        Table[found->second] = row;
    }
}

// The limits known so far; the table recomputes them from the final costs.
void Set_counters(benchmark::State& state, double seconds, const Work& work, Arithmetic arithmetic) {
    if (Costs.Complete()) {
        const double limit = work.Limit_ns() * 1e-9;
        state.counters["limit_ms"] = limit * 1e3;
        state.counters["ratio"] = seconds / limit;
    }
    if (const Kernel_costs* vector = Vector_costs_of(arithmetic); vector && vector->Complete()) {
        const Vector_limit vector_limit = Vector_limit_of(work, arithmetic);
        state.counters["vector_limit_ms"] = vector_limit.seconds * 1e3;
        state.counters["vector_ratio"] = seconds / vector_limit.seconds;
    }
}

// The arithmetic a stage benchmark runs in, from its argument `index` (0 x87,
// 1 double, 2 float), and the suffix of its name.
Arithmetic Arithmetic_arg(const benchmark::State& state, int index) {
    return state.range(index) == 1 ? Arithmetic::Double : state.range(index) == 2 ? Arithmetic::Float : Arithmetic::X87;
}
std::string In(Arithmetic a) { return a == Arithmetic::X87 ? "" : std::string(" [") + Arithmetic_name(a) + "]"; }

// Runs one whole stage per iteration, timed by hand; the best run counts.
template <class Run>
void Time_stage(benchmark::State& state, const std::string& name, int P, const Work& work, double hidden_macs,
                Run&& run, Arithmetic arithmetic = Arithmetic::X87) {
    Bench().Prepare(P, arithmetic);
    double best = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        run();
        const double seconds = Seconds_since(start);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    Set_counters(state, best, work, arithmetic);
    Record(name, P, best, work, hidden_macs, "", arithmetic);
}

void BM_w1_filling(benchmark::State& state) {
    const int P = static_cast<int>(state.range(0));
    Network_state& s = Bench().s;
    const Arithmetic a = Arithmetic_arg(state, 1);
    // The same W1 again: the stages after this one find the state unchanged.
    Time_stage(state, "W1 filling" + In(a), P, W1_filling_work(P), 0, [&] { Fill_W1(s, a); }, a);
}

void BM_range_pass(benchmark::State& state) {
    const int P = static_cast<int>(state.range(0));
    Program& p = Bench().program;
    const Arithmetic a = Arithmetic_arg(state, 1);
    Time_stage(state, "range pass" + In(a), P, Hidden_layer_work(P) * N_train, 785.0 * P * N_train,
               [&] { Range_pass(p); }, a);
}

void BM_fh_stage(benchmark::State& state) {
    const int P = static_cast<int>(state.range(0));
    Program& p = Bench().program;
    Time_stage(state, "fh stage (range + mean)", P, Hidden_layer_work(P) * (N_train + 1000), 785.0 * P * (N_train + 1000),
               [&] { Fh_activ_fun_parametersClick(p); });
}

void BM_hidden_values(benchmark::State& state) {
    const int P = static_cast<int>(state.range(0));
    Program& p = Bench().program;
    const Arithmetic a = Arithmetic_arg(state, 1);
    Time_stage(state, "hidden values (training set)" + In(a), P, Hidden_layer_work(P) * N_train, 785.0 * P * N_train,
               [&] { Fill_hidden_cache(p); }, a);
}

void BM_epoch(benchmark::State& state) {
    const int P = static_cast<int>(state.range(0));
    Program& p = Bench().program;
    const Arithmetic a = Arithmetic_arg(state, 1);
    Time_stage(state, "epoch (cached hidden values)" + In(a), P, Epoch_step_work(P) * N_train, 0,
               [&] { Run_epoch(p); }, a);
}

void BM_algorithm(benchmark::State& state) {
    const int algorithm = static_cast<int>(state.range(0));
    const int P = static_cast<int>(state.range(1));
    Program& p = Bench().program;
    void (*click)(Program&) = algorithm == 3   ? Algorithm_3Click
                              : algorithm == 2 ? Algorithm_2Click
                              : algorithm == 4 ? Algorithm_4_test
                                               : Algorithm_1Click;
    const Arithmetic a = Arithmetic_arg(state, 2);
    Time_stage(state, "Algorithm-" + std::to_string(algorithm) + " (10000 images)" + In(a), P,
               Test_image_work(P, algorithm) * N_test, 785.0 * P * N_test, [&] { click(p); }, a);
}

// Algorithm-1's loop on the first `images` test images, as its stage runs it
// (progress check by the clock, float status, prediction, count), scaled to 10000.
void BM_algorithm_1_subset(benchmark::State& state) {
    const int P = static_cast<int>(state.range(0));
    const int images = static_cast<int>(state.range(1));
    const Arithmetic a = Arithmetic_arg(state, 2);
    Bench_program& b = Bench();
    b.Prepare(P, a);
    Program& p = b.program;
    Network_state& s = b.s;
    double best = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        s.Correct_count = 0;
        s.Progress_mark = p.ui.Now();
        With_arithmetic(a, [&](auto real) {
            using R = typename decltype(real)::type;
            for (int n = 1; n <= images; ++n) {
                s.Current_sample = n;
                Pump_when_due(p, s.Progress_mark);
                Clear_float_status();
                if constexpr (std::is_same_v<R, long double>) {
                    Forward_pass(s, s.Test_images[n], Regenerated_value{s});
                } else {
                    portable::Value<R> source{s};
                    portable::Forward_pass<R>(s, s.Test_images[n], source);
                }
                Check_float_status();
                Predict_digit(s);
                if (s.Test_labels[n] == s.Predicted) ++s.Correct_count;
            }
        });
        const double seconds = Seconds_since(start);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    const double scale = static_cast<double>(N_test) / images;
    const double seconds = best * scale;
    const Work work = Test_image_work(P, 1) * N_test;
    Set_counters(state, seconds, work, a);
    state.counters["scaled_s"] = seconds;
    Record("Algorithm-1 (10000 images)" + In(a), P, seconds, work, 785.0 * P * N_test,
           "first " + std::to_string(images) + " images, scaled x" + std::to_string(static_cast<int>(scale)), a);
}

// The pass over batches of consecutive test images; the best batch counts.
template <class Source>
void Forward_per_image(benchmark::State& state, const char* name, int algorithm) {
    const int P = static_cast<int>(state.range(0));
    const int batch = P <= 25 ? 32 : algorithm == 1 ? 1 : 8;
    Bench_program& b = Bench();
    b.Prepare(P);
    Network_state& s = b.s;
    int n = 1;
    const double best = Best_pass(state, [&] {
        for (int k = 0; k < batch; ++k) {
            Forward_pass(s, s.Test_images[n], Source{s});
            n = n == N_test ? 1 : n + 1;
        }
        benchmark::DoNotOptimize(s.Output);
    });
    const double seconds = best / batch;
    const Work work = Test_image_work(P, algorithm);
    Set_counters(state, seconds, work, Arithmetic::X87);
    state.counters["ns_per_hidden_mac"] = seconds * 1e9 / (785.0 * P);
    Record(std::string("forward pass per image, ") + name, P, seconds, work, 785.0 * P);
}

void BM_forward_stored(benchmark::State& state) { Forward_per_image<Stored_matrix>(state, "stored matrix", 3); }
void BM_forward_column(benchmark::State& state) { Forward_per_image<Regenerated_column>(state, "regenerated column", 2); }
void BM_forward_value(benchmark::State& state) { Forward_per_image<Regenerated_value>(state, "regenerated value", 1); }
void BM_forward_row(benchmark::State& state) { Forward_per_image<Regenerated_row>(state, "regenerated row", 4); }

// The hidden sums of all 60000 training images as one matrix product on one
// thread, C = Y W1 (60000 x 785 times 785 x P): what a researcher would
// otherwise run, and the mark the bit-exact range pass is measured against.
// BLAS may fuse and reorder, so its sums are checked only to rounding.
#ifdef QUORBEL_BENCH_BLAS
std::map<std::pair<int, int>, double> Blas_seconds;  // (bytes of T, P) -> best time
int Blas_key_bytes(Arithmetic a) { return a == Arithmetic::Double ? 8 : 4; }

template <class T>
const std::vector<T>& Training_inputs() {
    // The bench's T-pattern is the identity: the records are the inputs' order.
    static const std::vector<T> inputs = [] {
        Network_state& s = Bench().s;
        std::vector<T> y(static_cast<std::size_t>(N_train) * vector_kernels::Inputs);
        for (int n = 1; n <= N_train; ++n)
            portable::Input(s.Train_images[n], &y[static_cast<std::size_t>(n - 1) * vector_kernels::Inputs]);
        return y;
    }();
    return inputs;
}

void Gemm(const double* y, const double* w, double* c, int P) {
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, N_train, P, vector_kernels::Inputs, 1.0, y,
                vector_kernels::Inputs, w, P, 0.0, c, P);
}
void Gemm(const float* y, const float* w, float* c, int P) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, N_train, P, vector_kernels::Inputs, 1.0f, y,
                vector_kernels::Inputs, w, P, 0.0f, c, P);
}

template <class T>
void BM_blas_hidden_sums(benchmark::State& state) {
    constexpr int Inputs = vector_kernels::Inputs;
    const int P = static_cast<int>(state.range(0));
    Bench_program& b = Bench();
    b.Prepare(P, b.prepared_arithmetic);  // W1 of any arithmetic serves, as T
    Network_state& s = b.s;
    openblas_set_num_threads(1);
    const std::vector<T>& y = Training_inputs<T>();
    std::vector<T> w(static_cast<std::size_t>(Inputs) * P), c(static_cast<std::size_t>(N_train) * P);
    for (int i = 0; i < Inputs; ++i)
        for (int j = 1; j <= P; ++j) w[static_cast<std::size_t>(i) * P + j - 1] = static_cast<T>(s.W1[i][j]);
    Gemm(y.data(), w.data(), c.data(), P);
    // The first images' sums against the scalar ones, within the rounding of 785 terms.
    const double tolerance = 4 * Inputs * std::numeric_limits<T>::epsilon();
    for (int n = 0; n < 16; ++n)
        for (int j = 0; j < P; ++j) {
            T acc = 0;
            double size = 0;
            for (int i = 0; i < Inputs; ++i) {
                const T term = y[static_cast<std::size_t>(n) * Inputs + i] * w[static_cast<std::size_t>(i) * P + j];
                acc = term + acc;
                size += std::abs(static_cast<double>(term));
            }
            if (std::abs(static_cast<double>(c[static_cast<std::size_t>(n) * P + j]) - acc) > tolerance * size)
                return state.SkipWithError("the BLAS product differs from the scalar sums");
        }
    double best = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        Gemm(y.data(), w.data(), c.data(), P);
        benchmark::DoNotOptimize(c.data());
        const double seconds = Seconds_since(start);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    state.counters["GFLOPS"] = 2.0 * N_train * Inputs * P / best * 1e-9;
    Blas_seconds[{static_cast<int>(sizeof(T)), P}] = best;
}
#endif

void Register() {
    auto kernels = [](const char* suffix) {
        auto kernel = [suffix](const char* name, void (*fn)(benchmark::State&)) {
            benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), fn)->MinTime(1.0);
        };
        kernel("kernel/multiply_add_785x25", BM_kernel_multiply_add);
        kernel("kernel/logistic_step_785_chains", BM_kernel_logistic_step);
        kernel("kernel/sinl_seed_angles", BM_kernel_sinl);
        kernel("kernel/expl_sigmoid_arguments", BM_kernel_expl);
        auto vector = [suffix](const char* name, void (*fn)(benchmark::State&)) {
            benchmark::RegisterBenchmark((std::string(name) + suffix).c_str(), fn)->MinTime(0.5);
        };
        vector("vector/double/multiply_add_tile", BM_vector_multiply_add<double>);
        vector("vector/double/logistic_step_785_chains", BM_vector_logistic_step<double>);
        vector("vector/double/seed_785_rows", BM_vector_seed<double>);
        vector("vector/double/exp_sigmoid_arguments", BM_vector_exp<double>);
        vector("vector/float/multiply_add_tile", BM_vector_multiply_add<float>);
        vector("vector/float/logistic_step_785_chains", BM_vector_logistic_step<float>);
        vector("vector/float/seed_785_rows", BM_vector_seed<float>);
        vector("vector/float/exp_sigmoid_arguments", BM_vector_exp<float>);
        vector("vector/double/multiply_add_chain", BM_vector_multiply_add_chain<double>);
        vector("vector/double/logistic_step_chain", BM_vector_step_chain<double>);
        vector("vector/double/seed_chain", BM_vector_seed_chain<double>);
        vector("vector/double/sigmoid_chain", BM_vector_sigmoid_chain<double>);
        vector("vector/float/multiply_add_chain", BM_vector_multiply_add_chain<float>);
        vector("vector/float/logistic_step_chain", BM_vector_step_chain<float>);
        vector("vector/float/seed_chain", BM_vector_seed_chain<float>);
        vector("vector/float/sigmoid_chain", BM_vector_sigmoid_chain<float>);
        for (int P : {25, 200}) {
            benchmark::RegisterBenchmark((std::string("vector/store_w1") + suffix).c_str(), BM_store_w1)
                ->Arg(P)
                ->MinTime(0.5);
            benchmark::RegisterBenchmark((std::string("vector/double/read_w1") + suffix).c_str(),
                                         BM_vector_read_w1<double>)
                ->Arg(P)
                ->MinTime(0.5);
            benchmark::RegisterBenchmark((std::string("vector/float/read_w1") + suffix).c_str(),
                                         BM_vector_read_w1<float>)
                ->Arg(P)
                ->MinTime(0.5);
        }
    };
    kernels("");

    for (int P : {25, 200}) {
        const bool small = P == 25;
        auto stage = [](const char* name, void (*fn)(benchmark::State&)) {
            return benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
        };
        stage("stage/w1_filling", BM_w1_filling)->Args({P, 0})->Iterations(20);
        stage("stage/range_pass", BM_range_pass)->Args({P, 0})->Iterations(3);
        stage("stage/fh_stage", BM_fh_stage)->Arg(P)->Iterations(small ? 2 : 1);
        stage("stage/hidden_values", BM_hidden_values)->Args({P, 0})->Iterations(3);
        stage("stage/epoch", BM_epoch)->Args({P, 0})->Iterations(small ? 8 : 6);
        stage("stage/algorithm", BM_algorithm)->Args({3, P, 0})->Iterations(small ? 5 : 2);
        stage("stage/algorithm", BM_algorithm)->Args({2, P, 0})->Iterations(small ? 3 : 2);
        stage("stage/algorithm", BM_algorithm)->Args({4, P, 0})->Iterations(small ? 3 : 2);
        if (small)
            stage("stage/algorithm", BM_algorithm)->Args({1, P, 0})->Iterations(2);
        else  // about 4.5 minutes for all 10000 images
            stage("stage/algorithm_1_subset", BM_algorithm_1_subset)->Args({P, 200, 0})->Iterations(2);
        auto per_image = [](const char* name, void (*fn)(benchmark::State&)) {
            return benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
        };
        per_image("forward/stored_matrix", BM_forward_stored)->Arg(P);
        per_image("forward/regenerated_column", BM_forward_column)->Arg(P);
        per_image("forward/regenerated_value", BM_forward_value)->Arg(P);
        per_image("forward/regenerated_row", BM_forward_row)->Arg(P);
    }
    // The device arithmetics, stage by stage, against the x87 figures above.
    for (int arithmetic : {1, 2})
        for (int P : {25, 200}) {
            const bool small = P == 25;
            auto stage = [](const char* name, void (*fn)(benchmark::State&)) {
                return benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
            };
            // A few microseconds a fill: enough of them for a steady best, as the
            // store limit's passes have.
            stage("portable/w1_filling", BM_w1_filling)->Args({P, arithmetic})->Iterations(small ? 4000 : 1000);
            stage("portable/range_pass", BM_range_pass)->Args({P, arithmetic})->Iterations(3);
            stage("portable/hidden_values", BM_hidden_values)->Args({P, arithmetic})->Iterations(3);
            stage("portable/epoch", BM_epoch)->Args({P, arithmetic})->Iterations(small ? 8 : 6);
            stage("portable/algorithm", BM_algorithm)->Args({3, P, arithmetic})->Iterations(small ? 5 : 2);
            stage("portable/algorithm", BM_algorithm)->Args({2, P, arithmetic})->Iterations(small ? 3 : 2);
            stage("portable/algorithm", BM_algorithm)->Args({4, P, arithmetic})->Iterations(small ? 3 : 2);
            if (small)
                stage("portable/algorithm", BM_algorithm)->Args({1, P, arithmetic})->Iterations(2);
            else
                stage("portable/algorithm_1_subset", BM_algorithm_1_subset)->Args({P, 200, arithmetic})->Iterations(2);
        }
#ifdef QUORBEL_BENCH_BLAS
    for (int P : {200, 25}) {  // P = 200 is prepared already
        auto product = [](const char* name, void (*fn)(benchmark::State&)) {
            return benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
        };
        product("blas/hidden_sums_double", BM_blas_hidden_sums<double>)->Arg(P)->Iterations(3);
        product("blas/hidden_sums_float", BM_blas_hidden_sums<float>)->Arg(P)->Iterations(3);
    }
#endif
    kernels("/again");
}

std::string Processor_name() {
    std::FILE* f = std::fopen("/proc/cpuinfo", "r");
    if (!f) return "unknown";
    char line[512];
    std::string name = "unknown";
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "model name", 10) == 0) {
            const char* colon = std::strchr(line, ':');
            if (colon) name = colon + 2;
            if (!name.empty() && name.back() == '\n') name.pop_back();
            break;
        }
    }
    std::fclose(f);
    return name;
}

std::string Time_text(double seconds) {
    char text[64];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

// A kernel's cost, or "not run" where the filter left the kernel out (rather than a zero).
std::string Cost_text(double ns, const char* format) {
    if (ns <= 0) return "not run";
    char text[32];
    std::snprintf(text, sizeof text, format, ns);
    return text;
}

void Print_costs(const char* name, const Kernel_costs& c, const char* sine, const char* exp) {
    std::printf("%s: multiply-add %s, logistic step %s, %s %s, %s %s\n", name, Cost_text(c.mac, "%.3f ns").c_str(),
                Cost_text(c.step, "%.3f ns").c_str(), sine, Cost_text(c.sine, "%.1f ns").c_str(), exp,
                Cost_text(c.exp, "%.1f ns").c_str());
}

void Print_chain_costs(const char* name, const Chain_costs& c) {
    std::printf("%s: multiply-add %s, logistic step %s, seed %s, sigmoid %s\n", name,
                Cost_text(c.mac, "%.2f ns").c_str(), Cost_text(c.step, "%.2f ns").c_str(),
                Cost_text(c.seed, "%.1f ns").c_str(), Cost_text(c.sigmoid, "%.1f ns").c_str());
}

#ifdef QUORBEL_BENCH_BLAS
const Row* Find_row(const std::string& stage, int P) {
    const auto found = Table_index.find(stage + "/" + std::to_string(P));
    return found == Table_index.end() ? nullptr : &Table[found->second];
}

#endif

// The range pass (fh's pass over the training images) against the BLAS product
// of the same size, in each arithmetic.
void Print_blas_table() {
#ifdef QUORBEL_BENCH_BLAS
    std::printf("\nHidden sums of the 60000 training images (785 inputs x P) against one BLAS product on one thread\n"
                "(%s):\n\n",
                openblas_get_config());
    std::printf("| Arithmetic | P | BLAS product | range pass | range pass / BLAS | vector limit of the sums |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (Arithmetic a : {Arithmetic::Double, Arithmetic::Float})
        for (int P : {25, 200}) {
            const auto blas = Blas_seconds.find({Blas_key_bytes(a), P});
            if (blas == Blas_seconds.end()) continue;
            const Row* pass = Find_row(std::string("range pass") + In(a), P);
            std::string pass_time, ratio;
            if (pass) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", pass->seconds / blas->second);
                pass_time = Time_text(pass->seconds);
                ratio = text;
            }
            const Vector_limit sums = Vector_limit_of(Hidden_layer_work(P) * N_train, a);
            const std::string limit = Vector_costs_of(a)->mac > 0 ? Time_text(sums.seconds) : "";
            std::printf("| %s | %d | %s | %s | %s | %s |\n", Arithmetic_name(a), P, Time_text(blas->second).c_str(),
                        pass_time.c_str(), ratio.c_str(), limit.c_str());
        }
#else
    std::printf("\nNo BLAS product: OpenBLAS (libopenblas-dev) was not found when the build was configured.\n");
#endif
}

void Print_table() {
    const Kernel_costs& vd = Vector_costs_double;
    const Kernel_costs& vf = Vector_costs_float;
    if (!Costs.Complete() || !vd.Complete() || !vf.Complete() || !Chain_costs_double.Complete() ||
        !Chain_costs_float.Complete())
        std::printf("\nThe kernels did not all run: some limits below lack their costs.\n");
    std::printf("\nProcessor: %s\n", Processor_name().c_str());
    Print_costs("x87 kernels", Costs, "sinl", "expl");
    std::printf("Vector kernels (%s), per value:\n", Vector_width_note().c_str());
    Print_costs("  double", vd, "seed", "exp");
    Print_costs("  float", vf, "seed", "exp");
    std::printf("Vector chains (one register, each operation waiting for the last), per operation:\n");
    Print_chain_costs("  double", Chain_costs_double);
    Print_chain_costs("  float", Chain_costs_float);
    std::printf("Writing W1's 785 x P doubles:");
    if (Store_costs.empty()) std::printf(" not run");
    for (const auto& [P, cost] : Store_costs) std::printf(" P = %d %.3f ns per byte", P, cost);
    std::printf("\nReading W1's 785 x P weights, packed:");
    if (Read_costs.empty()) std::printf(" not run");
    for (const auto& [key, cost] : Read_costs)
        std::printf(" %s P = %d %.4f ns per weight", key.first == 8 ? "double" : "float", key.second, cost);
    std::printf("\n\nx87 limit: a stage's work at the x87 kernels' costs. Throughput (double and float): the same\n"
                "work at the vector kernels' costs, as fast as the machine's widest vectors do it. Vector limit:\n"
                "the largest of that, the stage's longest chain of dependent operations at the chains' costs, the\n"
                "time to write what it stores and to read the weights of W1 it takes from memory (as values of\n"
                "its type); which one it is stands beside it.\n\n");
    std::printf("| Stage | P | Time | x87 limit | Ratio | Throughput | Ratio | Vector limit | Ratio |"
                " ns per hidden multiply-add |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& row : Table) {
        char mac[32] = "";
        if (row.ns_per_mac > 0) std::snprintf(mac, sizeof mac, "%.3f", row.ns_per_mac);
        // Without all the x87 kernels (a filter that leaves some out) the x87 limit is unknown, not zero.
        std::string x87_limit, x87_ratio;
        if (Costs.Complete()) {
            const double limit = row.work.Limit_ns() * 1e-9;
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.2f", row.seconds / limit);
            x87_limit = Time_text(limit);
            x87_ratio = ratio;
        }
        std::string throughput, throughput_ratio, vector_limit, vector_ratio;
        if (const Kernel_costs* vector = Vector_costs_of(row.arithmetic)) {
            const double seconds = row.work.Limit_ns(*vector) * 1e-9;
            const Vector_limit all = Vector_limit_of(row.work, row.arithmetic);
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.2f", row.seconds / seconds);
            throughput = Time_text(seconds);
            throughput_ratio = ratio;
            std::snprintf(ratio, sizeof ratio, "%.2f", row.seconds / all.seconds);
            vector_limit = Time_text(all.seconds) + " (" + all.bound + ")";
            vector_ratio = ratio;
        }
        std::printf("| %s%s | %d | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.stage.c_str(),
                    row.note.empty() ? "" : (" (" + row.note + ")").c_str(), row.P, Time_text(row.seconds).c_str(),
                    x87_limit.c_str(), x87_ratio.c_str(), throughput.c_str(), throughput_ratio.c_str(),
                    vector_limit.c_str(), vector_ratio.c_str(), mac);
    }
    Print_blas_table();
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int a = 0; a < argc; ++a) {
        if (std::strncmp(argv[a], "--mnist=", 8) == 0)
            Mnist_folder = argv[a] + 8;
        else
            args.push_back(argv[a]);
    }
    if (Mnist_folder.empty()) {
        std::fputs("quorbel_bench: no MNIST folder: give --mnist=FOLDER, or configure the build with the files\n"
                   "(scripts/test.sh finds or downloads them)\n",
                   stderr);
        return 1;
    }
#if defined(QUORBEL_BENCH_BLAS) && defined(__linux__)
    // OpenBLAS starts its pool of threads as it loads, and they wait busily
    // beside every stage, sharing the processor with it, whatever the program
    // asks later: so the benchmark runs itself again with one thread from the start.
    if (!std::getenv("OPENBLAS_NUM_THREADS")) {
        setenv("OPENBLAS_NUM_THREADS", "1", 1);
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length > 0) {
            self[length] = '\0';
            execv(self, argv);
        }
        std::perror("quorbel_bench: running again with one OpenBLAS thread");  // goes on as it is
    }
#endif
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Print_table();
    return 0;
}
