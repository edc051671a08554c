// The vector kernels, written once with the compiler's vector extensions and
// compiled once per instruction set: the including file defines
// QUORBEL_VECTOR_SPACE (a namespace of its own, so that no inline function
// compiled for a wider set can stand in for the same function of another file)
// and QUORBEL_VECTOR_BYTES (the width of one vector register), and then asks
// for the tables with Tables().
//
// The formulas are forced inline, so that the independent chains of a loop
// (the seeds of a group, say) overlap in the processor.
//
// Each lane is one value of the scalar code: a neuron's sum (its inputs added
// in the order i = 0..784) or a row's logistic chain. Every operation is the
// scalar one, one rounding in T, nothing fused (-ffp-contract=off) or
// reassociated. Lanes beyond the last neuron hold zero weights, and lanes
// beyond the last row repeat row 784: neither raises a status flag that the
// real lanes do not raise already.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "net/vector_table.h"
#include "state/dimensions.h"

// The polynomials, reduction constants, pi and exponential limits of the
// scalar sine, exponential and seed, from their one source.
#define QUORBEL_TERMS_ONLY
#include "net/network_math.inc"
#undef QUORBEL_TERMS_ONLY

// GCC's scheduling before register allocation, which it leaves off on x86:
// the long independent chains of a function so marked interleave (the order
// of issue changes, no operation does). Other compilers schedule as they do.
#ifndef QUORBEL_SCHEDULED
#if defined(__GNUC__) && !defined(__clang__)
#define QUORBEL_SCHEDULED [[gnu::optimize("schedule-insns", "sched-pressure")]]
#else
#define QUORBEL_SCHEDULED
#endif
#endif

namespace QUORBEL_VECTOR_SPACE {

template <class T>
struct Lanes_of;

template <>
struct Lanes_of<double> {
    static constexpr int L = QUORBEL_VECTOR_BYTES / 8;
    typedef double V __attribute__((vector_size(QUORBEL_VECTOR_BYTES)));
    typedef std::int64_t Mask __attribute__((vector_size(QUORBEL_VECTOR_BYTES)));
    typedef std::int32_t Int __attribute__((vector_size(QUORBEL_VECTOR_BYTES / 2)));
    typedef double Stored __attribute__((vector_size(QUORBEL_VECTOR_BYTES)));
    typedef std::int64_t Stored_mask __attribute__((vector_size(QUORBEL_VECTOR_BYTES)));
    typedef std::uint8_t Bytes __attribute__((vector_size(QUORBEL_VECTOR_BYTES / 8)));
    static constexpr double Pi = QUORBEL_DOUBLE_PI;
};

// The ten outputs as lanes 0..7 and 8..9, whatever the register width.
template <class T>
struct Outputs_of {
    typedef T Low __attribute__((vector_size(8 * sizeof(T))));
    typedef T High __attribute__((vector_size(2 * sizeof(T))));
    typedef double Low_stored __attribute__((vector_size(8 * sizeof(double))));
    typedef double High_stored __attribute__((vector_size(2 * sizeof(double))));
};

template <>
struct Lanes_of<float> {
    static constexpr int L = QUORBEL_VECTOR_BYTES / 4;
    typedef float V __attribute__((vector_size(QUORBEL_VECTOR_BYTES)));
    typedef std::int32_t Mask __attribute__((vector_size(QUORBEL_VECTOR_BYTES)));
    typedef std::int32_t Int __attribute__((vector_size(QUORBEL_VECTOR_BYTES)));
    typedef double Stored __attribute__((vector_size(QUORBEL_VECTOR_BYTES * 2)));
    typedef std::int64_t Stored_mask __attribute__((vector_size(QUORBEL_VECTOR_BYTES * 2)));
    typedef std::uint8_t Bytes __attribute__((vector_size(QUORBEL_VECTOR_BYTES / 4)));
    static constexpr float Pi = QUORBEL_FLOAT_PI;
};

template <class T>
using V = typename Lanes_of<T>::V;
template <class T>
using Int = typename Lanes_of<T>::Int;
template <class T>
using Mask = typename Lanes_of<T>::Mask;
template <class T>
inline constexpr int L = Lanes_of<T>::L;

template <class T>
V<T> Splat(T x) {
    V<T> v;
    for (int l = 0; l < L<T>; ++l) v[l] = x;
    return v;
}

template <class T>
V<T> Load(const T* p) {
    V<T> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Store(T* p, V<T> v) {
    std::memcpy(p, &v, sizeof v);
}

// L of W1's doubles as T (exact: W1 holds values of T).
template <class T>
V<T> Load_stored(const double* p) {
    typename Lanes_of<T>::Stored d;
    std::memcpy(&d, p, sizeof d);
    return __builtin_convertvector(d, V<T>);
}

// Rows i0 .. i0 + L - 1, those beyond 784 replaced by 784.
template <class T>
Int<T> Rows_from(int i0) {
    Int<T> rows;
    for (int l = 0; l < L<T>; ++l) rows[l] = i0 + l <= Y_max ? i0 + l : Y_max;
    return rows;
}

// Each lane rounded toward zero, in T (|v| < 2^31 here): one roundscale or
// round instruction where the level has one (AVX-512; SSE4.1, which AVX2
// includes), else through 32-bit integers and back. Either gives (T)(long)v,
// but for the sign of a zero: -0.5 < v < 0 gives -0 here. The reduction's
// subtractions x - k * part take such a k only for an x other than zero (a
// zero x gives t = +-0 and k from 0 + 1/2), where x - -0 and x - +0 are both x.
template <class T>
[[gnu::always_inline]] inline V<T> Toward_zero(V<T> v) {
#if defined(__SSE4_1__)
    constexpr int toward_zero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
#endif
#if defined(__AVX512F__) && QUORBEL_VECTOR_BYTES == 64
    // (the masked forms: the plain ones read an undefined register that GCC 12 warns of)
    if constexpr (sizeof(T) == 8) return (V<T>)_mm512_maskz_roundscale_pd(0xff, (__m512d)v, toward_zero);
    else return (V<T>)_mm512_maskz_roundscale_ps(0xffff, (__m512)v, toward_zero);
#elif defined(__AVX__) && QUORBEL_VECTOR_BYTES == 32
    if constexpr (sizeof(T) == 8) return (V<T>)_mm256_round_pd((__m256d)v, toward_zero);
    else return (V<T>)_mm256_round_ps((__m256)v, toward_zero);
#elif defined(__SSE4_1__) && QUORBEL_VECTOR_BYTES == 16
    if constexpr (sizeof(T) == 8) return (V<T>)_mm_round_pd((__m128d)v, toward_zero);
    else return (V<T>)_mm_round_ps((__m128)v, toward_zero);
#else
    return __builtin_convertvector(__builtin_convertvector(v, Int<T>), V<T>);
#endif
}

// The integer k of kc (an integral value of T, |k| <= 1e9) in lanes of T's
// width, for its low bits. In double 1.5 * 2^52 + kc is exact and holds k in
// its low bits as a two's complement (|k| < 2^51): one addition, where no
// level but AVX-512 converts doubles to 64-bit integers in one instruction.
template <class T>
[[gnu::always_inline]] inline Mask<T> K_bits(V<T> kc) {
    if constexpr (sizeof(T) == 8) return (Mask<T>)(kc + Splat<T>(0x1.8p52));
    else return __builtin_convertvector(kc, Mask<T>);
}

// quorbel_reduce: x - k * c, c = pi / 2 or ln 2 in the five parts of
// quorbel_parts, k the integer nearest t = x * inverse: (long)(t -+ 1/2),
// formed here as kc, that integer in T. With Clamp, t is kept within 1e9 (so
// that k fits 32 bits) as the scalar code keeps it, and the lanes set in `nan`
// take t = 0: their x is a NaN, which only the comparisons would raise a fault
// on, and whose result the caller sets apart. Without it the caller has made
// sure that x holds no NaN and |t| stays below 1e9; t's sign is then x's
// (|inverse| > 1 / 2: no product rounds to 0), read beside the product.
template <class T, bool Clamp>
[[gnu::always_inline]] inline V<T> Reduce_lanes(V<T> x, Mask<T> nan, T inverse, const double (&parts)[5], V<T>& kc) {
    using Vt = V<T>;
    const Vt zero = {};
    const T limit = QUORBEL_REDUCE_LIMIT(T);
    Vt t = x * Splat<T>(inverse);
    if constexpr (Clamp) t = nan ? zero : t;
    // t - 1/2 is t + -1/2, bit for bit.
    const Vt half = (Clamp ? t : x) < zero ? Splat<T>(static_cast<T>(-0.5)) : Splat<T>(static_cast<T>(0.5));
    if constexpr (Clamp) {
        t = t > Splat<T>(limit) ? Splat<T>(limit) : t;
        t = t < Splat<T>(-limit) ? Splat<T>(-limit) : t;
    }
    kc = Toward_zero<T>(t + half);
#pragma GCC unroll 5
    for (int n = 0; n < 5; ++n) x = x - kc * Splat<T>(static_cast<T>(parts[n]));
    return x;
}

inline constexpr double Half_pi_parts[5] = {QUORBEL_HALF_PI_PARTS(double)};
inline constexpr double Ln2_parts[5] = {QUORBEL_LN2_PARTS(double)};

// quorbel_sin of net/network_math.inc lane by lane, its branches turned into
// selections: the reduction, the polynomials (double's or float's, as
// QUORBEL_FLOAT_POLYNOMIALS chooses for the scalar code), then the quadrant.
// A NaN lane returns itself unchanged; its other values are NaNs, which raise
// nothing, as the scalar code returns it at once. Finite when the caller has
// made sure that every lane is finite and |x| < 1e9 pi / 2, so that neither the
// NaN's selections nor the clamps change a value: then they are left out.
template <class T, bool Finite = false>
[[gnu::always_inline]] inline V<T> Sin_lanes(V<T> x) {
    using Vt = V<T>;
    const Mask<T> nan = Finite ? Mask<T>{} : x != x;
    Vt kc;
    const Vt r = Reduce_lanes<T, !Finite>(x, nan, QUORBEL_INVERSE_HALF_PI(T), Half_pi_parts, kc);
    const Vt r2 = r * r;
    Vt p, sin_r, cos_r;
    if constexpr (sizeof(T) == 4) {
        QUORBEL_SIN_COS_FLOAT(T, r, r2, p, sin_r, cos_r);
    } else {
        QUORBEL_SIN_COS_DOUBLE(T, r, r2, p, sin_r, cos_r);
    }
    // k & 3 = 0, 1, 2, 3: sin r, cos r, -sin r, -cos r; the minus is the sign
    // bit turned, as negation turns it.
    const Mask<T> k = K_bits<T>(kc);
    const Vt value = (k & 1) != 0 ? cos_r : sin_r;
    const Mask<T> turned = (Mask<T>)value ^ ((k & 2) << (8 * sizeof(T) - 2));
    if constexpr (Finite) return (Vt)turned;
    return nan ? x : (Vt)turned;
}

// quorbel_exp lane by lane: NaN returns itself, below minus the limit 0, above
// the limit the limit's value. The lanes beyond the limits are found by
// their bits (integer comparisons raise nothing on a NaN), and those but the
// ones above take 0 into the reduction, which raises nothing. The scale 2^k
// is formed from its bits: the scalar code's product of factors 2 (or 1/2) is
// that power of two exactly, each factor and the product being normal for
// |k| <= 1010 (double) and <= 116 (float).
template <class T>
[[gnu::always_inline]] inline V<T> Exp_lanes(V<T> x) {
    using Vt = V<T>;
    using Bits = Mask<T>;
    constexpr T limit = sizeof(T) == 4 ? QUORBEL_FLOAT_EXP_LIMIT : QUORBEL_DOUBLE_EXP_LIMIT;
    constexpr int mantissa_bits = sizeof(T) == 4 ? 23 : 52, bias = sizeof(T) == 4 ? 127 : 1023;
    using Integer = std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>;
    const Vt zero = {};
    const Bits bits = (Bits)x;
    // |x| > limit, or NaN: the magnitude's bits order as its values do.
    const Bits beyond = (bits & std::numeric_limits<Integer>::max()) > std::bit_cast<Integer>(limit);
    const Bits negative = bits < 0;
    const Mask<T> nan = x != x;
    const Vt xs = beyond ? (negative ? zero : Splat<T>(limit)) : x;
    Vt kc;
    const Vt r = Reduce_lanes<T, false>(xs, Bits{}, QUORBEL_INVERSE_LN2(T), Ln2_parts, kc);
    Vt p;
    if constexpr (sizeof(T) == 4) {
        QUORBEL_EXP_FLOAT(T, r, p);
    } else {
        QUORBEL_EXP_DOUBLE(T, r, p);
    }
    const Bits exponent = (K_bits<T>(kc) + bias) << mantissa_bits;
    const Vt value = p * (Vt)exponent;
    return (beyond & (negative | nan)) ? (nan ? x : zero) : value;
}

// 32-bit integers as T, exactly. GCC 12 converts AVX-512's eight of them to
// doubles in two halves; the instruction takes them at once.
template <class T>
[[gnu::always_inline]] inline V<T> Converted(Int<T> n) {
#if defined(__AVX512F__) && QUORBEL_VECTOR_BYTES == 64
    if constexpr (sizeof(T) == 8) return (V<T>)_mm512_maskz_cvtepi32_pd(0xff, (__m256i)n);  // (masked: as in Toward_zero)
#endif
    return __builtin_convertvector(n, V<T>);
}

// quorbel_seed: A * sin(((i / 784) * pi) / B) for the rows of each lane, in
// two halves as W1_seed_angle and W1_seed_from_angle: the angle before its
// division by B, which is the same for every A and B, and the seed from it.
template <class T>
[[gnu::always_inline]] inline V<T> Seed_angle_lanes(Int<T> rows) {
    const V<T> angle = Converted<T>(rows) / Splat<T>(784);
    return angle * Splat<T>(Lanes_of<T>::Pi);
}
template <class T, bool Finite = false>
[[gnu::always_inline]] inline V<T> Seed_from_angle(V<T> angle, T A, T B) {
    angle = angle / Splat<T>(B);
    return Splat<T>(A) * Sin_lanes<T, Finite>(angle);
}
template <class T, bool Finite = false>
[[gnu::always_inline]] inline V<T> Seed_lanes(Int<T> rows, T A, T B) {
    return Seed_from_angle<T, Finite>(Seed_angle_lanes<T>(rows), A, B);
}

// quorbel_step: 1 - (r * w) * w.
template <class T>
[[gnu::always_inline]] inline V<T> Step_lanes(V<T> w, V<T> r) {
    V<T> t = r * w;
    t = t * w;
    return Splat<T>(1) - t;
}

// (T)b / (T)255 for the bytes b of L lanes, without the division: 1 / 255 is
// the byte 00000001 repeated, so Hi = 2^-8 + 2^-16 + ... (two terms in float,
// five in double) holds its first terms, and Lo = 256^-terms / 255 the rest,
// rounded once. b * Hi is exact (8 bits by 9 in float, by 33 in double). The
// quotient b / 255 repeats b's bits with period 8, so it lies at least 1/510
// of an ulp from any rounding boundary, and b * Lo errs by far less: the sum's
// one rounding gives the quotient's bits, for every byte (the tests compare
// all 256 with the division). A table of the 256 quotients would cost a load
// per pixel instead of three operations per L of them.
template <class T>
struct Byte_quotient {
    static constexpr int Terms = sizeof(T) == 4 ? 2 : 5;
    static constexpr T Hi = [] {
        T hi = 0, term = 1;
        for (int k = 0; k < Terms; ++k) hi += term /= 256;
        return hi;
    }();
    static constexpr T Lo = [] {
        T scale = 1;
        for (int k = 0; k < Terms; ++k) scale /= 256;
        return scale / 255;  // (1 / 256^Terms) / 255, one rounding: scale is a power of two
    }();
};

// L bytes as L 32-bit integers. GCC 12 converts a vector of bytes one lane at
// a time, so the x86 sets widen them with their own instructions.
template <class T>
[[gnu::always_inline]] inline Int<T> Widened(const std::uint8_t* bytes) {
    Int<T> integers;
#if defined(__AVX512F__) && QUORBEL_VECTOR_BYTES == 64
    static_assert(L<T> == 16, "double's bytes widen to 64 bits (Input_lanes)");
    // (the masked form: the plain one reads an undefined register that GCC 12 warns of)
    const __m512i wide = _mm512_maskz_cvtepu8_epi32(0xffff, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
    std::memcpy(&integers, &wide, sizeof integers);
#elif defined(__AVX2__) && QUORBEL_VECTOR_BYTES == 32
    if constexpr (L<T> == 8) {
        const __m256i wide = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
        std::memcpy(&integers, &wide, sizeof integers);
    } else {
        std::int32_t four;
        std::memcpy(&four, bytes, sizeof four);
        const __m128i wide = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(four));
        std::memcpy(&integers, &wide, sizeof integers);
    }
#elif defined(__SSE2__) && QUORBEL_VECTOR_BYTES == 16
    std::int32_t word = 0;
    std::memcpy(&word, bytes, L<T>);
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    std::memcpy(&integers, &wide, sizeof integers);
#else
    typename Lanes_of<T>::Bytes b;
    std::memcpy(&b, bytes, sizeof b);
    integers = __builtin_convertvector(b, Int<T>);
#endif
    return integers;
}

template <class T>
[[gnu::always_inline]] inline V<T> Input_lanes(const std::uint8_t* bytes_at) {
#if defined(__AVX512DQ__) && QUORBEL_VECTOR_BYTES == 64
    V<T> b;
    if constexpr (sizeof(T) == 8) {  // 64-bit integers convert in one instruction, 32-bit ones in two halves
        const __m512i wide = _mm512_maskz_cvtepu8_epi64(0xff, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes_at)));
        Mask<T> integers;
        std::memcpy(&integers, &wide, sizeof integers);
        b = __builtin_convertvector(integers, V<T>);
    } else {
        b = __builtin_convertvector(Widened<T>(bytes_at), V<T>);
    }
#else
    const V<T> b = __builtin_convertvector(Widened<T>(bytes_at), V<T>);
#endif
    return b * Splat<T>(Byte_quotient<T>::Hi) + b * Splat<T>(Byte_quotient<T>::Lo);
}

template <class T>
void Input(const std::uint8_t* record, T* y) {
    y[0] = 1;
    static_assert(Y_max % (L<T> > 16 ? 16 : L<T>) == 0, "the pixels fill whole vectors");
    for (int i = 1; i <= Y_max; i += L<T>) Store(y + i, Input_lanes<T>(record + i));
}

// One image: K vectors of neurons, n of them real, each a chain of 785
// dependent additions. The first K - 1 vectors are whole, the last one has
// `last` of its L lanes (1 to L), the others zero weights. Its doubles beyond
// the last neuron are read from W1's next row, whose doubles they are, but
// cleared bit by bit before they are numbers: a NaN or an infinity there raises
// nothing. Row 784, the last one of W1, is read lane by lane. The loops over K
// are unrolled so that the sums stay in registers.
template <class T, int K>
void Stored_chunk(const T* y, const double* w1, int n, T* sums) {
    constexpr int Lanes = L<T>;
    using Stored = typename Lanes_of<T>::Stored;
    using Stored_mask = typename Lanes_of<T>::Stored_mask;
    const int last = n - (K - 1) * Lanes;
    Stored_mask keep;
    for (int l = 0; l < Lanes; ++l) keep[l] = l < last ? -1 : 0;
    V<T> acc[K] = {};
    const auto add_row = [&](int i, const Stored& last_weights) {
        const double* row = w1 + static_cast<std::ptrdiff_t>(i) * P_limit;
        const V<T> yi = Splat<T>(y[i]);
#pragma GCC unroll 8
        for (int k = 0; k < K - 1; ++k) acc[k] = yi * Load_stored<T>(row + k * Lanes) + acc[k];
        acc[K - 1] = yi * __builtin_convertvector(last_weights, V<T>) + acc[K - 1];
    };
    for (int i = 0; i < Y_max; ++i) {
        Stored d;
        std::memcpy(&d, w1 + static_cast<std::ptrdiff_t>(i) * P_limit + (K - 1) * Lanes, sizeof d);
        add_row(i, reinterpret_cast<Stored>(reinterpret_cast<Stored_mask>(d) & keep));
    }
    Stored d = {};
    for (int l = 0; l < last; ++l) d[l] = w1[static_cast<std::ptrdiff_t>(Y_max) * P_limit + (K - 1) * Lanes + l];
    add_row(Y_max, d);
    T out[K * Lanes];
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) Store(out + k * Lanes, acc[k]);
    for (int u = 0; u < n; ++u) sums[u] = out[u];
}

// Algorithm-3's vectors of neurons in sweeps over the inputs of at most eight
// vectors each, as even as they go, so that no sweep is left with a single
// chain (P = 200 in double is 25 vectors: 7, 6, 6, 6): sweep(j, K, n) for the
// sweep of K vectors from neuron j + 1 on, n of its K L neurons real. At small
// P one sweep has few chains and their additions' latency bounds it.
// (Also the wavefront's passes below, of at most Skew_blocks vectors.)
template <class T, class Sweep, int Most = 8>
[[gnu::always_inline]] inline void Even_sweeps(int P, Sweep sweep) {
    constexpr int Lanes = L<T>;
    const int vectors = (P + Lanes - 1) / Lanes;
    const int sweeps = (vectors + Most - 1) / Most;
    const int size = vectors / sweeps, larger = vectors % sweeps;
    for (int k = 0, j = 0; k < sweeps; ++k) {
        const int K = size + (k < larger ? 1 : 0);
        const int n = P - j < K * Lanes ? P - j : K * Lanes;
        sweep(j, K, n);
        j += n;
    }
}

// Algorithm-3's sums of one image from W1 where it lies.
template <class T>
void Stored_sums(const T* y, const double* w1, int P, T* sums) {
    static constexpr void (*chunk[8])(const T*, const double*, int, T*) = {
        &Stored_chunk<T, 1>, &Stored_chunk<T, 2>, &Stored_chunk<T, 3>, &Stored_chunk<T, 4>,
        &Stored_chunk<T, 5>, &Stored_chunk<T, 6>, &Stored_chunk<T, 7>, &Stored_chunk<T, 8>};
    Even_sweeps<T>(P, [&](int j, int K, int n) { chunk[K - 1](y, w1 + j, n, sums + 1 + j); });
}

// A sweep of a test by the stored matrix (Stored_test_image): its n neurons
// as Whole vectors of L, then the t = n - Whole L left (fewer than L) as a part
// of Part lanes and a rest of Rest lanes, powers of two: Part the largest
// not above t, Rest the smallest not below what is left (the two joined when
// equal, and a whole vector when they fill one). P = 25 is three vectors and
// one value a row in double (200 bytes, where four vectors would be 256), and
// 16 + 8 + 1 values in float (100 bytes, not 128).
template <class T>
struct Test_sweep {
    int Whole, Part = 0, Rest = 0;
    Test_sweep(int K, int n) : Whole(K - 1) {
        const int t = n - Whole * L<T>;
        if (t == L<T>) {
            Whole = K;
            return;
        }
        Part = 1;
        while (2 * Part <= t) Part *= 2;
        if (t > Part) {
            Rest = 1;
            while (Rest < t - Part) Rest *= 2;
        }
        if (Rest == Part) {
            Part *= 2;
            Rest = 0;
        }
        if (Part == L<T>) {
            Whole = K;
            Part = 0;
        }
    }
};

// A vector of N lanes of T; one lane is a T, which GCC 12 keeps in a register
// where it would keep a vector of one lane in memory.
template <class T, int N>
struct Part_of {
    typedef T V __attribute__((vector_size(N * sizeof(T))));
};
template <class T>
struct Part_of<T, 1> {
    using V = T;
};
template <class T>
struct Part_of<T, 0> {  // no part: never used
    using V = T;
};

// Stored_test_pack's layout of W1 in T: the sweeps one after the other, the
// one of neurons from j + 1 on at packed[785 j], each the 785 rows of its
// whole vectors in turn, then the 785 rows of its part, then of its rest.
// Lanes beyond P hold 0. An image reads it from its start to its end without
// gaps: half the bytes of W1's doubles in float, each row's whole vectors in
// whole cache lines.
template <class T>
void Stored_test_pack(const double* w1, int P, T* packed) {
    Even_sweeps<T>(P, [&](int j, int K, int n) {
        const Test_sweep<T> sweep(K, n);
        T* to = packed + static_cast<std::ptrdiff_t>(j) * (Y_max + 1);
        const auto pack = [&](int first, int width) {
            for (int i = 0; i <= Y_max; ++i)
                for (int u = first; u < first + width; ++u)
                    *to++ = u < n ? static_cast<T>(w1[static_cast<std::ptrdiff_t>(i) * P_limit + j + u]) : T(0);
        };
        pack(0, sweep.Whole * L<T>);
        pack(sweep.Whole * L<T>, sweep.Part);
        pack(sweep.Whole * L<T> + sweep.Part, sweep.Rest);
    });
}

// Lanes u .. u + N - 1 of a sweep's sums, in a vector of N lanes.
template <class T, int N>
struct Part_sums {
    using Vector = typename Part_of<T, N>::V;
    Vector sum = {};
    const T* w;
    // xi in every lane of yi: the part takes yi's first N lanes, the register
    // itself, where a vector of N made from xi would be broadcast once more.
    [[gnu::always_inline]] void Add(T xi, V<T> yi) {
        if constexpr (N == 1) {
            sum = xi * *w + sum;
        } else if constexpr (N > 0) {
            Vector weights;
            std::memcpy(&weights, w, sizeof weights);
            sum = Low_lanes(yi, std::make_index_sequence<N>{}) * weights + sum;
        }
        w += N;
    }
    template <std::size_t... I>
    [[gnu::always_inline]] static Vector Low_lanes(V<T> v, std::index_sequence<I...>) {
        return __builtin_shufflevector(v, v, I...);
    }
    void Store(T* sums) const {
        if constexpr (N > 0) std::memcpy(sums, &sum, sizeof sum);
    }
};

// Where a sweep of a test image takes input i: from the inputs in stored
// order, x[rows[i]] (the T-pattern's order), or from x[i] when that order is
// the stored one, which spares each row a read: a float row's reads, more
// than its additions, bound the sweep. The first sweep also leaves each input
// in Y; in stored order it forms them too (Formed_into_Y), L at a time from
// the image's bytes just ahead of the rows that take them, into x for the
// sweeps after it: the conversions and stores then run beside the chains of
// additions, which leave the processor's units half idle, instead of before
// them.
enum class Test_inputs { Gathered_into_Y, Gathered, Formed_into_Y, In_order };

// One sweep of a test image's sums: a chain of 785 additions for each whole
// vector, the part and the rest, input i taken from x as From says (or
// formed there from record[i]), into sums[0 .. Whole L + Part + Rest - 1].
template <class T, int Whole, int Part, int Rest, Test_inputs From>
void Stored_test_sweep(T* x, const std::uint8_t* record, const std::int16_t* rows, const T* w, T* sums, double* Y) {
    constexpr bool formed = From == Test_inputs::Formed_into_Y;
    constexpr bool in_order = formed || From == Test_inputs::In_order;
    constexpr bool into_Y = From == Test_inputs::Gathered_into_Y;
    V<T> acc[Whole > 0 ? Whole : 1] = {};
    Part_sums<T, Part> part{{}, w + (Y_max + 1) * Whole * L<T>};
    Part_sums<T, Rest> rest{{}, part.w + (Y_max + 1) * Part};
    const auto row = [&](int i) [[gnu::always_inline]] {
        const T xi = in_order ? x[i] : x[rows[i]];
        if constexpr (into_Y) Y[i] = xi;
        const V<T> yi = Splat<T>(xi);
#pragma GCC unroll 8
        for (int k = 0; k < Whole; ++k) acc[k] = yi * Load(w + k * L<T>) + acc[k];
        part.Add(xi, yi);
        rest.Add(xi, yi);
    };
    if constexpr (formed) {
        // Input's vectors, each also in Y as doubles, two vectors ahead of the
        // rows that take them: rows that read their inputs just after the
        // vector's store wait for it (slower, measured, than forming all the
        // inputs first).
        static_assert(Y_max % L<T> == 0, "the pixels fill whole vectors");
        typedef double Wide __attribute__((vector_size(L<T> * sizeof(double))));
        const auto form = [&](int i) [[gnu::always_inline]] {
            const V<T> v = Input_lanes<T>(record + i);
            Store(x + i, v);
            const Wide wide = __builtin_convertvector(v, Wide);
            std::memcpy(Y + i, &wide, sizeof wide);
        };
        constexpr int Ahead = 2 * L<T>;
        x[0] = 1;
        Y[0] = 1;
        form(1);
        form(1 + L<T>);
        row(0);
        w += Whole * L<T>;
        for (int i = 1; i <= Y_max; i += L<T>) {
#pragma GCC unroll 2
            for (int u = 0; u < L<T>; ++u, w += Whole * L<T>) row(i + u);
            if (i + Ahead <= Y_max) form(i + Ahead);
        }
    } else if constexpr (std::is_same_v<T, float>) {
        // Two rows a turn: a float row is so few instructions that the loop's
        // own counting is a good part of them. A double row waits on its
        // weights' reads, twice the bytes, and gains nothing by it.
#pragma GCC unroll 2
        for (int i = 0; i <= Y_max; ++i, w += Whole * L<T>) row(i);
    } else {
        for (int i = 0; i <= Y_max; ++i, w += Whole * L<T>) row(i);
    }
#pragma GCC unroll 8
    for (int k = 0; k < Whole; ++k) Store(sums + k * L<T>, acc[k]);
    part.Store(sums + Whole * L<T>);
    rest.Store(sums + Whole * L<T> + Part);
}

template <class T, int Part, int Rest, Test_inputs From, std::size_t... Whole>
constexpr auto Stored_test_sweep_table(std::index_sequence<Whole...>) {
    return std::array{&Stored_test_sweep<T, static_cast<int>(Whole), Part, Rest, From>...};
}

// The sweep kernel of Whole (0 to 8) whole vectors, a part of Part lanes (0 or
// a power of two below L) and a rest of Rest (0 or a power of two below Part).
template <class T, Test_inputs From, int Part, int Rest = 0>
auto Stored_test_sweep_with(int Whole, int rest) {
    static constexpr auto table = Stored_test_sweep_table<T, Part, Rest, From>(std::make_index_sequence<9>{});
    if constexpr (2 * Rest < Part)
        if (rest != Rest) return Stored_test_sweep_with<T, From, Part, Rest == 0 ? 1 : 2 * Rest>(Whole, rest);
    return table[Whole];
}
template <class T, Test_inputs From, int Part = 0>
auto Stored_test_sweep_of(const Test_sweep<T>& sweep) {
    if constexpr (2 * Part < L<T>)
        if (sweep.Part != Part) return Stored_test_sweep_of<T, From, Part == 0 ? 1 : 2 * Part>(sweep);
    return Stored_test_sweep_with<T, From, Part>(sweep.Whole, sweep.Rest);
}

// The ten sums over j = 0..P in order of hidden[j] * w2[j][k] in T, rows of
// ten values of H and W (double, or T itself), then the sigmoid of each, 1 / (1
// + e^(-sum)): portable::Output_layer and portable_math.h's sigmoid.
template <class T, class H, class W>
[[gnu::always_inline]] inline void Ten_outputs(const H* hidden, const W* w2, int P, T* outputs) {
    using O = Outputs_of<T>;
    typedef W Low_read __attribute__((vector_size(8 * sizeof(W))));
    typedef W High_read __attribute__((vector_size(2 * sizeof(W))));
    typename O::Low low = {};
    typename O::High high = {};
    for (int j = 0; j <= P; ++j) {
        const T h = static_cast<T>(hidden[j]);
        Low_read wl;
        High_read wh;
        std::memcpy(&wl, w2 + 10 * j, sizeof wl);
        std::memcpy(&wh, w2 + 10 * j + 8, sizeof wh);
        low = h * __builtin_convertvector(wl, typename O::Low) + low;
        high = h * __builtin_convertvector(wh, typename O::High) + high;
    }
    T padded[16] = {};
    for (int k = 0; k < 8; ++k) padded[k] = low[k];
    for (int k = 0; k < 2; ++k) padded[8 + k] = high[k];
    for (int k = 0; k < 10; k += L<T>) {
        const V<T> one = Splat<T>(1);
        Store(padded + k, one / (one + Exp_lanes<T>(-Load(padded + k))));
    }
    for (int k = 0; k < 10; ++k) outputs[k] = padded[k];
}

// One test image as portable::Forward_pass forms it by the stored matrix: the
// inputs of the image's pixels (Input, in stored order), the sums in the
// T-pattern's order, fh, the output layer. The lanes beyond P sum zero
// weights and take fh's maximum 1, minimum 0 and mean 0: they raise nothing.
template <class T>
void Stored_test_image(const Stored_test_data<T>& test, const std::uint8_t* record, double* Y, double* hidden,
                       double* outputs) {
    constexpr int Lanes = L<T>;
    const int P = test.P;
    // x[1] on a vector's boundary: Input's stores are whole.
    alignas(64) T inputs[Y_max + 2 * Lanes];
    T* x = inputs + Lanes - 1;
    if (!test.in_stored_order) Input<T>(record, x);
    alignas(64) T sums[Stored_test_data<T>::Columns];
    Store(sums + (P - 1) / Lanes * Lanes, V<T>{});  // the lanes of fh's last vector beyond P
    Even_sweeps<T>(P, [&](int j, int K, int n) {
        const Test_sweep<T> sweep(K, n);
        const auto kernel = test.in_stored_order
                                ? (j == 0 ? Stored_test_sweep_of<T, Test_inputs::Formed_into_Y>(sweep)
                                          : Stored_test_sweep_of<T, Test_inputs::In_order>(sweep))
                                : (j == 0 ? Stored_test_sweep_of<T, Test_inputs::Gathered_into_Y>(sweep)
                                          : Stored_test_sweep_of<T, Test_inputs::Gathered>(sweep));
        kernel(x, record, test.rows, test.w1 + static_cast<std::ptrdiff_t>(j) * (Y_max + 1), sums + j, Y);
    });
    // fh: ((S - min) / (max - min) - 0.5) - mean, as portable::Fh.
    alignas(64) T h[Stored_test_data<T>::Columns + 1];
    h[0] = 1;
    for (int j = 0; j < P; j += Lanes) {
        const V<T> min = Load(test.fh_min + j);
        const V<T> scaled = (Load(sums + j) - min) / (Load(test.fh_max + j) - min) - Splat<T>(static_cast<T>(0.5));
        Store(h + 1 + j, scaled - Load(test.fh_mean + j));
    }
    for (int j = 0; j <= P; ++j) hidden[j] = h[j];
    T out[N_max + 1];
    Ten_outputs<T>(h, test.w2, P, out);
    for (int k = 0; k <= N_max; ++k) outputs[k] = out[k];
}

// Many images at once (fh's range and mean passes, training's hidden values):
// the images are the lanes, so that no lane is lost whatever P is. A tile of
// Image_vectors vectors of images by up to Tile_neurons neurons is summed in
// registers, each weight broadcast to all the images of a vector: 4 x 6 in
// double and 2 x 12 in float in the 32 registers of AVX-512, 2 x 5 in the 16 of
// AVX2 and SSE2 (the inputs and a weight take the rest).
template <class T>
inline constexpr int Image_vectors = QUORBEL_VECTOR_BYTES == 64 ? Stored_images / L<T> : 2;
template <class T>
inline constexpr int Tile_neurons = QUORBEL_VECTOR_BYTES == 64 ? 24 / Image_vectors<T> : 5;
static_assert(Stored_images % (Image_vectors<float> * L<float>) == 0 &&
                  Stored_images % (Image_vectors<double> * L<double>) == 0,
              "the images fill whole tiles");

// The tiles of neurons: at most Tile_neurons each, sizes as even as they go
// (P = 25 in double: five of 5), tile(j0, n) for each.
template <class T, class Tile>
void Neuron_tiles(int P, Tile tile) {
    const int tiles = (P + Tile_neurons<T> - 1) / Tile_neurons<T>;
    const int size = P / tiles, larger = P % tiles;
    for (int t = 0, j0 = 1; t < tiles; ++t) {
        const int n = size + (t < larger ? 1 : 0);
        tile(j0, n);
        j0 += n;
    }
}

// Rows of inputs formed at a time, just before the tiles take them: 64 KB
// (256 rows in double, 512 in float), near at hand while every tile goes over
// them, in place of the whole group's 200 KB formed first. The tiles' sums go
// from block to block only three or one times: smaller blocks, which would
// stay in L1, lost more at P = 200 on those reloads than they won.
template <class T>
inline constexpr int Block_rows = 65536 / (Stored_images * static_cast<int>(sizeof(T)));

// The blocks of rows, block(i0, count) for each in turn: the part block
// first (785 rows are no whole number of blocks), then whole ones, so that
// the inputs formed before any tile (Stored_sums_images) are few.
template <class T>
inline constexpr int First_block_rows = (Y_max + 1) % Block_rows<T> ? (Y_max + 1) % Block_rows<T> : Block_rows<T>;
template <class T, class Block>
void Row_blocks(Block block) {
    for (int i0 = 0, count = First_block_rows<T>; i0 <= Y_max; i0 += count, count = Block_rows<T>) block(i0, count);
}

// W1 packed block by block of rows, as the sums take it: the block from row
// i0 holds the rows of each tile of neurons j0 .. j0 + n - 1 in turn, W1[i][j0
// + u] at packed[i0 * P + (j0 - 1) * count + (i - i0) * n + u], so that every
// block's weights are read in one run.
template <class T>
void Stored_pack(const double* w1, int P, T* packed) {
    Row_blocks<T>([&](int i0, int count) {
        Neuron_tiles<T>(P, [&](int j0, int n) {
            T* tile = packed + static_cast<std::ptrdiff_t>(i0) * P + (j0 - 1) * count;
            for (int i = i0; i < i0 + count; ++i)
                for (int u = 0; u < n; ++u)
                    tile[(i - i0) * n + u] = static_cast<T>(w1[static_cast<std::ptrdiff_t>(i) * P_limit + j0 - 1 + u]);
        });
    });
}

// A register's lanes in blocks of 16 bytes: the unit of the cheap two-source
// shuffles of SSE2, AVX2, AVX-512 and NEON.
template <class T>
inline constexpr int Block_lanes = 16 / static_cast<int>(sizeof(T));

// Lane l of the even (parity 0) or odd half of the pair a, b: within each span,
// the even or odd units of a, then those of b. Stage D of Transpose takes
// single lanes within each block (D < Block_lanes), then whole blocks within
// the register: the shuffles that take an immediate operand (shufps,
// shuff32x4 and their kin, NEON's uzp1 and uzp2).
template <class T, int D>
constexpr int Unzip_lane(int l, int parity) {
    constexpr int unit = D < Block_lanes<T> ? 1 : Block_lanes<T>, span = D < Block_lanes<T> ? Block_lanes<T> : L<T>;
    constexpr int half = span / unit / 2;
    const int position = l % span / unit, from_b = position >= half ? 1 : 0;
    return from_b * L<T> + l / span * span + (2 * (position - from_b * half) + parity) * unit + l % unit;
}

template <class T, int D, std::size_t... I>
[[gnu::always_inline]] inline void Unzip(V<T>& a, V<T>& b, std::index_sequence<I...>) {
    const V<T> even = __builtin_shufflevector(a, b, Unzip_lane<T, D>(I, 0)...);
    const V<T> odd = __builtin_shufflevector(a, b, Unzip_lane<T, D>(I, 1)...);
    a = even;
    b = odd;
}

// tile[u][b] becomes tile[b][u]. Stage D pairs the vectors whose indices differ
// in bit D and moves one bit of the lane's index into the vector's index and
// bit D of the vector's into the lane's; after log2(L) stages (D = 1, 2, .. L
// / 2) vector b holds lane b of every vector, in order. Values move; nothing
// is computed.
template <class T, int D = 1>
[[gnu::always_inline]] inline void Transpose(V<T> (&tile)[L<T>]) {
#pragma GCC unroll 16
    for (int k = 0; k < L<T>; ++k)
        if ((k & D) == 0) Unzip<T, D>(tile[k], tile[k + D], std::make_index_sequence<L<T>>{});
    if constexpr (2 * D < L<T>) Transpose<T, 2 * D>(tile);
}

// The images' bytes turned so that the images lie side by side, 16 images by
// 16 pixels at a time: each vector holds W / 16 blocks of 16 pixels of one
// image, and four rounds of byte interleaves within the blocks (punpck on x86,
// zip on NEON: the cheap two-source shuffles of every set) turn each block.
// Bytes move; nothing is computed.
template <int W>
struct Byte_vector {
    typedef std::uint8_t V __attribute__((vector_size(W)));
};

// Lane l of the low (high = 0) or high interleave of a and b within each block
// of 16 bytes: byte l / 2 (of the block's half) of a for even l, of b for odd l.
template <int W>
constexpr int Interleave_lane(int l, int high) {
    return l % 2 * W + l / 16 * 16 + l % 16 / 2 + 8 * high;
}

template <int W, std::size_t... I>
[[gnu::always_inline]] inline void Interleave(typename Byte_vector<W>::V a, typename Byte_vector<W>::V b,
                                              typename Byte_vector<W>::V& low, typename Byte_vector<W>::V& high,
                                              std::index_sequence<I...>) {
    low = __builtin_shufflevector(a, b, Interleave_lane<W>(I, 0)...);
    high = __builtin_shufflevector(a, b, Interleave_lane<W>(I, 1)...);
}

// Each block of 16 bytes of rows[0..15] turned: byte b of row r's block to
// byte r of row b's. A round takes row k and row k + 8 to rows 2k and 2k + 1,
// which moves the bits of (row, byte) one place round; four rounds swap them.
template <int W>
[[gnu::always_inline]] inline void Turn_blocks(typename Byte_vector<W>::V (&rows)[16]) {
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        typename Byte_vector<W>::V next[16];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            Interleave<W>(rows[k], rows[k + 8], next[2 * k], next[2 * k + 1], std::make_index_sequence<W>{});
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k) rows[k] = next[k];
    }
}

// Pixels p0 .. p0 + W - 1 of the Stored_images records into turned[p *
// Stored_images + m], 16 records at a time.
template <int W>
[[gnu::always_inline]] inline void Turn_bytes(const std::uint8_t* const* records, int p0, std::uint8_t* turned) {
    typedef typename Byte_vector<W>::V B;
    for (int h = 0; h < Stored_images; h += 16) {
        B rows[16];
#pragma GCC unroll 16
        for (int m = 0; m < 16; ++m) std::memcpy(&rows[m], records[h + m] + p0, W);
        Turn_blocks<W>(rows);
        // Block q of row c: pixel p0 + 16q + c of images h .. h + 15.
#pragma GCC unroll 16
        for (int c = 0; c < 16; ++c)
#pragma GCC unroll 4
            for (int q = 0; q < W / 16; ++q)
                std::memcpy(turned + (p0 + 16 * q + c) * Stored_images + h, reinterpret_cast<const std::uint8_t*>(&rows[c]) + 16 * q, 16);
    }
}

// With 64-byte registers, pixels p0 .. p0 + 31 of all the Stored_images
// records at once: register m holds those of records m and m + 16, so that
// after Turn_blocks its blocks are pixels p0 + m and p0 + 16 + m
// of images 0..15, then the same of images 16..31. Two registers' blocks, put
// together, are then two whole rows of the turned bytes (64 bytes, one store)
// where Turn_bytes stores blocks of 16 bytes, each taken from its register:
// the turn takes a little more than half the time.
template <int W>
[[gnu::always_inline]] inline void Turn_32_pixels(const std::uint8_t* const* records, int p0, std::uint8_t* turned) {
    static_assert(W == 64 && Stored_images == 32, "two records' 32 pixels fill a register");
    typedef typename Byte_vector<W>::V B;
    typedef std::uint64_t Q __attribute__((vector_size(64)));
    B rows[16];
#pragma GCC unroll 16
    for (int m = 0; m < 16; ++m) {
#if defined(__AVX512F__)
        // (GCC 12 joins two halves copied in through memory, which waits on the
        // stores; the masked forms, as the plain ones read an undefined register)
        const __m512i two = _mm512_maskz_inserti64x4(0xff, _mm512_maskz_loadu_epi64(0x0f, records[m] + p0),
                                                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(records[m + 16] + p0)), 1);
        std::memcpy(&rows[m], &two, sizeof two);
#else
        std::memcpy(&rows[m], records[m] + p0, 32);
        std::memcpy(reinterpret_cast<std::uint8_t*>(&rows[m]) + 32, records[m + 16] + p0, 32);
#endif
    }
    Turn_blocks<W>(rows);
#pragma GCC unroll 8
    for (int c = 0; c < 16; c += 2) {
        Q a, b;
        std::memcpy(&a, &rows[c], sizeof a);
        std::memcpy(&b, &rows[c + 1], sizeof b);
        const Q near = __builtin_shufflevector(a, b, 0, 1, 4, 5, 8, 9, 12, 13);   // pixels p0 + c, p0 + c + 1
        const Q far = __builtin_shufflevector(a, b, 2, 3, 6, 7, 10, 11, 14, 15);  // and 16 on
        std::memcpy(turned + (p0 + c) * Stored_images, &near, sizeof near);
        std::memcpy(turned + (p0 + 16 + c) * Stored_images, &far, sizeof far);
    }
}

// The bytes of pixels 1..784 of Stored_images records, turned: pixel i of
// records[m] at turned[i * Stored_images + m]. Each record is read from its
// start to its end in runs of the register's width; the last pixels, fewer
// than a register, 16 at a time. With 64-byte registers, in runs of 32 from
// pixel 0 instead (which no input takes), so that each pair of rows is one
// aligned store, and the last 32 pixels again, the run before having turned
// some of them already.
inline void Stored_bytes(const std::uint8_t* const* records, std::uint8_t* turned) {
    constexpr int W = QUORBEL_VECTOR_BYTES;
    static_assert(Y_max % 16 == 0, "the pixels fill whole blocks of 16");
#if QUORBEL_VECTOR_BYTES == 64
    for (int p0 = 0; p0 + 31 < Y_max; p0 += 32) Turn_32_pixels<W>(records, p0, turned);
    Turn_32_pixels<W>(records, Y_max - 31, turned);
#else
    int p0 = 1;
    for (; p0 + W - 1 <= Y_max; p0 += W) Turn_bytes<W>(records, p0, turned);
    for (; p0 <= Y_max; p0 += 16) Turn_bytes<16>(records, p0, turned);
#endif
}

// The inputs of L images from their L bytes, as Input_lanes forms them. On
// AVX-512 without the two products: b / 255 is 0.bbbb... in base 256, so the
// integer whose eight (four) bytes are all b is b / 255 * 2^64 (2^32) less
// b / 255, a fraction of at most one. In double the eight-byte integer,
// converted, is rounded once, as the quotient is, and to the same double: its
// last 11 bits, where the rounding falls, hold b's bits below its top one, so
// it lies at no halfway point, nor does a fraction below one carry it past
// one. In float the four-byte integer of a b from 2^t up to 2^(t + 1) has 25 +
// t bits, and the t + 1 bits that the rounding drops are b itself: at least
// half of the last kept bit, so the quotient, a little more, rounds up, and
// the integer converted rounding up is the quotient rounded (b = 0 gives 0,
// and 255 the quotient 2^32 itself). Scaled by 2^-64 or 2^-32 (exact), it is
// b * Hi + b * Lo.
template <class T>
[[gnu::always_inline]] inline V<T> Turned_inputs(const std::uint8_t* bytes) {
#if defined(__AVX512DQ__) && defined(__AVX512BW__) && QUORBEL_VECTOR_BYTES == 64
    if constexpr (sizeof(T) == 8) {
        constexpr long long every_byte = 0x0101010101010101;
        std::int64_t eight;
        std::memcpy(&eight, bytes, sizeof eight);
        // Each 16 bytes hold the eight bytes twice; lane l takes byte l eight times.
        const __m512i spread = _mm512_shuffle_epi8(
            _mm512_set1_epi64(eight), _mm512_set_epi64(7 * every_byte, 6 * every_byte, 5 * every_byte, 4 * every_byte,
                                                       3 * every_byte, 2 * every_byte, every_byte, 0));
        V<T> b;
        const __m512d converted = _mm512_cvtepu64_pd(spread);
        std::memcpy(&b, &converted, sizeof b);
        return b * Splat<T>(0x1p-64);
    } else {
        constexpr int every_byte = 0x01010101;
        // Each 16 bytes hold the sixteen bytes; lane l takes byte l four times.
        const __m512i spread = _mm512_shuffle_epi8(
            _mm512_maskz_broadcast_i32x4(0xffff, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))),
            _mm512_set_epi32(15 * every_byte, 14 * every_byte, 13 * every_byte, 12 * every_byte, 11 * every_byte,
                             10 * every_byte, 9 * every_byte, 8 * every_byte, 7 * every_byte, 6 * every_byte,
                             5 * every_byte, 4 * every_byte, 3 * every_byte, 2 * every_byte, every_byte, 0));
        V<T> b;
        const __m512 converted = _mm512_maskz_cvt_roundepu32_ps(0xffff, spread, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        std::memcpy(&b, &converted, sizeof b);
        return b * Splat<T>(0x1p-32f);
    }
#endif
    return Input_lanes<T>(bytes);
}

// Inputs i0 .. i0 + count - 1 of the images whose bytes are turned, as Input
// forms them, in the group's order (input i is pixel rows[i], input 0 is 1):
// input i0 + k of image m at y[k * Stored_images + m].
template <class T>
[[gnu::always_inline]] inline void Group_inputs(const std::uint8_t* turned, const std::int16_t* rows, int i0, int count,
                                                T* y) {
    constexpr int Vectors = Stored_images / L<T>;
    int k = 0;
    if (i0 == 0) {
#pragma GCC unroll 8
        for (int a = 0; a < Vectors; ++a) Store(y + a * L<T>, Splat<T>(1));
        k = 1;
    }
    for (; k < count; ++k) {
        const std::uint8_t* bytes = turned + rows[i0 + k] * Stored_images;
#pragma GCC unroll 8
        for (int a = 0; a < Vectors; ++a) Store(y + k * Stored_images + a * L<T>, Turned_inputs<T>(bytes + a * L<T>));
    }
}

template <class T>
void Stored_inputs(const std::uint8_t* turned, const std::int16_t* rows, T* y) {
    Group_inputs<T>(turned, rows, 0, Y_max + 1, y);
}

// What the tiles do besides their sums, a little at each row, where the
// processor has room for it among the multiplies and additions
// (Stored_sums_images). They form the inputs of the block of rows after their
// own: rows row .. end - 1 of that block are still to form, input k of the
// block and image m going to y[k * Stored_images + m].
template <class T>
struct Side_work {
    const std::uint8_t* turned;
    const std::int16_t* rows;  // the group's order from the block's first row
    T* y;
    int row, end;
    // The records ahead, asked for from memory a line at a time, one line
    // every `every` rows of the tiles: lines line .. lines - 1 are still to ask
    // for (none when there are no records ahead), the next in `wait` rows.
    const std::uint8_t* const* ahead;
    int line, lines, every, wait;
    // Line l is line l / Stored_images of record l % Stored_images; each
    // record's last one is its last byte's.
    static constexpr int Lines_of_record = Y_max / 64 + 2;
    [[gnu::always_inline]] void Ask_ahead(int& l, int& w) const {
        if (l < lines && --w == 0) {
            w = every;
            __builtin_prefetch(ahead[l % Stored_images] + std::min(l / Stored_images * 64, Y_max), 0, 3);
            ++l;
        }
    }
};

// With AVX-512 the tiles form the next block's inputs among their own
// products: the conversions and their stores then run while the multiplies and
// additions wait on each other, where on their own they wait on the stores. The
// narrower sets, with half the registers, keep them a step of their own.
inline constexpr bool Inputs_in_tiles = QUORBEL_VECTOR_BYTES == 64;

// One row of a tile: acc[a][u] = y[a] * w[u] + acc[a][u].
template <class T, int Vectors, int N>
[[gnu::always_inline]] inline void Tile_row(V<T> (&acc)[Vectors][N], const T* y, const T* w) {
    V<T> yi[Vectors];
#pragma GCC unroll 8
    for (int a = 0; a < Vectors; ++a) yi[a] = Load(y + a * L<T>);
#pragma GCC unroll 16
    for (int u = 0; u < N; ++u) {
        const V<T> wu = Splat<T>(w[u]);
#pragma GCC unroll 8
        for (int a = 0; a < Vectors; ++a) acc[a][u] = yi[a] * wu + acc[a][u];
    }
}

// A tile over a block of rows: Vectors vectors of images (y points at the
// first, rows of Stored_images inputs, the block's rows in order) by N neurons
// (w, their packed rows of N weights); each sum goes on from sums, where the
// blocks before left it, over the block's count rows in order, y[i] * w + sum.
// When Form, each of the first rows also forms one row of `next`, up to its
// end; every row may ask for a line of the records ahead.
template <class T, int Vectors, int N, bool Form>
void Stored_tile(const T* y, int count, const T* w, T* sums, Side_work<T>& next) {
    V<T> acc[Vectors][N];
#pragma GCC unroll 16
    for (int u = 0; u < N; ++u)
#pragma GCC unroll 8
        for (int a = 0; a < Vectors; ++a) acc[a][u] = Load(sums + u * Stored_images + a * L<T>);
    int k = 0, line = next.line, wait = next.wait;
    if constexpr (Form) {
        const int formed = std::min(count, next.end - next.row);
        const std::int16_t* rows = next.rows + next.row;
        T* out = next.y + static_cast<std::ptrdiff_t>(next.row) * Stored_images;
        for (; k < formed; ++k, w += N, y += Stored_images, out += Stored_images) {
            Tile_row<T, Vectors, N>(acc, y, w);
            next.Ask_ahead(line, wait);
            const std::uint8_t* bytes = next.turned + rows[k] * Stored_images;
#pragma GCC unroll 8
            for (int a = 0; a < Stored_images / L<T>; ++a) Store(out + a * L<T>, Turned_inputs<T>(bytes + a * L<T>));
        }
        next.row += formed;
    }
    for (; k < count; ++k, w += N, y += Stored_images) {
        Tile_row<T, Vectors, N>(acc, y, w);
        next.Ask_ahead(line, wait);
    }
    next.line = line;
    next.wait = wait;
#pragma GCC unroll 16
    for (int u = 0; u < N; ++u)
#pragma GCC unroll 8
        for (int a = 0; a < Vectors; ++a) Store(sums + u * Stored_images + a * L<T>, acc[a][u]);
}

template <class T, bool Form, std::size_t... N>
constexpr auto Stored_tile_table(std::index_sequence<N...>) {
    return std::array{&Stored_tile<T, Image_vectors<T>, static_cast<int>(N) + 1, Form>...};
}

// Block by block of rows: the first block's inputs formed before its tiles,
// each next block's by the tiles of the block before (Inputs_in_tiles; what
// they leave, where they have fewer rows in all than the next block, after
// them), into the other of two buffers.
template <class T>
void Stored_sums_images(const std::uint8_t* turned, const std::int16_t* rows, const T* packed, int P, T* sums,
                        const std::uint8_t* const* ahead) {
    static constexpr auto tile = Stored_tile_table<T, false>(std::make_index_sequence<Tile_neurons<T>>{});
    static constexpr auto forming = Stored_tile_table<T, true>(std::make_index_sequence<Tile_neurons<T>>{});
    constexpr int Tile_images = Image_vectors<T> * L<T>;
    alignas(64) T y[2][Block_rows<T> * Stored_images];
    for (int k = 0; k < P * Stored_images; ++k) sums[k] = 0;  // each sum starts from +0, as the scalar one
    Group_inputs<T>(turned, rows, 0, First_block_rows<T>, y[0]);
    // The records ahead are asked for evenly over all the tiles' rows: all at
    // once, many of them would wait for a place among the misses in flight,
    // and the loads of this group's turn behind them.
    const int tile_rows = (Y_max + 1) * ((P + Tile_neurons<T> - 1) / Tile_neurons<T>) * (Stored_images / Tile_images);
    const int lines = ahead ? Stored_images * Side_work<T>::Lines_of_record : 0;
    const int every = std::max(1, tile_rows / std::max(1, lines));
    int b = 0, line = 0, wait = every;
    Row_blocks<T>([&](int i0, int count) {
        const int i1 = i0 + count, next_count = i1 <= Y_max ? Block_rows<T> : 0;
        Side_work<T> next{turned, rows + i1, y[(b + 1) % 2], 0, Inputs_in_tiles ? next_count : 0,
                            ahead, line, lines, every, wait};
        Neuron_tiles<T>(P, [&](int j0, int n) {
            const T* w = packed + static_cast<std::ptrdiff_t>(i0) * P + (j0 - 1) * count;
            for (int m0 = 0; m0 < Stored_images; m0 += Tile_images)
                (next.row < next.end ? forming : tile)[n - 1](y[b % 2] + m0, count, w,
                                                              sums + (j0 - 1) * Stored_images + m0, next);
        });
        Group_inputs<T>(turned, rows, i1 + next.row, next_count - next.row, y[(b + 1) % 2] + next.row * Stored_images);
        line = next.line;
        wait = next.wait;
        ++b;
    });
}

// portable::Fh of each image's raw sums, Stored_images images at once, the
// images as lanes: each operation the scalar one in T, the range's width
// max - min formed once per neuron as the scalar code forms it per image.
// Image m's values go to hidden[m * (P + 1) + j], j = 0..P (value 0 is 1).
template <class T>
void Fh_images(const T* sums, const T* max, const T* min, const T* mean, int P, double* hidden) {
    constexpr int Vectors = Stored_images / L<T>;
    const std::ptrdiff_t row = P + 1;
    for (int m = 0; m < Stored_images; ++m) hidden[m * row] = 1;
    for (int j = 1; j <= P; ++j, sums += Stored_images) {
        const V<T> low = Splat<T>(min[j]), width = Splat<T>(max[j] - min[j]);
        const V<T> half = Splat<T>(static_cast<T>(0.5)), centre = Splat<T>(mean[j]);
        alignas(64) T values[Stored_images];
#pragma GCC unroll 8
        for (int a = 0; a < Vectors; ++a) {
            const V<T> numerator = Load(sums + a * L<T>) - low;
            Store(values + a * L<T>, (numerator / width - half) - centre);
        }
#pragma GCC unroll 4
        for (int m = 0; m < Stored_images; ++m) hidden[m * row + j] = values[m];
    }
}

// y[first .. first + L - 1], the rows beyond 784 taking y[784]: with the
// weights of row 784 there, their products are row 784's own.
template <class T>
V<T> Inputs_from(const T* y, int first) {
    if (first + L<T> <= Y_max + 1) return Load(y + first);
    V<T> v = {};
    for (int l = 0; l < L<T>; ++l) v[l] = y[first + l <= Y_max ? first + l : Y_max];
    return v;
}

// products[u] holds neuron u's terms y[i] * W1(i, u) of L rows, a row a lane:
// multiplied while the rows are lanes, each takes one vector of y and no
// broadcast. Turned, each row's L terms are one vector, and the first `rows`
// of them are added in order into acc, whose lanes are the L neurons' sums:
// the scalar code's product and sum for each row and neuron, the neurons side
// by side.
template <class T>
[[gnu::always_inline]] inline V<T> Add_tile(int rows, V<T> (&products)[L<T>], V<T> acc) {
    Transpose<T>(products);
    if (rows == L<T>) {
#pragma GCC unroll 16
        for (int b = 0; b < L<T>; ++b) acc = products[b] + acc;
    } else {  // the last rows, up to 784
#pragma GCC unroll 16
        for (int b = 0; b < L<T>; ++b)
            if (b < rows) acc = products[b] + acc;
    }
    return acc;
}

// Sums kept as tiles of L neurons, into sums[0 .. n - 1].
template <class T>
void Store_sums(const V<T>* tiles, int n, T* sums) {
    for (int j = 0; j < n; j += L<T>) {
        T lanes[L<T>];
        Store(lanes, tiles[j / L<T>]);
        for (int l = 0; l < L<T> && j + l < n; ++l) sums[j + l] = lanes[l];
    }
}

// N seeds of rows i0 .. i0 + L - 1, each formed on its own (one per weight).
template <class T, int N>
[[gnu::always_inline]] inline void Own_seeds(int i0, T A, T B, V<T>* seeds) {
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
        Int<T> rows = Rows_from<T>(i0);
        asm("" : "+m"(rows));  // each weight forms its own seed
        seeds[k] = Seed_lanes<T>(rows, A, B);
    }
}

// The G seeds of a group's L rows, four of them interleaved at a time, as
// W1_seeds interleaves its own (see there why).
template <class T, int G>
QUORBEL_SCHEDULED void Value_seeds(int i0, T A, T B, V<T> (&seeds)[G]) {
    constexpr int Together = 4, Whole = G / Together * Together;
#pragma GCC unroll 1
    for (int u = 0; u < Whole; u += Together) Own_seeds<T, Together>(i0, A, B, seeds + u);
    if constexpr (G > Whole) Own_seeds<T, G - Whole>(i0, A, B, seeds + Whole);
}

// portable::Value for one group, L rows at a time: each of the G weights of a
// row from its own seed, then j0 - 1 steps for all, then one more step for each
// later neuron. The G vectors are then the group's tiles of L neurons, zero
// weights beyond G. The steps' G chains stay in registers (the loops over them
// unrolled: GCC keeps an array in registers only when every index is constant).
template <class T, int G>
void Value_group(const T* y, int j0, T r, T A, T B, T* sums) {
    constexpr int Lanes = L<T>, Tiles = (G + Lanes - 1) / Lanes;
    V<T> acc[Tiles] = {};
    const V<T> rv = Splat<T>(r);
    for (int i0 = 0; i0 <= Y_max; i0 += Lanes) {
        V<T> seeds[G];
        Value_seeds<T, G>(i0, A, B, seeds);
        V<T> w[Tiles][Lanes] = {};
#pragma GCC unroll 16
        for (int u = 0; u < G; ++u) w[u / Lanes][u % Lanes] = seeds[u];
        for (int t = 1; t < j0; ++t) {
#pragma GCC unroll 16
            for (int u = 0; u < G; ++u) w[u / Lanes][u % Lanes] = Step_lanes<T>(w[u / Lanes][u % Lanes], rv);
        }
#pragma GCC unroll 16
        for (int extra = 1; extra < G; ++extra) {
#pragma GCC unroll 16
            for (int u = extra; u < G; ++u) w[u / Lanes][u % Lanes] = Step_lanes<T>(w[u / Lanes][u % Lanes], rv);
        }
        const V<T> inputs = Inputs_from<T>(y, i0);
#pragma GCC unroll 16
        for (int u = 0; u < G; ++u) w[u / Lanes][u % Lanes] = inputs * w[u / Lanes][u % Lanes];
        const int rows = Y_max + 1 - i0 < Lanes ? Y_max + 1 - i0 : Lanes;
#pragma GCC unroll 2
        for (int k = 0; k < Tiles; ++k) acc[k] = Add_tile<T>(rows, w[k], acc[k]);
    }
    Store_sums<T>(acc, G, sums);
}

// Algorithm-2's sums as a wavefront over the neurons, the neurons as lanes: a
// vector's lanes hold L neurons of a block, lane L - 1 the first of them, and
// each lane lags the one above it by one row. Each step steps every lane and
// shifts the vector one lane down, the first lane taking the next neuron's
// weight from the block before (or the column): each weight is the step of
// its neuron's predecessor in the same row, as in the scalar code, and each
// lane's sum takes its rows in order, the neurons side by side with nothing
// transposed. The rows go in Skew_streams interleaved streams (row 5 m + s of
// stream s at step m), so that each block has five independent chains of
// steps and its sum takes the five rows of a step in order.
//
// The lanes that hold no row yet (before row 0) or no longer (beyond row 784)
// hold weights of real rows of no later neuron than their own, and their terms
// are left out of the sums (their products are those of real rows, or of y[0],
// which is 1); in the last pass, the lanes whose step no neuron takes are
// stepped from a tiny weight, whose step raises nothing for any r, and the
// lanes beyond the last neuron then hold 0: no lane raises a status flag that
// the scalar code does not raise.
inline constexpr int Skew_streams = 5;
inline constexpr int Stream_rows = (Y_max + 1) / Skew_streams;  // 157
static_assert(Stream_rows * Skew_streams == Y_max + 1, "the streams share the rows evenly");
// Blocks of L neurons in one pass: their weights and sums fill the registers.
inline constexpr int Skew_blocks = QUORBEL_VECTOR_BYTES == 64 ? 4 : 1;

template <class T>
struct Skew_work {
    static constexpr int Lanes = L<T>, Last_step = Stream_rows - 1;
    // The column: rows 0..784 from Front on; the rows before Front take the
    // carries of lanes before row 0, those after 784 the loads' other lanes.
    static constexpr int Front = Skew_streams * Lanes;
    // (W1_seeds forms whole groups of vectors, within Vector_column_rows.)
    static constexpr int Rows = std::max(Y_max + 1 + Skew_streams + 2 * Lanes, Vector_column_rows);
    alignas(64) T column[Front + Rows];
    // Stream s's inputs from step -(L - 1) to Last_step + L: y[0] (which is
    // 1) before row 0, y[784] after it.
    alignas(64) T inputs[Skew_streams][Stream_rows + 2 * Lanes];

    void Form_inputs(const T* y) {
        // Whole groups of Skew_streams vectors of y, each dealt into the
        // streams by shuffles, then the last rows one by one.
        constexpr int Group = Skew_streams * Lanes, Whole = (Y_max + 1) / Group * Group;
        for (int i0 = 0; i0 < Whole; i0 += Group) {
            V<T> v[Skew_streams];
#pragma GCC unroll 8
            for (int q = 0; q < Skew_streams; ++q) v[q] = Load(y + i0 + q * Lanes);
            const int at = Lanes - 1 + i0 / Skew_streams;
            Store(inputs[0] + at, Stream_of<0>(v));
            Store(inputs[1] + at, Stream_of<1>(v));
            Store(inputs[2] + at, Stream_of<2>(v));
            Store(inputs[3] + at, Stream_of<3>(v));
            Store(inputs[4] + at, Stream_of<4>(v));
        }
        for (int s = 0; s < Skew_streams; ++s) {
            T* to = inputs[s];
            for (int j = 0; j < Lanes - 1; ++j) to[j] = y[0];
            to += Lanes - 1;
            for (int m = Whole / Skew_streams; m <= Last_step; ++m) to[m] = y[Skew_streams * m + s];
            for (int j = Last_step + 1; j < Stream_rows + Lanes + 1; ++j) to[j] = y[Y_max];
        }
    }

    // Lane l of stream S from a group: element 5 l + S of its vectors, which
    // lies in vector (5 l + S) / L. Q is the vector being taken in; the lanes
    // from the others stay.
    template <int S, int Q, std::size_t... I>
    [[gnu::always_inline]] static V<T> Take(V<T> so_far, V<T> from, std::index_sequence<I...>) {
        constexpr int N = Skew_streams;
        return __builtin_shufflevector(
            so_far, from, ((N * static_cast<int>(I) + S) / Lanes == Q ? Lanes + (N * static_cast<int>(I) + S) % Lanes
                                                                       : static_cast<int>(I))...);
    }
    template <int S, std::size_t... I>
    [[gnu::always_inline]] static V<T> First_two(V<T> a, V<T> b, std::index_sequence<I...>) {
        constexpr int N = Skew_streams;
        return __builtin_shufflevector(
            a, b, ((N * static_cast<int>(I) + S) / Lanes == 0   ? (N * static_cast<int>(I) + S) % Lanes
                   : (N * static_cast<int>(I) + S) / Lanes == 1 ? Lanes + (N * static_cast<int>(I) + S) % Lanes
                                                                : 0)...);
    }
    template <int S>
    [[gnu::always_inline]] static V<T> Stream_of(const V<T> (&v)[Skew_streams]) {
        constexpr auto lanes = std::make_index_sequence<Lanes>{};
        V<T> stream = First_two<S>(v[0], v[1], lanes);
        stream = Take<S, 2>(stream, v[2], lanes);
        stream = Take<S, 3>(stream, v[3], lanes);
        return Take<S, 4>(stream, v[4], lanes);
    }
};

// Lanes 0..L-2 of w's lanes 1..L-1, lane L - 1 the first lane of `in`.
template <class T, std::size_t... I>
[[gnu::always_inline]] inline V<T> Shifted_in(V<T> in, V<T> w, std::index_sequence<I...>) {
    return __builtin_shufflevector(w, in, (I + 1 < static_cast<std::size_t>(L<T>) ? I + 1 : L<T>)...);
}

template <class T>
V<T> Lane_indices() {
    V<T> v;
    for (int l = 0; l < L<T>; ++l) v[l] = static_cast<T>(l);
    return v;
}

template <class T, int K>
struct Skew_pass {
    static constexpr int Lanes = L<T>, S = Skew_streams, Last_step = Stream_rows - 1;
    using Work = Skew_work<T>;
    enum Edge { None, Fill, Drain };

    V<T> w[K][S];
    V<T> sums[K];
    V<T> rv, tiny, lane;
    V<T> pad_source;  // row 784's weight of the pass's first neuron
    Mask<T> stepped;  // lanes of the last pass's block K - 1 whose step a neuron takes
    Mask<T> neuron;   // lanes of the last pass's block K - 1 that hold a neuron
    T lone = 0;       // the sum of the neuron after the blocks' (Lone)

    // Steps t0 .. t1 - 1 of blocks First..Last; the edge block (Last when
    // filling, First when draining) leaves the terms of lanes without a row
    // out. Each block steps its lanes, then shifts them down one, its first
    // lane taking the block before's step of its last (the first block's, the
    // column's weight of the pass's first neuron, or past row 784 row 784's).
    // With Lone, the step of block K - 1's last lane is the weight of the one
    // neuron after the blocks', whose sum takes it row by row, in order.
    template <int First, int Last, Edge E, bool Pad_last, bool Carry, bool Lone = false>
    [[gnu::always_inline]] void Steps(Work& work, int t0, int t1) {
        const V<T> zero = {}, minus_zero = Splat<T>(-0.0f);
        for (int t = t0; t < t1; ++t) {
            Mask<T> valid = {};
            if constexpr (E == Fill) valid = lane >= Splat<T>(static_cast<T>(Lanes - 1 - (t - Last * Lanes)));
            if constexpr (E == Drain) valid = lane <= Splat<T>(static_cast<T>(Last_step + Lanes - 1 - (t - First * Lanes)));
            V<T> before[S];  // the block before's steps
#pragma GCC unroll 8
            for (int k = First; k <= Last; ++k) {
                const int tau = t - k * Lanes;
                const bool edge = (E == Fill && k == Last) || (E == Drain && k == First);
                const bool padded = Pad_last && k == K - 1;
#pragma GCC unroll 8
                for (int s = 0; s < S; ++s) {
                    V<T> in;
                    if (E == Drain && k == First) in = pad_source;
                    else if (k == 0) in = Load(work.column + Work::Front + S * t + s);
                    else in = before[s];
                    // The lanes whose step no neuron takes step from a tiny
                    // weight, which raises nothing for any r.
                    const V<T> stepped_lanes = Step_lanes<T>(padded ? (stepped ? w[k][s] : tiny) : w[k][s], rv);
                    V<T> next = Shifted_in<T>(in, stepped_lanes, std::make_index_sequence<Lanes>{});
                    if (padded) next = neuron ? next : zero;
                    before[s] = stepped_lanes;
                    w[k][s] = next;
                    V<T> term = Load(work.inputs[s] + tau) * next;
                    if (edge) term = valid ? term : minus_zero;
                    sums[k] = sums[k] + term;
                    if (Carry && k == K - 1) work.column[Work::Front + S * (tau - Lanes) + s] = stepped_lanes[0];
                    // (rows from 0 on: those of block K - 1's steps after its filling)
                    if (Lone && E != Fill && k == K - 1) lone = work.inputs[s][tau - 1] * stepped_lanes[0] + lone;
                }
            }
        }
    }

    template <int A>
    [[gnu::always_inline]] void Start_block() {
        if constexpr (A > 0)
            for (int s = 0; s < S; ++s) w[A][s] = Splat<T>(w[A - 1][s][0]);
    }

    template <bool Pad_last, bool Carry, bool Lone = false>
    [[gnu::always_inline]] void Run(Work& work, int n, T r, T* out) {
        rv = Splat<T>(r);
        tiny = Splat<T>(sizeof(T) == 8 ? static_cast<T>(0x1p-300) : static_cast<T>(0x1p-30f));
        lane = Lane_indices<T>();
        pad_source = Splat<T>(work.column[Work::Front + Y_max]);
        // Lanes 0 .. padding - 1 of block K - 1 hold no neuron, lane padding
        // the last one, whose step no neuron takes either.
        const int padding = K * Lanes - n;
        for (int l = 0; l < Lanes; ++l) {
            neuron[l] = l < padding ? 0 : -1;
            stepped[l] = l <= padding ? 0 : -1;
        }
        for (int k = 0; k < K; ++k) sums[k] = V<T>{};
        for (int s = 0; s < S; ++s) w[0][s] = Splat<T>(work.column[Work::Front + s]);
        [&]<std::size_t... A>(std::index_sequence<A...>) __attribute__((always_inline)) {
            // Block A starts when row 0 reaches its first lane: its lanes hold
            // the weight of the neuron before it until their rows come.
            ((Start_block<static_cast<int>(A)>(),
              Steps<0, static_cast<int>(A), Fill, Pad_last, Carry, Lone>(work, A * Lanes, (A + 1) * Lanes)),
             ...);
        }(std::make_index_sequence<K>{});
        Steps<0, K - 1, None, Pad_last, Carry, Lone>(work, K * Lanes, Last_step + 1);
        [&]<std::size_t... B>(std::index_sequence<B...>) __attribute__((always_inline)) {
            (Steps<static_cast<int>(B), K - 1, Drain, Pad_last, Carry, Lone>(work, Last_step + 1 + B * Lanes,
                                                                        Last_step + 1 + (B + 1) * Lanes),
             ...);
        }(std::make_index_sequence<K>{});
        for (int k = 0; k < K; ++k)
            for (int l = 0; l < Lanes; ++l) {
                const int o = k * Lanes + Lanes - 1 - l;
                if (o < n) out[o] = sums[k][l];
            }
        if constexpr (Lone) out[n] = lone;
    }
};

// portable::Column on the vector path: the seeds into the column, then passes
// of up to Skew_blocks blocks of L neurons, each pass leaving in the column
// the weights of the neuron after its last, the next pass's first.
// The last pass's last lane steps for no neuron, whether or not lanes beyond it hold none.
template <class T, int K>
void Skew_pass_of(Skew_work<T>& work, bool last, int n, T r, T* out) {
    Skew_pass<T, K> pass;
    if (last) pass.template Run<true, false>(work, n, r, out);
    else pass.template Run<false, true>(work, n, r, out);
}

// The last pass when its last block would hold one neuron (P = 25 in double
// with AVX-512): K whole blocks, and that neuron's sum from the last block's
// steps of its last lane, a few scalar operations a row where a block takes
// a vector's.
template <class T, int K>
void Lone_pass_of(Skew_work<T>& work, T r, T* out) {
    Skew_pass<T, K> pass;
    pass.template Run<false, false, true>(work, K * L<T>, r, out);
}

// W1_column and W1 filling's columns take whole vectors of rows.
static_assert((Y_max / L<float> + 1) * L<float> <= Vector_column_rows &&
                  (Y_max / L<double> + 1) * L<double> <= Vector_column_rows,
              "a padded column holds whole vectors");

// (W1 filling's, below: the seeds of rows 0..784 into column[0..].)
template <class T, bool Finite = false>
QUORBEL_SCHEDULED void W1_seeds(T* column, T A, T B);

template <class T>
void Column_sums(const T* y, int P, T r, T A, T B, T* sums) {
    Skew_work<T> work;
    W1_seeds<T>(work.column + Skew_work<T>::Front, A, B);
    work.Form_inputs(y);
    static constexpr void (*pass_of[Skew_blocks])(Skew_work<T>&, bool, int, T, T*) = {
        &Skew_pass_of<T, 1>
#if QUORBEL_VECTOR_BYTES == 64
        , &Skew_pass_of<T, 2>, &Skew_pass_of<T, 3>, &Skew_pass_of<T, 4>
#endif
    };
#if QUORBEL_VECTOR_BYTES == 64
    static constexpr void (*lone_pass_of[Skew_blocks - 1])(Skew_work<T>&, T, T*) = {
        &Lone_pass_of<T, 1>, &Lone_pass_of<T, 2>, &Lone_pass_of<T, 3>};
#endif
    const auto pass = [&](int j, int K, int n) {
#if QUORBEL_VECTOR_BYTES == 64
        if (j + n == P && K > 1 && n == (K - 1) * L<T> + 1) return lone_pass_of[K - 2](work, r, sums + 1 + j);
#endif
        pass_of[K - 1](work, j + n == P, n, r, sums + 1 + j);
    };
    Even_sweeps<T, decltype(pass), Skew_blocks>(P, pass);
}

// Vectors of rows that walk the neurons together in Row_sums:
// a step waits for two products and a difference, so that many independent
// chains keep the multipliers busy; as many as the registers hold (32 in
// AVX-512, 16 otherwise).
inline constexpr int Walk_vectors = QUORBEL_VECTOR_BYTES == 64 ? 10 : 5;
// Tiles of L neurons formed before they are turned and added: as many as the
// turned walks' neurons fill (checked at Skewed_walk_from), so that a walk's
// neurons are one run of tiles, whose chains of adds go side by side.
template <class T>
inline constexpr int Walk_tiles = sizeof(T) == sizeof(double) ? 4 : 2;
template <class T>
inline constexpr int Walk_rows = Walk_vectors * L<T>;

// Rows i0 .. i0 + Walk_rows - 1 (those beyond 784 repeat row 784) take a run of
// n neurons, w holding the run's first neuron's weights: each next neuron's are
// one step of the one before's, and the last neuron's stay in w. Their terms
// are formed Walk_tiles tiles of L neurons at a time (a part tile's others
// zero) and stored, since the tiles of so many vectors of rows do not fit the
// registers; then each row vector's tiles are turned and added, rows in order,
// into sums[k], the sums of the run's neurons k L .. k L + L - 1. The terms,
// not the weights, are stored: y is then read once per vector of rows, where
// a broadcast load of each y[i] would wait on the tiles' stores whenever its
// address matched one of theirs in the low 12 bits.
template <class T>
void Walk(const T* y, int i0, V<T> (&weights)[Walk_vectors], V<T> rv, int n, V<T>* sums) {
    constexpr int Lanes = L<T>, R = Walk_vectors, Chunk = Walk_tiles<T> * Lanes;
    V<T> w[R], inputs[R], products[R][Chunk];
#pragma GCC unroll 16
    for (int v = 0; v < R; ++v) {
        w[v] = weights[v];
        inputs[v] = Inputs_from<T>(y, i0 + v * Lanes);
    }
    for (int j = 0; j < n; j += Chunk) {
        const int m = n - j < Chunk ? n - j : Chunk;
        for (int u = 0; u < m; ++u) {
#pragma GCC unroll 16
            for (int v = 0; v < R; ++v) products[v][u] = inputs[v] * w[v];
            if (j + u + 1 == n) break;  // the run's last neuron: no step beyond it
#pragma GCC unroll 16
            for (int v = 0; v < R; ++v) w[v] = Step_lanes<T>(w[v], rv);
        }
        const int tiles = (m + Lanes - 1) / Lanes;
        V<T> acc[Walk_tiles<T>];
#pragma GCC unroll 4
        for (int k = 0; k < Walk_tiles<T>; ++k) acc[k] = k < tiles ? sums[j / Lanes + k] : V<T>{};
        for (int v = 0; v < R; ++v) {
            const int first = i0 + v * Lanes;
            if (first > Y_max) break;
            const int rows = Y_max + 1 - first < Lanes ? Y_max + 1 - first : Lanes;
#pragma GCC unroll 4
            for (int k = 0; k < Walk_tiles<T>; ++k) {
                if (k == tiles) break;
                // (the neurons beyond the run's last take zero terms, not stored)
                V<T> tile[Lanes];
#pragma GCC unroll 16
                for (int b = 0; b < Lanes; ++b) tile[b] = k * Lanes + b < m ? products[v][k * Lanes + b] : V<T>{};
                acc[k] = Add_tile<T>(rows, tile, acc[k]);
            }
        }
#pragma GCC unroll 4
        for (int k = 0; k < Walk_tiles<T>; ++k)
            if (k < tiles) sums[j / Lanes + k] = acc[k];
    }
#pragma GCC unroll 16
    for (int v = 0; v < R; ++v) weights[v] = w[v];
}

// The sums of P neurons as tiles of L.
template <class T>
using Sum_tiles = V<T>[P_limit / L<T> + 1];

// portable::Row: every row's weights from its seed, all P neurons in one walk
// of each few rows, as the algorithm goes row by row (its sums are the
// column's, bit for bit, but not its order of work). On the vector path it
// keeps the P sums, Walk_rows rows' weights and the tiles being formed,
// Walk_vectors * Walk_tiles * L * L values of T (20 KB with AVX-512): more
// than the scalar code's one weight of each of its 8 rows, for the rows side
// by side.

// (W1 filling's table of seed angles, below.)
template <class T>
struct Seed_angles;

// The seeds of a walk's rows i0 .. i0 + Walk_rows - 1, their chains
// interleaved as W1_seeds interleaves its own, and in double their angles
// from W1_seeds' table (see there why, for both).
template <class T>
QUORBEL_SCHEDULED void Walk_seeds(int i0, T A, T B, V<T> (&w)[Walk_vectors]) {
    static_assert((Y_max / Walk_rows<T> + 1) * Walk_rows<T> <= Vector_column_rows, "the table holds the last walk's angles");
    if constexpr (sizeof(T) == sizeof(double)) {
        static const Seed_angles<T> table;
        // Formed apart from w: a store into w might alias the next angle's
        // load, and the chains would no longer interleave.
        V<T> seeds[Walk_vectors];
#pragma GCC unroll 16
        for (int v = 0; v < Walk_vectors; ++v) seeds[v] = Seed_from_angle<T>(Load(table.angle + i0 + v * L<T>), A, B);
#pragma GCC unroll 16
        for (int v = 0; v < Walk_vectors; ++v) w[v] = seeds[v];
    } else {
#pragma GCC unroll 16
        for (int v = 0; v < Walk_vectors; ++v) w[v] = Seed_lanes<T>(Rows_from<T>(i0 + v * L<T>), A, B);
    }
}

// Skewed walks, for P of Skewed_walk_from<T> and more: the rows of a walk
// side by side as in Walk, but no tile turned. Vector v's lane q holds row
// i0 + R (L - 1 - q) + v, so that each lane's R rows follow one another and
// lane q - 1 takes the next R. Lane q steps neuron t - K (L - 1 - q) at step t:
// a neuron's sum enters lane L - 1 from `sums`, adds the R terms of its lane
// in row order, and moves down one lane every K steps, leaving lane 0 with the
// walk's rows added. The K sums vectors (one per step modulo K) are K
// independent chains of adds, which is what keeps the adds' latency (R of
// them and a shift per K steps) below the steps' throughput. Each walk's
// lanes take its neurons as the walk before leaves them, so that only the
// first walk fills and only the last drains (K (L - 1) steps each): there
// lanes hold no neuron, and their terms go to sums beyond neurons 1 .. P,
// which are left out. The rows beyond 784 (in the last walk) add -0.
template <class T>
struct Skewed_walk {
    static constexpr int Lanes = L<T>, R = Walk_vectors, K = 2;
    static constexpr int Rows = R * Lanes;
    // sums[-Front ..] takes the lanes of no neuron that leave during the
    // filling, sums[P .. P + Back - 1] (zero) those that enter in the draining.
    static constexpr int Front = K * Lanes, Back = K * (Lanes - 1) + 1;
    static constexpr int Buffer = Front + P_limit + Back;
    static constexpr int Filled = K * (Lanes - 1) + 1;  // steps until every lane holds a neuron

    V<T> w[R];
    T (*inputs)[Lanes];       // the walk's inputs, a vector a row of it
    T (*next_inputs)[Lanes];  // the next walk's
    V<T>* next_seeds;         // the next walk's seeds
    Mask<T> real[R];          // lanes of a row up to 784 (in the last walk)
    V<T> chain[K];
    V<T> rv, lag;  // lag: lane q's K (L - 1 - q)
    T* sums;
    int P, out_shift;

    // Lanes 0 .. L - 2 of the chain's lanes 1 .. L - 1, lane L - 1 `in`: in
    // AVX-512 one valign, which needs no table of lanes in a register.
    [[gnu::always_inline]] static V<T> Moved_down(T in, V<T> chain) {
#if defined(__AVX512F__) && QUORBEL_VECTOR_BYTES == 64
        // (the masked forms: as in Toward_zero)
        if constexpr (sizeof(T) == 8) return (V<T>)_mm512_maskz_alignr_epi64(0xff, (__m512i)Splat<T>(in), (__m512i)chain, 1);
        else return (V<T>)_mm512_maskz_alignr_epi32(0xffff, (__m512i)Splat<T>(in), (__m512i)chain, 1);
#else
        return Shifted_in<T>(Splat<T>(in), chain, std::make_index_sequence<Lanes>{});
#endif
    }

    // Lane 0, from the register (GCC 12 takes an element through memory).
    [[gnu::always_inline]] static T Lane_0(V<T> v) {
#if defined(__SSE2__)
        if constexpr (sizeof(T) == 8) return _mm_cvtsd_f64(__builtin_shufflevector(v, v, 0, 1));
        else return _mm_cvtss_f32(__builtin_shufflevector(v, v, 0, 1, 2, 3));
#else
        return v[0];
#endif
    }

    static int Row_of(int i0, int v, int q) { return std::min(i0 + R * (Lanes - 1 - q) + v, Y_max); }

    // The walks follow one another without draining: at step t of walk w
    // (Window, t < Filled) lane q goes over to walk w when t reaches its lag,
    // taking its seed and inputs, as walk w - 1 leaves it with neuron P.
    // The filling of the first walk holds each lane's seed until its first
    // neuron; the draining of the last steps from zero (to one) in the lanes
    // past neuron P, whose terms go to sums beyond it. None steps a weight
    // that the scalar code does not (P > 1): a held seed's step is neuron 2's.
    enum Edge { Steady, Fill, Window, Drain };

    template <Edge E, bool Last, int C>
    [[gnu::always_inline]] void Step(int t) {
        const V<T> zero = {}, minus_zero = Splat<T>(-0.0f);
        const V<T> n = Splat<T>(static_cast<T>(t)) - lag;
        const Mask<T> started = n >= Splat<T>(1), live = n <= Splat<T>(static_cast<T>(P - 1));
        const Mask<T> switched = n >= zero, just = n == zero;
        // The inputs and seeds are read at each step, so that the registers
        // hold the chains of sums (GCC would keep the inputs there and spill
        // a chain); not through the walk's own members, which would then
        // leave the registers.
        const T(*in)[Lanes] = inputs;
        const T(*next_in)[Lanes] = next_inputs;
        const V<T>* seeds = next_seeds;
        asm("" : "+r"(in), "+r"(next_in), "+r"(seeds));
#pragma GCC unroll 16
        for (int v = 0; v < R; ++v) {
            if constexpr (E == Window) {
                const V<T> next = Step_lanes<T>(just ? zero : w[v], rv);
                w[v] = just ? seeds[v] : next;
            } else {
                const V<T> next = Step_lanes<T>(E == Drain ? (live ? w[v] : zero) : w[v], rv);
                w[v] = E == Fill ? (started ? next : w[v]) : next;
            }
        }
        sums[t - K * Lanes + out_shift] = Lane_0(chain[C]);
        V<T> sum = Moved_down(sums[t], chain[C]);
#pragma GCC unroll 16
        for (int v = 0; v < R; ++v) {
            V<T> input = Load(in[v]);
            if constexpr (E == Window) input = switched ? Load(next_in[v]) : input;
            V<T> term = input * w[v];
            if constexpr (Last && E == Window) term = (real[v] | ~switched) ? term : minus_zero;
            if constexpr (Last && E != Window) term = real[v] ? term : minus_zero;
            sum = sum + term;
        }
        chain[C] = sum;
    }

    // Steps t0 .. t1 - 1, each taking its chain t % K.
    template <Edge E, bool Last>
    [[gnu::always_inline]] void Steps(int t0, int t1) {
        static_assert(K == 2, "the steps go in pairs");
        int t = t0;
        if (t < t1 && t % 2) Step<E, Last, 1>(t++);
        for (; t + 1 < t1; t += 2) {
            Step<E, Last, 0>(t);
            Step<E, Last, 1>(t + 1);
        }
        if (t < t1) Step<E, Last, 0>(t);
    }

    // The inputs of the walk from row i0 into next_inputs, its lanes of rows up to 784 into real.
    void Take_inputs(const T* y, int i0) {
        for (int q = 0; q < Lanes; ++q) {
            const int first = i0 + R * (Lanes - 1 - q);
            for (int v = 0; v < R; ++v) next_inputs[v][q] = y[std::min(first + v, Y_max)];
        }
        if (i0 + Rows <= Y_max + 1) return;
        for (int v = 0; v < R; ++v)
            for (int q = 0; q < Lanes; ++q) real[v][q] = i0 + R * (Lanes - 1 - q) + v <= Y_max ? -1 : 0;
    }

    // Walk i0 / Rows, its seeds and inputs in next_seeds and next_inputs,
    // the next walk's prepared meanwhile (prepare(i0 + Rows)).
    template <bool Last, class Prepare>
    [[gnu::always_inline]] void Run(int i0, Prepare prepare) {
        if (i0 == 0) {
            std::swap(inputs, next_inputs);
            for (int v = 0; v < R; ++v) w[v] = next_seeds[v];
            for (int c = 0; c < K; ++c) chain[c] = V<T>{};
            out_shift = 0;
            prepare(i0 + Rows);
            Steps<Fill, Last>(0, Filled);
        } else {
            // (the chains kept by the steps' order: walk w's step t is step w P + t)
            if (P % K) std::swap(chain[0], chain[1]);
            out_shift = P;  // steps t < K L end the last walk's neurons
            Steps<Window, Last>(0, Filled);
            std::swap(inputs, next_inputs);
            if (!Last) prepare(i0 + Rows);
        }
        Steps<Steady, Last>(Filled, K * Lanes);
        out_shift = 0;
        Steps<Steady, Last>(K * Lanes, P);
        if constexpr (Last) {
            const int last = P + Filled - 1;
            Steps<Drain, Last>(P, last);
            for (int t = last; t < last + K; ++t) sums[t - K * Lanes] = Lane_0(chain[t % K]);
        }
    }
};

// The seeds of a skewed walk's rows, their chains interleaved as in Walk_seeds.
template <class T>
QUORBEL_SCHEDULED void Skewed_seeds(int i0, T A, T B, V<T>* seeds) {
    using Walk = Skewed_walk<T>;
#pragma GCC unroll 16
    for (int v = 0; v < Walk_vectors; ++v) {
        Int<T> rows;
        for (int q = 0; q < L<T>; ++q) rows[q] = Walk::Row_of(i0, v, q);
        seeds[v] = Seed_lanes<T>(rows, A, B);
    }
}

// The least P that skewed walks take on this level: more than K L, so that a
// neuron's sum has left walk w - 1 before it enters walk w, and at least 2 K L
// of double, below which Walk's turned tiles were faster (Zen 5, AVX-512 and
// AVX2; float's turns take one shuffle more).
template <class T>
inline constexpr int Skewed_walk_from = std::max(Skewed_walk<T>::K * L<T> + 1, 2 * Skewed_walk<T>::K * L<double>);
static_assert(Walk_tiles<double> * L<double> >= Skewed_walk_from<double> - 1 &&
                  Walk_tiles<float> * L<float> >= Skewed_walk_from<float> - 1,
              "a turned walk takes its neurons in one run of tiles");

template <class T>
void Skewed_row_sums(const T* y, int P, T r, T A, T B, T* sums) {
    using Walk = Skewed_walk<T>;
    static_assert(Walk::Rows < Y_max, "the walks are more than one");
    T buffer[Walk::Buffer] = {};
    alignas(64) T inputs[2][Walk_vectors][L<T>];
    V<T> seeds[Walk_vectors];
    Walk walk;
    walk.inputs = inputs[0];
    walk.next_inputs = inputs[1];
    walk.next_seeds = seeds;
    walk.sums = buffer + Walk::Front;
    walk.P = P;
    walk.rv = Splat<T>(r);
    for (int q = 0; q < L<T>; ++q) walk.lag[q] = static_cast<T>(Walk::K * (L<T> - 1 - q));
    const auto prepare = [&](int i0) {
        if (i0 > Y_max) return;
        Skewed_seeds<T>(i0, A, B, seeds);
        walk.Take_inputs(y, i0);
    };
    prepare(0);
    int i0 = 0;
    for (; i0 + Walk::Rows <= Y_max; i0 += Walk::Rows) walk.template Run<false>(i0, prepare);
    walk.template Run<true>(i0, prepare);
    std::copy(walk.sums, walk.sums + P, sums + 1);
}

template <class T>
void Row_sums(const T* y, int P, T r, T A, T B, T* sums) {
    if (P >= Skewed_walk_from<T>) return Skewed_row_sums<T>(y, P, r, A, B, sums);
    Sum_tiles<T> tiles = {};
    const V<T> rv = Splat<T>(r);
    for (int i0 = 0; i0 <= Y_max; i0 += Walk_rows<T>) {
        V<T> w[Walk_vectors];
        Walk_seeds<T>(i0, A, B, w);
        Walk<T>(y, i0, w, rv, P, tiles);
    }
    Store_sums<T>(tiles, P, sums + 1);
}

// The groups of portable::Hidden_sums: at most Group_limit neurons, sizes as
// even as they go.
template <class T, class Group>
void In_groups(int P, T* sums, Group group) {
    constexpr int Group_limit = 16;
    const int groups = (P + Group_limit - 1) / Group_limit;
    const int size = P / groups, larger = P % groups;
    int j0 = 1;
    for (int g = 0; g < groups; ++g) {
        const int G = size + (g < larger ? 1 : 0);
        group(j0, G, sums + j0);
        j0 += G;
    }
}

template <class T, template <class, int> class Kernel, class... Args>
void With_group_size(int G, Args... args) {
    switch (G) {
        case 1: return Kernel<T, 1>::Run(args...);
        case 2: return Kernel<T, 2>::Run(args...);
        case 3: return Kernel<T, 3>::Run(args...);
        case 4: return Kernel<T, 4>::Run(args...);
        case 5: return Kernel<T, 5>::Run(args...);
        case 6: return Kernel<T, 6>::Run(args...);
        case 7: return Kernel<T, 7>::Run(args...);
        case 8: return Kernel<T, 8>::Run(args...);
        case 9: return Kernel<T, 9>::Run(args...);
        case 10: return Kernel<T, 10>::Run(args...);
        case 11: return Kernel<T, 11>::Run(args...);
        case 12: return Kernel<T, 12>::Run(args...);
        case 13: return Kernel<T, 13>::Run(args...);
        case 14: return Kernel<T, 14>::Run(args...);
        case 15: return Kernel<T, 15>::Run(args...);
        default: return Kernel<T, 16>::Run(args...);
    }
}

template <class T, int G>
struct Value_kernel {
    static void Run(const T* y, int j0, T r, T A, T B, T* sums) { Value_group<T, G>(y, j0, r, A, B, sums); }
};

template <class T>
void Value_sums(const T* y, int P, T r, T A, T B, T* sums) {
    In_groups(P, sums, [&](int j0, int G, T* group_sums) {
        With_group_size<T, Value_kernel>(G, y, j0, r, A, B, group_sums);
    });
}

// portable::Output_layer: the sums over j = 0..P in order of hidden[j] *
// W2[j][k], W2's rows of ten doubles one after the other, then the sigmoid.
template <class T>
void Outputs(const double* hidden, const double* w2, int P, T* outputs) {
    Ten_outputs<T>(hidden, w2, P, outputs);
}

// The W2 steps and weights of portable::Update_W2: step = scaled_error[k] * h
// (scaled_error[k] = rate * error[k]), W2 + step, both stored.
template <class T>
void Update_W2(const double* hidden, const T* scaled_error, double* w2, double* w2_step, int P) {
    using O = Outputs_of<T>;
    typename O::Low el;
    typename O::High eh;
    for (int k = 0; k < 8; ++k) el[k] = scaled_error[k];
    for (int k = 0; k < 2; ++k) eh[k] = scaled_error[8 + k];
    for (int j = 0; j <= P; ++j) {
        const T h = static_cast<T>(hidden[j]);
        const typename O::Low sl = el * h;
        const typename O::High sh = eh * h;
        typename O::Low_stored wl;
        typename O::High_stored wh;
        std::memcpy(&wl, w2 + 10 * j, sizeof wl);
        std::memcpy(&wh, w2 + 10 * j + 8, sizeof wh);
        const auto nl = __builtin_convertvector(__builtin_convertvector(wl, typename O::Low) + sl, typename O::Low_stored);
        const auto nh = __builtin_convertvector(__builtin_convertvector(wh, typename O::High) + sh, typename O::High_stored);
        const auto stl = __builtin_convertvector(sl, typename O::Low_stored);
        const auto sth = __builtin_convertvector(sh, typename O::High_stored);
        std::memcpy(w2_step + 10 * j, &stl, sizeof stl);
        std::memcpy(w2_step + 10 * j + 8, &sth, sizeof sth);
        std::memcpy(w2 + 10 * j, &nl, sizeof nl);
        std::memcpy(w2 + 10 * j + 8, &nh, sizeof nh);
    }
}

// The ten outputs of a training run side by side. Up to 8 lanes, outputs
// 0..7 fill `Whole` vectors, and outputs 8 and 9 go in pairs: a row's two
// weights share a vector with those of G - 1 neighbouring rows, so that their
// updates and products are formed G rows at a time, and their two sums are
// kept G times over, (s8, s9, s8, s9, ...), the form their errors take again
// for the weights. With 16 lanes the ten fill one vector, its lanes 10..15 a
// padding that stays as it is: a weight 0, so a sum 0 and an output 1 / 2,
// and a target 1 / 2, so an error 0.
template <class T>
struct Run_layout {
    static constexpr bool Pairs = L<T> <= 8;
    static constexpr int Whole = Pairs ? 8 / L<T> : 1;
    static constexpr int G = Pairs ? L<T> / 2 : 1;  // rows per vector of pairs
    static constexpr int R = Whole + (Pairs ? 1 : 0);  // vectors of the ten outputs
};

// Ten values in the vectors of Run_layout.
template <class T>
struct Ten {
    static constexpr int R = Run_layout<T>::R;
    V<T> v[R];

    // Ten doubles as T, the padding lanes `padding`.
    static Ten Load(const double* ten, T padding) {
        typename Lanes_of<T>::Stored last;
        Ten t;
        if constexpr (Run_layout<T>::Pairs) {
#pragma GCC unroll 8
            for (int r = 0; r < R - 1; ++r) t.v[r] = Load_stored<T>(ten + r * L<T>);
            for (int l = 0; l < L<T>; ++l) last[l] = ten[8 + l % 2];
        } else {
            for (int l = 0; l < L<T>; ++l) last[l] = l <= N_max ? ten[l] : padding;
        }
        t.v[R - 1] = __builtin_convertvector(last, V<T>);
        return t;
    }
    // Lanes 0..7 of the whole vectors, then lanes 0 and 1 of the last one, are the ten.
    void Store(double* ten) const {
        T values[R * L<T>];
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) QUORBEL_VECTOR_SPACE::Store(values + r * L<T>, v[r]);
        for (int k = 0; k <= N_max; ++k) ten[k] = values[k];
    }
};

// W2 during a run, in T: row j's whole vectors at whole[j * Whole], its pair
// of weights 8 and 9 at pairs[2 j]. The pairs of rows beyond P are 0.
template <class T>
struct Run_weights {
    using Layout = Run_layout<T>;
    static constexpr int Whole = Layout::Whole, G = Layout::G;
    V<T> whole[(P_limit + 1) * Whole];
    alignas(sizeof(V<T>)) T pairs[Layout::Pairs ? (P_limit + G) / G * L<T> : 1];

    void Load(const double* w2, int P) {
        if constexpr (Layout::Pairs)
            for (int j = 0; j < (P + G) / G * G; ++j) pairs[2 * j] = pairs[2 * j + 1] = 0;
        for (int j = 0; j <= P; ++j) {
            const Ten<T> row = Ten<T>::Load(w2 + 10 * j, 0);
            for (int r = 0; r < Whole; ++r) whole[j * Whole + r] = row.v[r];
            if constexpr (Layout::Pairs) {
                pairs[2 * j] = row.v[Whole][0];
                pairs[2 * j + 1] = row.v[Whole][1];
            }
        }
    }
    void Store(double* w2, int P) const {
        for (int j = 0; j <= P; ++j) {
            Ten<T> row;
            for (int r = 0; r < Whole; ++r) row.v[r] = whole[j * Whole + r];
            if constexpr (Layout::Pairs) {
                row.v[Whole] = V<T>{};
                row.v[Whole][0] = pairs[2 * j];
                row.v[Whole][1] = pairs[2 * j + 1];
            }
            row.Store(w2 + 10 * j);
        }
    }
};

template <class T, std::size_t... I>
[[gnu::always_inline]] inline V<T> Twice_each(const T* h, std::index_sequence<I...>) {
    typedef T Half __attribute__((vector_size(sizeof(V<T>) / 2)));
    Half half;
    std::memcpy(&half, h, sizeof half);
    return __builtin_shufflevector(half, half, (I / 2)...);
}

// (h[0], h[0], h[1], h[1], ...): the hidden values of G rows, one for each weight of their pairs.
template <class T>
[[gnu::always_inline]] inline V<T> Pair_values(const T* h) {
    if constexpr (L<T> == 2) return Splat<T>(h[0]);
    else return Twice_each<T>(h, std::make_index_sequence<L<T>>{});
}

// The same for the t < G rows of a last group, 0 for the rows beyond them.
template <class T>
[[gnu::always_inline]] inline V<T> Part_pair_values(const T* h, int t) {
    V<T> values = {};
#pragma GCC unroll 8
    for (int u = 0; u < L<T> / 2; ++u) {
        Mask<T> pair_u;
        for (int l = 0; l < L<T>; ++l) pair_u[l] = l / 2 == u ? -1 : 0;
        if (u < t) values = pair_u ? Splat<T>(h[u]) : values;
    }
    return values;
}

// Pair u of `v` in every pair of lanes.
template <int U, class T, std::size_t... I>
[[gnu::always_inline]] inline V<T> Pair_everywhere(V<T> v, std::index_sequence<I...>) {
    return __builtin_shufflevector(v, v, (2 * U + I % 2)...);
}

// One pass over the rows for the images of a run: `Update` adds each row's
// steps, scaled[k] * h[j], into the weights (and keeps them when `Keep_steps`);
// `Sum` adds h_next[j] times each weight, as it now stands, into the next
// image's sums. A last group of pairs that ends beyond P takes the hidden
// values of the rows beyond as 0, so that their pairs stay 0, and adds
// nothing of theirs into the sums.
template <class T, bool Update, bool Sum, bool Keep_steps>
struct Run_pass {
    using Layout = Run_layout<T>;
    static constexpr int Whole = Layout::Whole, G = Layout::G;

    template <int U>
    [[gnu::always_inline]] static void Row(int j, const T* h, const T* h_next, Run_weights<T>& w, Run_weights<T>* steps,
                                           const Ten<T>& scaled, V<T> pair_products, Ten<T>& sums) {
#pragma GCC unroll 8
        for (int r = 0; r < Whole; ++r) {
            V<T>& weight = w.whole[(j + U) * Whole + r];
            if constexpr (Update) {
                const V<T> step = scaled.v[r] * Splat<T>(h[j + U]);
                if constexpr (Keep_steps) steps->whole[(j + U) * Whole + r] = step;
                weight = weight + step;
            }
            if constexpr (Sum) sums.v[r] = Splat<T>(h_next[j + U]) * weight + sums.v[r];
        }
        if constexpr (Layout::Pairs && Sum)
            sums.v[Whole] = Pair_everywhere<U, T>(pair_products, std::make_index_sequence<L<T>>{}) + sums.v[Whole];
    }

    // Rows j .. j + G - 1, those up to `last`. The hidden values of a last
    // group that ends beyond P are read up to P alone, the others taken as 0.
    template <bool All, std::size_t... U>
    [[gnu::always_inline]] static void Group(int j, int last, const T* h, const T* h_next, Run_weights<T>& w,
                                             Run_weights<T>* steps, const Ten<T>& scaled, Ten<T>& sums,
                                             std::index_sequence<U...>) {
        V<T> pair_products = {};
        if constexpr (Layout::Pairs) {
            const auto values = [&](const T* of) {
                return All ? Pair_values<T>(of + j) : Part_pair_values<T>(of + j, last + 1 - j);
            };
            V<T> pair = Load(w.pairs + 2 * j);
            if constexpr (Update) {
                const V<T> step = scaled.v[Whole] * values(h);
                if constexpr (Keep_steps) QUORBEL_VECTOR_SPACE::Store(steps->pairs + 2 * j, step);
                pair = pair + step;
                QUORBEL_VECTOR_SPACE::Store(w.pairs + 2 * j, pair);
            }
            if constexpr (Sum) pair_products = values(h_next) * pair;
        }
        if constexpr (All) (Row<static_cast<int>(U)>(j, h, h_next, w, steps, scaled, pair_products, sums), ...);
        else ((j + static_cast<int>(U) <= last ? Row<static_cast<int>(U)>(j, h, h_next, w, steps, scaled, pair_products, sums) : void()), ...);
    }

    static void Run(int P, const T* h, const T* h_next, Run_weights<T>& w, Run_weights<T>* steps, const Ten<T>& scaled,
                    Ten<T>& sums) {
        constexpr auto rows = std::make_index_sequence<G>{};
        int j = 0;
#pragma GCC unroll 2
        for (; j + G - 1 <= P; j += G) Group<true>(j, P, h, h_next, w, steps, scaled, sums, rows);
        if (j <= P) Group<false>(j, P, h, h_next, w, steps, scaled, sums, rows);
    }
};

// Hidden values [0..P] as T: double's are read where they lie, float's
// converted once into `buffer`.
template <class T>
[[gnu::always_inline]] inline const T* Hidden_as(const double* hidden, int P, T* buffer) {
    if constexpr (std::is_same_v<T, double>) {
        return hidden;
    } else {
        int j = 0;
        for (; j + L<T> <= P + 1; j += L<T>) Store(buffer + j, Load_stored<T>(hidden + j));
        for (; j <= P; ++j) buffer[j] = static_cast<T>(hidden[j]);
        return buffer;
    }
}

// portable::Output_layer and portable::Update_W2 for the images of a run. W2
// stays in vectors of T from the first image to the last, and each row's
// update goes straight on into the next image's sums: a row is read and
// written once per image. The steps are kept of the last image alone.
template <class T>
void Train_steps(const Training_run<T>& run) {
    constexpr int R = Ten<T>::R;
    const int P = run.P;
    Run_weights<T> w, steps;
    w.Load(run.w2, P);
    alignas(64) T h_rows[2][P_limit + 1];
    const V<T> one = Splat<T>(1), rate = Splat<T>(run.rate);
    const double* hidden = run.hidden;
    const Ten<T> none = {};
    Ten<T> sums = {};
    const T* h_next = Hidden_as<T>(hidden, P, h_rows[0]);
    Run_pass<T, false, true, false>::Run(P, nullptr, h_next, w, nullptr, none, sums);
    for (int n = 0;; ++n) {
        const T* h = h_next;
        const bool last = n + 1 == run.count;
        const Ten<T> target = Ten<T>::Load(run.targets + 10 * n, static_cast<T>(0.5));
        // The outputs and error terms go to memory as they come, for the
        // caller: kept in registers, they would be spilled and read back
        // on the chain from the sums to the next image's.
        T output[R * L<T>], error[R * L<T>];
        Ten<T> scaled;
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            const V<T> o = one / (one + Exp_lanes<T>(-sums.v[r]));
            const V<T> e = ((target.v[r] - o) * o) * (one - o);
            Store(output + r * L<T>, o);
            Store(error + r * L<T>, e);
            scaled.v[r] = rate * e;
        }
        // The next image's hidden values while the sigmoid is being formed (the
        // processor takes them in after its operations), and those of the image
        // after it on their way from memory: the cache is far larger than the
        // processor's.
        if (!last) h_next = Hidden_as<T>(hidden + P + 1, P, h_rows[(n + 1) % 2]);
        if (n + 2 < run.count)
            for (int j = 0; j <= P; j += 64 / sizeof(double)) __builtin_prefetch(hidden + 2 * (P + 1) + j);
        if (run.every_output || last)
            for (int k = 0; k <= N_max; ++k) run.outputs[(run.every_output ? 10 * n : 0) + k] = output[k];
        if (last) {
            Ten<T> no_sums;
            Run_pass<T, true, false, true>::Run(P, h, nullptr, w, &steps, scaled, no_sums);
            w.Store(run.w2_after, P);
            steps.Store(run.w2_step, P);
            for (int k = 0; k <= N_max; ++k) run.errors[k] = error[k];
            return;
        }
        hidden += P + 1;
        sums = Ten<T>{};
        Run_pass<T, true, true, false>::Run(P, h, h_next, w, nullptr, scaled, sums);
    }
}

// The seeds of rows 0..784, Seed_vectors vectors at a time, their chains
// interleaved (QUORBEL_SCHEDULED): a seed is a chain of some 140 cycles, and
// taken one after the other too few of them fit the processor's queues to
// keep its units busy. Five in AVX-512's 32 registers, where four left them
// waiting and six spill (measured); four in the 16 of the narrower sets,
// which spill already.
// In double, the angles of the rows are formed once, by Seed_angle_lanes: a
// vector division of doubles is the slowest of a seed's operations, and one
// of its two is the same in every filling. Float's divisions are cheap, and
// its seeds took longer from the angles in memory (measured).
inline constexpr int Seed_vectors = QUORBEL_VECTOR_BYTES == 64 ? 5 : 4;
template <class T>
struct Seed_angles {
    static_assert(Vector_column_rows % L<T> == 0, "the angles fill whole vectors");
    alignas(64) T angle[Vector_column_rows];
    Seed_angles() {
        for (int i0 = 0; i0 < Vector_column_rows; i0 += L<T>) Store(angle + i0, Seed_angle_lanes<T>(Rows_from<T>(i0)));
    }
};
// Finite: the caller has made sure that every angle ((i / 784) pi) / B is
// finite and small (W1_faults_ruled_out), and Sin_lanes leaves out its checks.
template <class T, bool Finite>
QUORBEL_SCHEDULED void W1_seeds(T* column, T A, T B) {
    constexpr int Rows = Seed_vectors * L<T>;
    static_assert((Y_max / Rows + 1) * Rows <= Vector_column_rows, "the column holds the last seeds");
    const T* angles = nullptr;
    if constexpr (sizeof(T) == sizeof(double)) {
        static const Seed_angles<T> table;
        angles = table.angle;
    }
    for (int i0 = 0; i0 <= Y_max; i0 += Rows) {
        V<T> seeds[Seed_vectors];
#pragma GCC unroll 8
        for (int k = 0; k < Seed_vectors; ++k) {
            if constexpr (sizeof(T) == sizeof(double))
                seeds[k] = Seed_from_angle<T, Finite>(Load(angles + i0 + k * L<T>), A, B);
            else seeds[k] = Seed_lanes<T, Finite>(Rows_from<T>(i0 + k * L<T>), A, B);
        }
#pragma GCC unroll 8
        for (int k = 0; k < Seed_vectors; ++k) Store(column + i0 + k * L<T>, seeds[k]);
    }
}

template <class T>
void W1_column(T* column, bool seeds, T r, T A, T B) {
    if (seeds) return W1_seeds<T>(column, A, B);
    const V<T> rv = Splat<T>(r);
    for (int i0 = 0; i0 <= Y_max; i0 += L<T>) Store(column + i0, Step_lanes<T>(Load(column + i0), rv));
}

// W1_rows: rows as lanes for the chains, stored as rows. D columns of a
// vector of rows are transposed in registers into D-double pieces of rows.
inline constexpr int W1_piece = L<double>;
using Piece = Lanes_of<double>::V;

// Doubles H * D .. H * D + D - 1 of a vector of T widened (exact). GCC 12
// splits the widening of half an AVX-512 vector of floats written as a
// shuffle, and widens a whole one through the stack (two stores and loads of
// a register per half: as many as W1's own stores), so there the half is
// taken and widened by the instructions themselves; narrower units widen the
// half they need.
template <int H, class T, std::size_t... l>
[[gnu::always_inline]] inline Piece Piece_of(V<T> v, std::index_sequence<l...>) {
    if constexpr (sizeof(T) == sizeof(double)) {
        return v;
#if defined(__AVX512F__) && QUORBEL_VECTOR_BYTES == 64
    } else if constexpr (QUORBEL_VECTOR_BYTES == 64) {
        // (masked with every lane on: the unmasked forms' undefined passthrough warns in GCC 12)
        const __m256 half = __builtin_shufflevector(v, v, (H * W1_piece + l)...);
        return (Piece)_mm512_maskz_cvtps_pd(0xff, half);
#endif
    } else {
        return __builtin_convertvector(__builtin_shufflevector(v, v, (H * W1_piece + l)...), Piece);
    }
}

// The first n doubles of a piece (n < its width), in stores of fixed sizes.
template <class Part>
[[gnu::always_inline]] inline void Store_first(double* to, const Part& part, int n) {
    int at = 0;
#pragma GCC unroll 4
    for (int size = static_cast<int>(sizeof(Part) / sizeof(double)) / 2; size >= 1; size /= 2)
        if (n & size) {
            std::memcpy(to + at, reinterpret_cast<const double*>(&part) + at, size * sizeof(double));
            at += size;
        }
}

// Half a piece: four doubles of AVX-512's eight.
typedef double Half_piece __attribute__((vector_size(sizeof(Piece) / 2)));

template <int Q, class P>
[[gnu::always_inline]] inline Half_piece Half_of(P p) {
    return __builtin_shufflevector(p, p, 4 * Q, 4 * Q + 1, 4 * Q + 2, 4 * Q + 3);
}

// AVX-512's eight columns m of eight rows as half rows: h[4 q + 2 o + u] holds
// columns 4 q .. 4 q + 3 of rows 2 o + 4 u (its low half) and 2 o + 4 u + 2
// (its high half). Two rounds of two-source shuffles, one in-lane and one
// across the register: the third round of a whole transposition, eight more
// shuffles, would only join halves that two stores of half a register put in
// place as well.
template <class P>  // Piece, of eight doubles
[[gnu::always_inline]] inline void Half_rows(const P (&m)[8], P (&h)[8]) {
    P t[8];  // t[2 c + o]: columns 2 c and 2 c + 1 of rows o, o + 2, o + 4 and o + 6
#pragma GCC unroll 4
    for (int c = 0; c < 8; c += 2) {
        t[c] = __builtin_shufflevector(m[c], m[c + 1], 0, 8, 2, 10, 4, 12, 6, 14);
        t[c + 1] = __builtin_shufflevector(m[c], m[c + 1], 1, 9, 3, 11, 5, 13, 7, 15);
    }
#pragma GCC unroll 2
    for (int q = 0; q < 2; ++q)
#pragma GCC unroll 2
        for (int o = 0; o < 2; ++o) {
            const P a = t[4 * q + o], b = t[4 * q + o + 2];
            h[4 * q + 2 * o] = __builtin_shufflevector(a, b, 0, 1, 8, 9, 2, 3, 10, 11);
            h[4 * q + 2 * o + 1] = __builtin_shufflevector(a, b, 4, 5, 12, 13, 6, 7, 14, 15);
        }
}

// Row l of the block from the half rows of Half_rows, its first n doubles (all
// eight when Whole).
template <bool Whole, class P>
[[gnu::always_inline]] inline void Store_half_rows(double* to, const P (&h)[8], int l, int n) {
    const int v = 2 * (l & 1) + (l >> 2);
    const bool high = (l >> 1) & 1;
    const Half_piece first = high ? Half_of<1, P>(h[v]) : Half_of<0, P>(h[v]);
    const Half_piece second = high ? Half_of<1, P>(h[4 + v]) : Half_of<0, P>(h[4 + v]);
    if (Whole || n >= 4) std::memcpy(to, &first, sizeof first);
    if (Whole) std::memcpy(to + 4, &second, sizeof second);
    else if (n >= 4) Store_first(to + 4, second, n - 4);
    else Store_first(to, first, n);
}

// Rows H * D .. H * D + D - 1 of a block's columns, transposed into pieces of
// rows and stored, the first n doubles of each (all D when Whole), those up to
// `rows` (all when All). A single column goes lane by lane.
template <int H, class T, bool Whole, bool All>
[[gnu::always_inline]] inline void Store_rows(const V<T> (&columns)[W1_piece], int n, double* row, int rows) {
    constexpr int D = W1_piece;
    Piece m[D];
#pragma GCC unroll 8
    for (int t = 0; t < D; ++t) m[t] = Piece_of<H, T>(columns[t], std::make_index_sequence<D>{});
    const auto row_l = [&](int l) { return row + static_cast<std::ptrdiff_t>(H * D + l) * P_limit; };
    if (!Whole && n == 1) {
#pragma GCC unroll 8
        for (int l = 0; l < D; ++l) {
            if (!All && H * D + l >= rows) break;
            *row_l(l) = m[0][l];
        }
        return;
    }
#if QUORBEL_VECTOR_BYTES == 64
    Piece h[8];
    Half_rows<Piece>(m, h);
#pragma GCC unroll 8
    for (int l = 0; l < D; ++l) {
        if (!All && H * D + l >= rows) break;
        Store_half_rows<Whole, Piece>(row_l(l), h, l, n);
    }
#else
    Transpose<double>(m);  // Piece is a vector of doubles, W1_piece of them
#pragma GCC unroll 8
    for (int l = 0; l < D; ++l) {
        if (!All && H * D + l >= rows) break;
        if (Whole) std::memcpy(row_l(l), &m[l], sizeof m[l]);
        else Store_first(row_l(l), m[l], n);
    }
#endif
}

// One chain of L rows (w, row 0 at `row`, `rows` of its lanes real, all when
// All) through the next `n` columns (D of them when Whole), stored from
// `row`'s column on as pieces of rows. The first column is w itself when
// From_seed, otherwise one step on; no step goes beyond the last column.
template <class T, bool From_seed, bool Whole, bool All>
[[gnu::always_inline]] inline void W1_block(V<T>& w, V<T> rv, int n, double* row, int rows) {
    constexpr int D = W1_piece;
    V<T> columns[D];
#pragma GCC unroll 8
    for (int t = 0; t < D; ++t) {
        if (!(From_seed && t == 0) && (Whole || t < n)) w = Step_lanes<T>(w, rv);
        columns[t] = w;
    }
    Store_rows<0, T, Whole, All>(columns, n, row, rows);
    if constexpr (L<T> == 2 * D) Store_rows<1, T, Whole, All>(columns, n, row, rows);
}

// The K chains of a group of rows (row 0 at `group`, `rows` of them real, all
// K L when All) through one block of columns from column j on. Chains wholly
// beyond row 784 are left out.
template <class T, int K, bool From_seed, bool Whole, bool All>
[[gnu::always_inline]] inline void W1_group_block(V<T> (&w)[K], V<T> rv, int j, int n, double* group, int rows) {
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) {
        if (!All && k * L<T> >= rows) break;
        W1_block<T, From_seed, Whole, All>(w[k], rv, n, group + static_cast<std::ptrdiff_t>(k * L<T>) * P_limit + j,
                                           rows - k * L<T>);
    }
}

#if QUORBEL_VECTOR_BYTES == 64
// AVX-512's eight rows H * 8 .. H * 8 + 7 of four columns of a chain (one of
// its vectors in double, half of one in float) as half rows: after one round
// of in-lane and one of two-source shuffles, h[q] holds columns 0..3 of row q
// (its low half) and of row q + 4 (its high half).
template <int H, class T>
[[gnu::always_inline]] inline void Store_quarter(const V<T> (&columns)[4], double* row) {
    Piece m[4];
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) m[t] = Piece_of<H, T>(columns[t], std::make_index_sequence<W1_piece>{});
    const Piece even01 = __builtin_shufflevector(m[0], m[1], 0, 8, 2, 10, 4, 12, 6, 14);
    const Piece odd01 = __builtin_shufflevector(m[0], m[1], 1, 9, 3, 11, 5, 13, 7, 15);
    const Piece even23 = __builtin_shufflevector(m[2], m[3], 0, 8, 2, 10, 4, 12, 6, 14);
    const Piece odd23 = __builtin_shufflevector(m[2], m[3], 1, 9, 3, 11, 5, 13, 7, 15);
    const Piece h[4] = {__builtin_shufflevector(even01, even23, 0, 1, 8, 9, 4, 5, 12, 13),
                        __builtin_shufflevector(odd01, odd23, 0, 1, 8, 9, 4, 5, 12, 13),
                        __builtin_shufflevector(even01, even23, 2, 3, 10, 11, 6, 7, 14, 15),
                        __builtin_shufflevector(odd01, odd23, 2, 3, 10, 11, 6, 7, 14, 15)};
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        const Half_piece low = Half_of<0, Piece>(h[q]), high = Half_of<1, Piece>(h[q]);
        std::memcpy(row + static_cast<std::ptrdiff_t>(H * 8 + q) * P_limit, &low, sizeof low);
        std::memcpy(row + static_cast<std::ptrdiff_t>(H * 8 + q + 4) * P_limit, &high, sizeof high);
    }
}

// The K chains of a whole group through its whole blocks of D = 8 columns
// from column j on up to column `end`, four columns at a time; returns the
// column after them. The first column is the chains themselves when
// From_seed (the first block alone), otherwise one step on.
// Every chain takes each column's step before any takes the next, so that K
// steps are in flight where W1_group_block's chains each wait on their own;
// and each four columns are turned and stored as soon as they are formed, so
// that the tiles of the K chains fit the registers. A function of its own: in
// W1_group's, with the shuffles of the other blocks, the chains spill.
template <class T, int K, bool From_seed>
[[gnu::noinline]] QUORBEL_SCHEDULED int W1_group_quarters(V<T> (&chains)[K], V<T> rv, int j, int end, double* group) {
    V<T> w[K];
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) w[k] = chains[k];
    for (; j + W1_piece <= end; j += W1_piece) {
#pragma GCC unroll 2
        for (int half = 0; half < 2; ++half) {
            V<T> columns[K][4];
#pragma GCC unroll 4
            for (int t = 0; t < 4; ++t)
#pragma GCC unroll 8
                for (int k = 0; k < K; ++k) {
                    if (!(From_seed && half == 0 && t == 0)) w[k] = Step_lanes<T>(w[k], rv);
                    columns[k][t] = w[k];
                }
#pragma GCC unroll 8
            for (int k = 0; k < K; ++k) {
                double* rows = group + static_cast<std::ptrdiff_t>(k * L<T>) * P_limit + j + 4 * half;
                Store_quarter<0, T>(columns[k], rows);
                if constexpr (L<T> == 2 * W1_piece) Store_quarter<1, T>(columns[k], rows);
            }
        }
    }
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) chains[k] = w[k];
    return j;
}
#endif

// The rows of one group, from their seeds through column P. Scheduled as the
// seeds are: the steps of the K chains interleave with one another and with
// the transpositions, where as written each chain's steps wait on each other.
template <class T, int K, bool All>
QUORBEL_SCHEDULED void W1_group(const T* group_seeds, T r, int P, double* group, int rows) {
    constexpr int D = W1_piece;
    const V<T> rv = Splat<T>(r);
    V<T> w[K];
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) w[k] = Load(group_seeds + k * L<T>);
    int j = 0;
#if QUORBEL_VECTOR_BYTES == 64
    if constexpr (All)
        if (P >= D) {
            W1_group_quarters<T, K, true>(w, rv, 0, D, group);
            j = W1_group_quarters<T, K, false>(w, rv, D, P, group);
        }
#endif
    if (j == 0) {
        if (P >= D) W1_group_block<T, K, true, true, All>(w, rv, 0, D, group, rows);
        else W1_group_block<T, K, true, false, All>(w, rv, 0, P, group, rows);
        j = D;
    }
    for (; j + D <= P; j += D) W1_group_block<T, K, false, true, All>(w, rv, j, D, group, rows);
    if (j < P) W1_group_block<T, K, false, false, All>(w, rv, j, P - j, group, rows);
}

template <class T>
void W1_rows(const T* seeds, T r, T A, T B, int P, double* w1) {
    constexpr int Lanes = L<T>;
    // Without a column of seeds, the rows' own, from a sine without its checks
    // in double (a tenth faster there); float's seeds took no less without
    // them (measured).
    alignas(64) T formed[Vector_column_rows];
    if (!seeds) {
        W1_seeds<T, sizeof(T) == sizeof(double)>(formed, A, B);
        seeds = formed;
    }
    // Chains in flight: a step waits 8 cycles for the one before (two products
    // and a difference), and the transpositions and stores of the others fill
    // the gaps. With AVX-512, 48 rows (six vectors of doubles, three of
    // floats), whose quarter blocks (W1_group_quarters) fit its 32 registers:
    // 64 rows of doubles or 64 of floats spill there, 32 wait on their steps
    // (measured). 32 rows in the 16 registers of the narrower sets: more
    // spill. Every group but the last has all its rows, unchecked.
    constexpr int Rows = QUORBEL_VECTOR_BYTES == 64 ? 48 : 32;
    constexpr int K = Rows / Lanes < 8 ? Rows / Lanes : 8;
    int i0 = 0;
    for (; i0 + K * Lanes <= Y_max + 1; i0 += K * Lanes)
        W1_group<T, K, true>(seeds + i0, r, P, w1 + static_cast<std::ptrdiff_t>(i0) * P_limit, K * Lanes);
    if (i0 <= Y_max) {
        // The last group's lanes beyond row 784 repeat row 784's chain.
        alignas(64) T last[K * Lanes];
        for (int g = 0; g < K * Lanes; ++g) last[g] = seeds[i0 + g <= Y_max ? i0 + g : Y_max];
        W1_group<T, K, false>(last, r, P, w1 + static_cast<std::ptrdiff_t>(i0) * P_limit, Y_max + 1 - i0);
    }
}

template <class T, V<T> (*F)(V<T>)>
void Lane_by_lane(const T* x, int n, T* out) {
    for (int i = 0; i < n; i += L<T>) {
        T in[L<T>] = {}, result[L<T>];
        for (int l = 0; l < L<T> && i + l < n; ++l) in[l] = x[i + l];
        Store(result, F(Load(in)));
        for (int l = 0; l < L<T> && i + l < n; ++l) out[i + l] = result[l];
    }
}

template <class T>
V<T> Sin_of(V<T> x) {
    return Sin_lanes<T>(x);
}
template <class T>
V<T> Exp_of(V<T> x) {
    return Exp_lanes<T>(x);
}

template <class T>
const Vector_kernels<T>* Table(const char* isa) {
    static const Vector_kernels<T> table{isa,           L<T>,           &Input<T>,       &Stored_sums<T>,
                                         &Stored_pack<T>, &Stored_bytes, &Stored_inputs<T>, &Stored_sums_images<T>, &Fh_images<T>,
                                         &Column_sums<T>, &Value_sums<T>, &Row_sums<T>, &Outputs<T>,     &Update_W2<T>,
                                         &Train_steps<T>,
                                         &W1_column<T>,   &Lane_by_lane<T, Sin_of<T>>, &Lane_by_lane<T, Exp_of<T>>,
                                         &W1_rows<T>,     &Stored_test_pack<T>, &Stored_test_image<T>};
    return &table;
}

}  // namespace QUORBEL_VECTOR_SPACE
