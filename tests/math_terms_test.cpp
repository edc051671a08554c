// The terms of the own sine and exponential, which net/network_math.inc writes
// once for the scalar code, the export and the vector lanes alike: a changed
// term changes all three the same way, so the lanes against the scalar code
// cannot see it. Here each term is read back from the very macros (evaluated on
// a type that records the constants they are given, with their signs) and held
// to what it is worked out to be apart from them: the Taylor coefficients
// +-1/n! rounded to the type, pi / 2 and ln 2 to 64 bits and more, pi.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#define QUORBEL_TERMS_ONLY
#include "net/network_math.inc"
#undef QUORBEL_TERMS_ONLY

namespace {

// A value of a polynomial's evaluation as the list of the constants it was
// formed from, in order: (T)c records c, -x negates x's constants, a - b
// appends b's negated. The argument r and r2 record nothing.
struct Terms {
    std::vector<long double> constants;
    Terms() = default;
    explicit Terms(double c) : constants{c} {}
};
Terms Joined(const Terms& a, const Terms& b, long double sign) {
    Terms t = a;
    for (long double c : b.constants) t.constants.push_back(sign * c);
    return t;
}
Terms operator+(const Terms& a, const Terms& b) { return Joined(a, b, 1); }
Terms operator-(const Terms& a, const Terms& b) { return Joined(a, b, -1); }
Terms operator*(const Terms& a, const Terms& b) { return Joined(a, b, 1); }
Terms operator-(const Terms& a) { return Joined(Terms{}, a, -1); }

long double Factorial(int n) {
    long double f = 1;
    for (int m = 2; m <= n; ++m) f *= m;
    return f;
}

// +-1/n! for n = from, from - step, ... down to `to`, the sign that of the
// series' term x^n (sine and cosine alternate, the exponential does not), each
// rounded to Real: the order Horner's rule takes them in.
template <class Real>
std::vector<long double> Taylor(int from, int to, int step, bool alternating) {
    std::vector<long double> c;
    for (int n = from; n >= to; n -= step) {
        const long double sign = alternating && (n / 2) % 2 ? -1 : 1;
        c.push_back(static_cast<Real>(sign / Factorial(n)));
    }
    return c;
}

// Each recorded constant rounded to Real, as the (T) of the macros rounds it.
template <class Real>
std::vector<long double> Rounded(const Terms& t) {
    std::vector<long double> c;
    for (long double v : t.constants) c.push_back(static_cast<Real>(v));
    return c;
}

struct Polynomials {
    Terms sin_r, cos_r, exp_r;
};

// The terms of double's polynomials, or of float's.
Polynomials Polynomials_of(bool in_float) {
    const Terms r, r2;
    Terms p, sin_r, cos_r, exp_r;
    if (in_float) {
        QUORBEL_SIN_COS_FLOAT(Terms, r, r2, p, sin_r, cos_r);
        QUORBEL_EXP_FLOAT(Terms, r, exp_r);
    } else {
        QUORBEL_SIN_COS_DOUBLE(Terms, r, r2, p, sin_r, cos_r);
        QUORBEL_EXP_DOUBLE(Terms, r, exp_r);
    }
    return {sin_r, cos_r, exp_r};
}

// sin r = r + r (r2 p): p from r^19 (float r^9) down to r^3; cos r = 1 + r2 q:
// 1, then q from r^18 (float r^10) down to r^2; e^r = 1 + r p: 1, then p from
// r^13 (float r^7) down to r^1.
TEST(MathTerms, PolynomialsAreTheTaylorCoefficientsRoundedToTheirType) {
    const Polynomials d = Polynomials_of(false);
    EXPECT_EQ(Rounded<double>(d.sin_r), Taylor<double>(19, 3, 2, true));
    std::vector<long double> cos_terms{1};
    for (long double c : Taylor<double>(18, 2, 2, true)) cos_terms.push_back(c);
    EXPECT_EQ(Rounded<double>(d.cos_r), cos_terms);
    std::vector<long double> exp_terms{1};
    for (long double c : Taylor<double>(13, 1, 1, false)) exp_terms.push_back(c);
    EXPECT_EQ(Rounded<double>(d.exp_r), exp_terms);

    const Polynomials f = Polynomials_of(true);
    EXPECT_EQ(Rounded<float>(f.sin_r), Taylor<float>(9, 3, 2, true));
    cos_terms = {1};
    for (long double c : Taylor<float>(10, 2, 2, true)) cos_terms.push_back(c);
    EXPECT_EQ(Rounded<float>(f.cos_r), cos_terms);
    exp_terms = {1};
    for (long double c : Taylor<float>(7, 1, 1, false)) exp_terms.push_back(c);
    EXPECT_EQ(Rounded<float>(f.exp_r), exp_terms);
    // The float terms are written as the floats they are: no second rounding.
    for (const Terms* t : {&f.sin_r, &f.cos_r, &f.exp_r})
        for (long double c : t->constants) EXPECT_EQ(static_cast<long double>(static_cast<float>(c)), c);
}

// pi / 2 and ln 2 to about 120 bits: a long double and the rest below it.
constexpr long double Half_pi = 0x1.921fb54442d1846p+0L, Half_pi_rest = 0x9.898cc51701b839ap-64L;
constexpr long double Ln2 = 0x1.62e42fefa39ef35p-1L, Ln2_rest = 0x7.93c7673007e5edp-65L;

struct Reduction_case {
    const char* name;
    std::vector<double> parts;
    long double value, rest;
    double inverse;
};

// Each part has at most 12 significant bits (k times it exact for |k| < 4096),
// each starts where the one before ends, and together they are the constant
// cut off below the last part's last bit; the inverse is 1 / constant in double.
TEST(MathTerms, ReductionPartsAddUpToTheirConstant) {
    const Reduction_case cases[] = {
        {"pi / 2", {QUORBEL_HALF_PI_PARTS(double)}, Half_pi, Half_pi_rest, QUORBEL_INVERSE_HALF_PI(double)},
        {"ln 2", {QUORBEL_LN2_PARTS(double)}, Ln2, Ln2_rest, QUORBEL_INVERSE_LN2(double)},
    };
    for (const Reduction_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.parts.size(), 5u);
        long double left = c.value;
        for (std::size_t n = 0; n < c.parts.size(); ++n) {
            int exponent = 0;
            const double fraction = std::frexp(c.parts[n], &exponent);
            EXPECT_EQ(std::ldexp(fraction, 12), std::trunc(std::ldexp(fraction, 12))) << "part " << n;
            EXPECT_LT(std::fabs(left), std::ldexp(1.0L, exponent)) << "part " << n;
            left -= c.parts[n];  // exact: the parts are the leading bits of what is left
        }
        int last_exponent = 0;
        std::frexp(c.parts.back(), &last_exponent);
        const long double below = left + c.rest;  // what the parts leave out
        EXPECT_GE(below, 0);
        EXPECT_LT(below, std::ldexp(1.0L, last_exponent - 12));
        EXPECT_EQ(c.inverse, static_cast<double>(1 / (c.value + c.rest)));
    }
    EXPECT_EQ(QUORBEL_REDUCE_LIMIT(double), 1.0e9);
}

TEST(MathTerms, PiAndExponentialLimitsOfEachType) {
    const long double pi = 2 * (Half_pi + Half_pi_rest);
    EXPECT_EQ(QUORBEL_DOUBLE_PI, static_cast<double>(pi));
    EXPECT_EQ(QUORBEL_FLOAT_PI, static_cast<float>(pi));
    // e^x normal over the whole clamped range of each type.
    EXPECT_LT(std::exp(static_cast<double>(QUORBEL_DOUBLE_EXP_LIMIT)), std::numeric_limits<double>::max());
    EXPECT_LT(std::exp(static_cast<float>(QUORBEL_FLOAT_EXP_LIMIT)), std::numeric_limits<float>::max());
    EXPECT_GT(std::exp(-static_cast<double>(QUORBEL_DOUBLE_EXP_LIMIT)), std::numeric_limits<double>::min());
    EXPECT_GT(std::exp(-static_cast<float>(QUORBEL_FLOAT_EXP_LIMIT)), std::numeric_limits<float>::min());
}

}  // namespace
