/*
 * Decides which instruction set's kernels the passes use and hands out the matching table. The
 * processor is probed once and the result kept; an atomic override, clamped to that result, can
 * select a narrower level. Kernel lookups read the selected level at each call, and a null table
 * sends the caller to the scalar code. Making a stored test copies the network's matrices into T
 * once and ties the copy to the table then in effect.
 */
#include "net/vector_path.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <type_traits>

#include "net/vector_levels.h"

namespace vector_path {

namespace {

Level Detected_level() {
#ifdef QUORBEL_VECTOR_X86_WIDE
    // Needed before the feature queries if a static initializer gets here before the runtime's own
    // setup.
    __builtin_cpu_init();
    // All four AVX-512 subsets must be present: a processor with avx512f alone goes on to the AVX2
    // test.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return Level::Avx512;
    if (__builtin_cpu_supports("avx2")) return Level::Avx2;
#endif
    return Level::Base;
}

std::atomic<int> selected{-1};  // -1: not chosen, the best level

}  // namespace

Level Best_level() {
    // A function-local static, so concurrent first callers still run one detection.
    static const Level best = Detected_level();
    return best;
}

std::vector<Level> Levels_here() {
    std::vector<Level> levels;
    // Relies on the enumerators being consecutive from 0: a best level of Avx2 (2) gives Scalar,
    // Base, Avx2.
    for (int l = 0; l <= static_cast<int>(Best_level()); ++l) levels.push_back(static_cast<Level>(l));
    return levels;
}

Level Selected_level() {
    // Relaxed order is enough, since no other data is published through this value.
    const int chosen = selected.load(std::memory_order_relaxed);
    return chosen < 0 ? Best_level() : static_cast<Level>(chosen);
}

Level Select_level(Level level) {
    if (level > Best_level()) level = Best_level();
    selected.store(static_cast<int>(level), std::memory_order_relaxed);
    return level;
}

std::string Level_name(Level level) {
    switch (level) {
        case Level::Scalar: return "scalar";
        case Level::Base: return detail::Base_isa_name;
        case Level::Avx2: return "avx2";
        case Level::Avx512: return "avx512";
    }
    return "scalar";
}

namespace {

// Each level's table of T, declared in net/vector_levels.h.
template <class T>
struct Tables;
template <>
struct Tables<double> {
    static const Vector_kernels<double>* Base() { return detail::Base_double(); }
#ifdef QUORBEL_VECTOR_X86_WIDE
    static const Vector_kernels<double>* Avx2() { return detail::Avx2_double(); }
    static const Vector_kernels<double>* Avx512() { return detail::Avx512_double(); }
#endif
};
template <>
struct Tables<float> {
    static const Vector_kernels<float>* Base() { return detail::Base_float(); }
#ifdef QUORBEL_VECTOR_X86_WIDE
    static const Vector_kernels<float>* Avx2() { return detail::Avx2_float(); }
    static const Vector_kernels<float>* Avx512() { return detail::Avx512_float(); }
#endif
};

}  // namespace

template <class T>
const Vector_kernels<T>* Kernels_of(Level level) {
    // Tested before the switch, so that a table whose instructions the processor lacks is never
    // handed out.
    if (level > Best_level()) return nullptr;
    switch (level) {
        case Level::Scalar: return nullptr;
        case Level::Base: return Tables<T>::Base();
#ifdef QUORBEL_VECTOR_X86_WIDE
        case Level::Avx2: return Tables<T>::Avx2();
        case Level::Avx512: return Tables<T>::Avx512();
#endif
        default: return nullptr;
    }
}
// The header only declares the template, so other files link to these two instantiations.
template const Vector_kernels<double>* Kernels_of<double>(Level level);
template const Vector_kernels<float>* Kernels_of<float>(Level level);

template <class T>
const Vector_kernels<T>* Kernels() {
    return Kernels_of<T>(Selected_level());
}
template const Vector_kernels<double>* Kernels<double>();
template const Vector_kernels<float>* Kernels<float>();

namespace {

// Whether every double of `values` is a value of T (the conversions may raise
// status flags).
template <class T>
bool All_of_type(const double* values, int n) {
    bool exact = true;
    // A round trip through T: 0.5 survives float, 0.1 does not. A NaN compares unequal and so
    // counts as not exact; the first failure stops further conversions.
    for (int k = 0; k < n; ++k) exact = exact && static_cast<double>(static_cast<T>(values[k])) == values[k];
    return exact;
}

// Whether W1's columns 1..P, fh and W2 hold values of T alone; the status flags
// stay as they were.
template <class T>
bool Of_type(const Network_state& s) {
    if constexpr (std::is_same_v<T, double>) {
        return true;
    } else {
        const int P = s.P;
        std::fexcept_t flags;
        std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
        bool exact = All_of_type<T>(&s.W2[0][0], (P + 1) * (N_max + 1));
        for (int i = 0; i <= Y_max; ++i) exact = exact && All_of_type<T>(&s.W1[i][1], P);
        for (const auto* fh : {&s.Hidden_max, &s.Hidden_min, &s.Hidden_mean}) exact = exact && All_of_type<T>(&(*fh)[1], P);
        std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
        return exact;
    }
}

}  // namespace

template <class T>
std::unique_ptr<const Stored_test<T>> Stored_test<T>::Make(const Network_state& s) {
    const Vector_kernels<T>* kernels = Hook_kernels<T>();
    const int P = s.P;
    // P's range is tested before Of_type, which reads P columns.
    if (!kernels || P < 1 || P > P_limit || !Of_type<T>(s)) return nullptr;
    auto data = std::make_unique<Stored_test_data<T>>();
    data->P = P;
    const Pixel_order order = Pixel_order_of(s);
    std::copy(order.begin(), order.end(), data->rows);
    data->in_stored_order = true;
    for (int i = 0; i <= Y_max; ++i) data->in_stored_order = data->in_stored_order && order[i] == i;
    // The layout is this level's own, so the data may be read only by the same table; Pass
    // compares the tables before using it.
    kernels->Stored_test_pack(&s.W1[0][1], P, data->w1);
    for (int j = 0; j < Stored_test_data<T>::Columns; ++j) {
        // Neuron j + 1 sits at j. The padding gets maximum 1 and minimum 0, so its range is 1
        // rather than 0.
        const bool real = j < P;
        data->fh_max[j] = real ? static_cast<T>(s.Hidden_max[j + 1]) : 1;
        data->fh_min[j] = real ? static_cast<T>(s.Hidden_min[j + 1]) : 0;
        data->fh_mean[j] = real ? static_cast<T>(s.Hidden_mean[j + 1]) : 0;
    }
    for (int j = 0; j <= P; ++j)
        for (int k = 0; k <= N_max; ++k) data->w2[j * (N_max + 1) + k] = static_cast<T>(s.W2[j][k]);
    // Plain new, because make_unique cannot reach the private constructor.
    return std::unique_ptr<const Stored_test>(new Stored_test(*kernels, std::move(data)));
}
template class Stored_test<double>;
template class Stored_test<float>;

}  // namespace vector_path
