#include "vector_kernels.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vector_kernels {

// One copy of the kernels per instruction set, each compiled for its own
// target; nothing but these kernels is compiled for a set the processor may
// lack, and Widest() calls only what the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
namespace avx512 {
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx512bw")
#define QUORBEL_VECTOR_BYTES 64
#include "vector_kernels.inc"
#undef QUORBEL_VECTOR_BYTES
#pragma GCC pop_options
}  // namespace avx512
namespace avx2 {
#pragma GCC push_options
#pragma GCC target("avx2")
#define QUORBEL_VECTOR_BYTES 32
#include "vector_kernels.inc"
#undef QUORBEL_VECTOR_BYTES
#pragma GCC pop_options
}  // namespace avx2
namespace sse2 {  // every x86-64 processor
#define QUORBEL_VECTOR_BYTES 16
#include "vector_kernels.inc"
#undef QUORBEL_VECTOR_BYTES
}  // namespace sse2

template <class T>
Kernels<T> Widest() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"))
        return avx512::Lanes<T>::Table("AVX-512");
    if (__builtin_cpu_supports("avx2")) return avx2::Lanes<T>::Table("AVX2");
    return sse2::Lanes<T>::Table("SSE2");
}
#else
namespace generic {  // the compiler's own 16-byte vectors (NEON on ARM64)
#define QUORBEL_VECTOR_BYTES 16
#include "vector_kernels.inc"
#undef QUORBEL_VECTOR_BYTES
}  // namespace generic

template <class T>
Kernels<T> Widest() {
    return generic::Lanes<T>::Table("generic 16-byte");
}
#endif

namespace {

// x cut to its leading 12 significant bits.
long double Leading_12_bits(long double x) {
    int exponent;
    const long double m = std::frexp(x, &exponent);  // x = m 2^exponent, 0.5 <= m < 1
    return std::ldexp(std::trunc(std::ldexp(m, 12)), exponent - 12);
}

// parts[0..4] from x = hi + lo (lo below hi's last bit): each part the leading
// 12 bits of what the parts before it leave.
template <class T>
void Split(long double hi, long double lo, T (&parts)[5]) {
    for (T& part : parts) {
        const long double leading = Leading_12_bits(hi);
        part = static_cast<T>(leading);
        const long double rest = hi - leading;  // exact: leading is hi's first bits
        hi = rest + lo;
        lo -= hi - rest;
    }
}

long double Factorial(int n) {
    long double f = 1;
    for (int m = 2; m <= n; ++m) f *= m;
    return f;
}

}  // namespace

template <class T>
Constants<T> Make_constants() {
    constexpr bool in_float = sizeof(T) == 4;
    // pi / 2 and ln 2 to about 120 bits, each as a long double and the rest below it.
    const long double half_pi = 0x1.921fb54442d1846p+0L, half_pi_rest = 0x9.898cc51701b839ap-64L;
    const long double ln2 = 0x1.62e42fefa39ef35p-1L, ln2_rest = 0x7.93c7673007e5edp-65L;
    const long double pi = 2 * (half_pi + half_pi_rest);
    Constants<T> c{};
    c.pi = static_cast<T>(pi);
    // network_math.inc writes these two as doubles, then converts them to T.
    c.half_pi_inverse = static_cast<T>(static_cast<double>(2 / pi));
    c.ln2_inverse = static_cast<T>(static_cast<double>(1 / (ln2 + ln2_rest)));
    Split(half_pi, half_pi_rest, c.half_pi_parts);
    Split(ln2, ln2_rest, c.ln2_parts);
    c.exp_limit = in_float ? 80 : 700;
    // The Taylor coefficients, signed as the series' terms.
    int t = 0;
    for (int n = Sin_degree<T>; n >= 3; n -= 2) c.sin[t++] = static_cast<T>(((n - 1) / 2 % 2 ? -1 : 1) / Factorial(n));
    t = 0;
    for (int n = Cos_degree<T>; n >= 2; n -= 2) c.cos[t++] = static_cast<T>((n / 2 % 2 ? -1 : 1) / Factorial(n));
    t = 0;
    for (int n = Exp_degree<T>; n >= 1; --n) c.exp[t++] = static_cast<T>(1 / Factorial(n));
    return c;
}

template Kernels<double> Widest<double>();
template Kernels<float> Widest<float>();
template Constants<double> Make_constants<double>();
template Constants<float> Make_constants<float>();

}  // namespace vector_kernels
