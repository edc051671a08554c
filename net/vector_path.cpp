#include "net/vector_path.h"

#include <atomic>

#include "net/vector_levels.h"

namespace vector_path {

namespace {

Level Detected_level() {
#ifdef QUORBEL_VECTOR_X86_WIDE
    __builtin_cpu_init();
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
    static const Level best = Detected_level();
    return best;
}

std::vector<Level> Levels_here() {
    std::vector<Level> levels;
    for (int l = 0; l <= static_cast<int>(Best_level()); ++l) levels.push_back(static_cast<Level>(l));
    return levels;
}

Level Selected_level() {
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
template const Vector_kernels<double>* Kernels_of<double>(Level level);
template const Vector_kernels<float>* Kernels_of<float>(Level level);

template <class T>
const Vector_kernels<T>* Kernels() {
    return Kernels_of<T>(Selected_level());
}
template const Vector_kernels<double>* Kernels<double>();
template const Vector_kernels<float>* Kernels<float>();

}  // namespace vector_path
