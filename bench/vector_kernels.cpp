#include "vector_kernels.h"

namespace vector_kernels {

// The widest set this processor runs; only its kernels are called. The wider
// x86-64 sets are built where the program builds its own (net/CMakeLists.txt).
template <class T>
Kernels<T> Widest() {
#if defined(QUORBEL_VECTOR_X86_WIDE)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return Avx512_kernels<T>();
    if (__builtin_cpu_supports("avx2")) return Avx2_kernels<T>();
#endif
    return Base_kernels<T>();
}

template Kernels<double> Widest<double>();
template Kernels<float> Widest<float>();

}  // namespace vector_kernels
