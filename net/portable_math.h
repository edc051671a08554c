#pragma once
// The double and float arithmetic of a device, from the one source that the
// exported C carries too (net/network_math.inc): the W1 seed and step, the sine,
// the exponential and the sigmoid, each exactly as the export computes them.
// Portable_math<double> and Portable_math<float> hold them.
#include "net/work_count.h"

namespace portable_detail {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define QUORBEL_OWN_MATH
#define QUORBEL_CONST const
#define QUORBEL_READ_REAL(address) (*(address))
#define QUORBEL_SIN(x) quorbel_sin(x)
#define QUORBEL_EXP(x) quorbel_exp(x)
namespace in_double {
using quorbel_store = double;
using quorbel_calc = double;
#define QUORBEL_EXP_LIMIT QUORBEL_DOUBLE_EXP_LIMIT
#define QUORBEL_PI QUORBEL_DOUBLE_PI
#include "net/network_math.inc"
#undef QUORBEL_PI
#undef QUORBEL_EXP_LIMIT
}  // namespace in_double
namespace in_float {
using quorbel_store = float;
using quorbel_calc = float;
#define QUORBEL_EXP_LIMIT QUORBEL_FLOAT_EXP_LIMIT
#define QUORBEL_PI QUORBEL_FLOAT_PI
#define QUORBEL_FLOAT_POLYNOMIALS
#include "net/network_math.inc"
#undef QUORBEL_FLOAT_POLYNOMIALS
#undef QUORBEL_PI
#undef QUORBEL_EXP_LIMIT
}  // namespace in_float
#undef QUORBEL_OWN_MATH
#undef QUORBEL_CONST
#undef QUORBEL_READ_REAL
#undef QUORBEL_SIN
#undef QUORBEL_EXP
#pragma GCC diagnostic pop
}  // namespace portable_detail

template <class T>
struct Portable_math;

// The export's macros for each type, as its .c file defines them: by the names
// network_math.inc gives their values.
#define QUORBEL_PORTABLE_MATH(T, space, exp_limit, pi, float_polynomials)                        \
    template <>                                                                                 \
    struct Portable_math<T> {                                                                   \
        static constexpr const char* Exp_limit = #exp_limit;                                    \
        static constexpr const char* Pi = #pi;                                                  \
        static constexpr bool Float_polynomials = float_polynomials;                            \
        static T Sin(T x) { return portable_detail::space::quorbel_sin(x); }                    \
        static T Exp(T x) {                                                                     \
            Count_work(&Work_counts::Exponentials);                                             \
            return portable_detail::space::quorbel_exp(x);                                      \
        }                                                                                       \
        static T Seed(int i, T A, T B) {                                                        \
            Count_work(&Work_counts::Sines);                                                    \
            return portable_detail::space::quorbel_seed(i, A, B);                               \
        }                                                                                       \
        static T Step(T w, T r) {                                                               \
            Count_work(&Work_counts::Logistic_steps);                                           \
            return portable_detail::space::quorbel_step(w, r);                                  \
        }                                                                                       \
        /* 1 / (1 + e^(-x)), as the export forms each output. */                               \
        static T Sigmoid(T x) { return static_cast<T>(1) / (static_cast<T>(1) + Exp(-x)); }     \
    };
QUORBEL_PORTABLE_MATH(double, in_double, QUORBEL_DOUBLE_EXP_LIMIT, QUORBEL_DOUBLE_PI, false)
QUORBEL_PORTABLE_MATH(float, in_float, QUORBEL_FLOAT_EXP_LIMIT, QUORBEL_FLOAT_PI, true)
#undef QUORBEL_PORTABLE_MATH
