#pragma once
// The vector path of the double and float arithmetics: the widest instruction
// set this processor has, chosen once at run time, or the scalar code of
// net/portable_pass.h when the run asks for it (--scalar) or a test does. Both
// give the same bits; the vector path is faster.
//
// The scalar code calls the hooks below first and goes on itself when they
// decline: a source without a vector kernel, the scalar level, or the build
// that counts the work of the scalar code.
#include <cstdint>
#include <string>
#include <vector>

#include "net/vector_table.h"
#include "net/work_count.h"
#include "state/network_state.h"

namespace portable {
template <class T>
struct Stored;
template <class T>
struct Column;
template <class T>
struct Value;
template <class T>
struct Row;
}  // namespace portable

namespace vector_path {

// The instruction sets, narrowest first. Base is the target's own 16-byte unit
// (SSE2 on x86-64, NEON on ARM64).
enum class Level { Scalar, Base, Avx2, Avx512 };

// The widest level that this processor and this build have.
Level Best_level();
// Every level this processor and build can run, Scalar first.
std::vector<Level> Levels_here();
// The level the passes use: Best_level() until Select_level() chose another.
Level Selected_level();
// Chooses the level; one beyond Best_level() gives Best_level(). Returns the level chosen.
Level Select_level(Level level);
// "scalar", "sse2" or "neon", "avx2", "avx512".
std::string Level_name(Level level);

// The kernels of the selected level; nullptr at Scalar.
template <class T>
const Vector_kernels<T>* Kernels();
// Those of a given level (nullptr at Scalar or a level not here), for the tests.
template <class T>
const Vector_kernels<T>* Kernels_of(Level level);

template <class T>
const Vector_kernels<T>* Hook_kernels() {
    return Counting_build ? nullptr : Kernels<T>();
}

template <class T>
bool Input(const std::uint8_t* record, T* y) {
    const auto* k = Hook_kernels<T>();
    if (k) k->Input(record, y);
    return k != nullptr;
}

template <class T, class Source>
bool Hidden_sums(const T*, int, Source&, T*) {
    return false;
}

template <class T>
bool Hidden_sums(const T* y, int P, portable::Stored<T>& source, T* sums) {
    const auto* k = Hook_kernels<T>();
    if (k) k->Stored_sums(y, &source.s.W1[0][1], P, sums);
    return k != nullptr;
}

// The sums of a source that regenerates W1 from r, A and B, by its kernel.
template <class T>
bool Regenerated_sums(void (*Vector_kernels<T>::*kernel)(const T*, int, T, T, T, T*), const T* y, int P,
                      const Network_state& s, T* sums) {
    const auto* k = Hook_kernels<T>();
    if (k) (k->*kernel)(y, P, static_cast<T>(s.r), static_cast<T>(s.A), static_cast<T>(s.B), sums);
    return k != nullptr;
}

template <class T>
bool Hidden_sums(const T* y, int P, portable::Column<T>& source, T* sums) {
    return Regenerated_sums(&Vector_kernels<T>::Column_sums, y, P, source.s, sums);
}

template <class T>
bool Hidden_sums(const T* y, int P, portable::Value<T>& source, T* sums) {
    return Regenerated_sums(&Vector_kernels<T>::Value_sums, y, P, source.s, sums);
}

template <class T>
bool Hidden_sums(const T* y, int P, portable::Row<T>& source, T* sums) {
    return Regenerated_sums(&Vector_kernels<T>::Row_sums, y, P, source.s, sums);
}

// The inputs and raw sums of Stored_images training images formed together
// (fh's range pass, training's hidden values): y[m][0..784], sums[m][1..P].
template <class T>
struct Image_group {
    static_assert(N_train % Stored_images == 0, "the training images fill whole groups");
    T y[Stored_images][Y_max + 1];
    T sums[Stored_images][P_limit + 1];
    void Form_sums(const Vector_kernels<T>& kernels, const Network_state& s) {
        const T* inputs[Stored_images];
        T* outputs[Stored_images];
        for (int m = 0; m < Stored_images; ++m) {
            inputs[m] = y[m];
            outputs[m] = sums[m];
        }
        kernels.Stored_sums_images(inputs, &s.W1[0][1], s.P, outputs);
    }
};

// W2's rows of ten doubles lie one after the other.
static_assert(sizeof(Network_state::W2) == sizeof(double) * (N_max + 1) * (P_limit + 1));
static_assert(sizeof(Network_state::W2_step) == sizeof(Network_state::W2));
static_assert(N_max + 1 == 10, "the output kernels hold ten outputs");

template <class T>
bool Outputs(const Network_state& s, const double* hidden, T* outputs) {
    const auto* k = Hook_kernels<T>();
    if (k) k->Outputs(hidden, &s.W2[0][0], s.P, outputs);
    return k != nullptr;
}

template <class T>
bool Update_W2(Network_state& s, const double* hidden, const T* scaled_error) {
    const auto* k = Hook_kernels<T>();
    if (k) k->Update_W2(hidden, scaled_error, &s.W2[0][0], &s.W2_step[0][0], s.P);
    return k != nullptr;
}

}  // namespace vector_path
