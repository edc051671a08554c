// The device arithmetic's own sine and exponential against the C library's
// extended sinl and expl, in units in the last place (ulp) of the type, over
// the whole range the network and the export use them in. The sine: in ulp of
// its value for |x| <= 2 (every seed's angle pi i / (784 B) while B >= pi / 2),
// and up to 6000 in ulp of 1: the reduction's 60 bits of pi / 2 leave a small
// absolute error, which near a zero of the sine other than 0 is many ulp of the
// small value itself. The
// exponential: in ulp of its value over its whole clamped range.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "net/portable_math.h"

namespace {

// |value - exact| in units of the last place of the exact value rounded to T.
template <class T>
long double Ulp_error(T value, long double exact) {
    const T rounded = static_cast<T>(exact);
    const T magnitude = std::fabs(rounded);
    const long double ulp =
        static_cast<long double>(std::nextafter(magnitude, std::numeric_limits<T>::infinity())) - magnitude;
    return std::fabs(static_cast<long double>(value) - exact) / ulp;
}

struct Range_errors {
    long double sine = 0;       // |x| <= 2, ulp of the value
    long double sine_wide = 0;  // |x| <= 6000, ulp of 1
    long double exponential = 0;
};

// Every argument of a dense net over [-limit, limit] and a random sample.
template <class T>
Range_errors Largest_errors(T sine_limit, T exp_limit) {
    using M = Portable_math<T>;
    Range_errors worst;
    std::mt19937_64 random(25);
    const auto sine_at = [&](T x) {
        const T value = M::Sin(x);
        const long double exact = sinl(static_cast<long double>(x));
        if (std::fabs(x) <= 2) worst.sine = std::max(worst.sine, Ulp_error(value, exact));
        worst.sine_wide = std::max(worst.sine_wide, std::fabs(value - exact) / std::numeric_limits<T>::epsilon());
    };
    const auto exp_at = [&](T x) {
        worst.exponential = std::max(worst.exponential, Ulp_error(M::Exp(x), expl(static_cast<long double>(x))));
    };
    std::uniform_real_distribution<T> sine_argument(-sine_limit, sine_limit), exp_argument(-exp_limit, exp_limit);
    std::uniform_real_distribution<T> small(-2, 2);
    for (int k = 0; k < 2000000; ++k) {
        sine_at(sine_argument(random));
        sine_at(small(random));
        exp_at(exp_argument(random));
        exp_at(small(random));
    }
    // The seeds' own arguments: (i / 784) pi / B for the usual B and a few others.
    for (double B : {5.9, 3.5, 1.6, 0.5, 0.01})
        for (int i = 0; i <= 784; ++i) sine_at(static_cast<T>(static_cast<T>(i) / 784 * static_cast<T>(M_PI) / static_cast<T>(B)));
    return worst;
}

// The bounds are the largest errors measured (float: sine 1.29, 0.72 of 1,
// exponential 1.36; double: 1.42, 0.71, 1.76), rounded up: a change of a
// polynomial or of the reduction that makes them worse shows here.
TEST(PortableMath, FloatSineAndExponentialKeepFloatAccuracy) {
    const Range_errors e = Largest_errors<float>(6000, 80);
    std::printf("float: sin %.3Lf ulp (|x| <= 2), %.3Lf ulp of 1 (|x| <= 6000); exp %.3Lf ulp\n", e.sine,
                e.sine_wide, e.exponential);
    EXPECT_LE(e.sine, 1.5L);
    EXPECT_LE(e.sine_wide, 1.0L);
    EXPECT_LE(e.exponential, 1.5L);
}

TEST(PortableMath, DoubleSineAndExponentialKeepDoubleAccuracy) {
    const Range_errors e = Largest_errors<double>(6000, 700);
    std::printf("double: sin %.3Lf ulp (|x| <= 2), %.3Lf ulp of 1 (|x| <= 6000); exp %.3Lf ulp\n", e.sine,
                e.sine_wide, e.exponential);
    EXPECT_LE(e.sine, 1.5L);
    EXPECT_LE(e.sine_wide, 1.0L);
    EXPECT_LE(e.exponential, 2.0L);
}

// A NaN comes back as NaN, at once: the reduction has no k for it, and the
// exponential's scaling loop would never end.
TEST(PortableMath, NotANumberComesBackAtOnce) {
    EXPECT_TRUE(std::isnan(Portable_math<float>::Exp(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(Portable_math<double>::Exp(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(Portable_math<float>::Sin(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(Portable_math<double>::Sin(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
