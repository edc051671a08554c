// The export's own arithmetic against an independent computation: its sine and
// exponential against the C library's extended ones over the arguments they
// claim, its seed and logistic step against the program's formula evaluated in
// the same types, and the W1 table an export carries against that formula.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/export/c_export.h"
#include "net/w1_filling.h"
#include "net/w1_formula.h"

// The text every exported .c file carries, once in each arithmetic it is built in.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define QUORBEL_CONST const
#define QUORBEL_READ_REAL(address) (*(address))
#define QUORBEL_OWN_MATH
#define QUORBEL_SIN(x) quorbel_sin(x)
#define QUORBEL_EXP(x) quorbel_exp(x)
namespace own_double {
using quorbel_store = double;
using quorbel_calc = double;
#define QUORBEL_EXP_LIMIT 700
#define QUORBEL_PI 0x1.921fb54442d18p+1
#include "net/network_math.inc"
#undef QUORBEL_PI
#undef QUORBEL_EXP_LIMIT
}  // namespace own_double
namespace own_float {
using quorbel_store = float;
using quorbel_calc = float;
#define QUORBEL_EXP_LIMIT 80
#define QUORBEL_PI 0x1.921fb6p+1f
#define QUORBEL_FLOAT_POLYNOMIALS
#include "net/network_math.inc"
#undef QUORBEL_FLOAT_POLYNOMIALS
#undef QUORBEL_PI
#undef QUORBEL_EXP_LIMIT
}  // namespace own_float
#undef QUORBEL_OWN_MATH
#undef QUORBEL_SIN
#undef QUORBEL_EXP
// The long-double export: doubles stored, x87 formulas, the library's sinl.
namespace own_long_double {
using quorbel_store = double;
using quorbel_calc = long double;
#define QUORBEL_PI Pi_extended
#define QUORBEL_SIN(x) sinl(x)
#define QUORBEL_EXP(x) expl(x)
#include "net/network_math.inc"
#undef QUORBEL_PI
#undef QUORBEL_SIN
#undef QUORBEL_EXP
}  // namespace own_long_double
#undef QUORBEL_CONST
#undef QUORBEL_READ_REAL
#pragma GCC diagnostic pop

namespace {

// The spacing of Real at the magnitude of `exact` rounded to Real.
template <class Real>
long double Ulp(long double exact) {
    const Real rounded = std::fabs(static_cast<Real>(exact));
    if (rounded == 0) return std::numeric_limits<Real>::denorm_min();
    return static_cast<long double>(std::nextafter(rounded, std::numeric_limits<Real>::infinity())) - rounded;
}

// The header promises a few units in the last place. The sine reduces its
// argument by pi / 2 known to about 66 bits, so close to a zero of a large
// argument the absolute error |x| 2^-69 of the reduction takes over: it is
// allowed on top. Issue 25 gives float its own lower-degree functions: their
// rows take the bounds that header then states.
struct Own_function {
    const char* name;
    std::function<long double(long double)> own;  // the export's, on the argument rounded to its type
    long double (*exact)(long double);
    long double from, to;  // the arguments it claims
    double ulps;
    long double reduction_error_per_unit_argument;
    bool is_float;
};

long double Double_sin(long double x) { return own_double::quorbel_sin(static_cast<double>(x)); }
long double Double_exp(long double x) { return own_double::quorbel_exp(static_cast<double>(x)); }
long double Float_sin(long double x) { return own_float::quorbel_sin(static_cast<float>(x)); }
long double Float_exp(long double x) { return own_float::quorbel_exp(static_cast<float>(x)); }

TEST(ExportMath, OwnSineAndExponentialAreWithinTheirErrorOverTheirWholeRange) {
    const Own_function functions[] = {
        {"double sine", Double_sin, sinl, -6000, 6000, 2, 0x1p-69L, false},
        {"double exponential", Double_exp, expl, -700, 700, 2, 0, false},
        {"float sine", Float_sin, sinl, -6000, 6000, 3, 0, true},
        {"float exponential", Float_exp, expl, -80, 80, 2, 0, true},
    };
    for (const Own_function& f : functions) {
        SCOPED_TRACE(f.name);
        // Random arguments over the range and near zero, then the points next to
        // every multiple of pi / 2 (of ln 2 for the exponential), where the
        // reduction changes its k and the sine has its zeros.
        std::vector<long double> arguments;
        std::mt19937_64 random(30);
        std::uniform_real_distribution<double> anywhere(static_cast<double>(f.from), static_cast<double>(f.to)),
            near_zero(-2, 2);
        for (int n = 0; n < 100000; ++n) arguments.push_back(n % 4 ? anywhere(random) : near_zero(random));
        const long double step = f.exact == sinl ? Pi_extended / 2 : 0.6931471805599453094172321214581766L;
        for (long double x = std::ceil(f.from / step) * step; x <= f.to; x += step)
            for (long double y : {std::nextafter(static_cast<double>(x), -1e9), static_cast<double>(x),
                                  std::nextafter(static_cast<double>(x), 1e9)})
                arguments.push_back(f.is_float ? static_cast<float>(y) : y);
        arguments.push_back(f.from);
        arguments.push_back(f.to);

        int beyond = 0;
        long double first_beyond = 0, worst_at = 0;
        double worst = 0;
        for (long double x : arguments) {
            x = f.is_float ? static_cast<float>(x) : static_cast<double>(x);
            const long double exact = f.exact(x);
            const long double ulp = f.is_float ? Ulp<float>(exact) : Ulp<double>(exact);
            const long double allowed = f.ulps * ulp + std::fabs(x) * f.reduction_error_per_unit_argument;
            const long double error = std::fabs(f.own(x) - exact);
            if (!(error <= allowed) && beyond++ == 0) first_beyond = x;
            // Away from the zeros, where units in the last place are what counts.
            const double in_ulps = static_cast<double>(error / ulp);
            if (std::fabs(exact) > 1e-3L && in_ulps > worst) worst = in_ulps, worst_at = x;
        }
        EXPECT_EQ(beyond, 0) << "of " << arguments.size() << " arguments; the first " << static_cast<double>(first_beyond);
        RecordProperty(std::string(f.name) + "_worst_ulps", std::to_string(worst));
        std::cout << f.name << ": at most " << worst << " ulps where |f(x)| > 0.001 (at "
                  << static_cast<double>(worst_at) << ")\n";
    }
}

// Beyond its limit the exponential stays in the normal range: 0 below, the
// limit's value above, never an infinity that the sigmoid would turn into 0.
TEST(ExportMath, TheExponentialBeyondItsLimit) {
    EXPECT_EQ(own_double::quorbel_exp(-700.5), 0.0);
    EXPECT_EQ(own_double::quorbel_exp(-1e300), 0.0);
    EXPECT_EQ(own_double::quorbel_exp(701), own_double::quorbel_exp(700));
    EXPECT_EQ(own_double::quorbel_exp(1e300), own_double::quorbel_exp(700));
    EXPECT_TRUE(std::isnormal(own_double::quorbel_exp(700)));
    EXPECT_GT(own_double::quorbel_exp(-700), 0.0);
    EXPECT_EQ(own_float::quorbel_exp(-80.5f), 0.0f);
    EXPECT_EQ(own_float::quorbel_exp(1e30f), own_float::quorbel_exp(80));
    EXPECT_TRUE(std::isnormal(own_float::quorbel_exp(80)));
}

// The program's formulas, written out again in Calc with the results stored in
// Store: A sin(((i / 784) pi) / B), and 1 - (r w) w.
template <class Store, class Calc>
Store Seed_formula(int i, Store A, Store B, Calc pi, Calc (*sine)(Calc)) {
    Calc angle = static_cast<Calc>(i) / 784;
    angle = angle * pi;
    angle = angle / B;
    return static_cast<Store>(A * sine(angle));
}
template <class Store, class Calc>
Store Step_formula(Store w, Store r) {
    Calc t = static_cast<Calc>(r) * w;
    t = t * w;
    return static_cast<Store>(1 - t);
}

template <class Real>
bool Same_bits(Real a, Real b) {
    if constexpr (sizeof(Real) == 4) return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    else return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Parameters of every kind a network has: the program's defaults, a B that
// makes the angles large, and r near the edge of the bounded range.
struct Parameters {
    double r, A, B;
};
constexpr Parameters Networks[] = {{1.885, 0.3, 5.9}, {1.2, -0.9, 0.0123}, {1.9999, 1.0, 1.0}, {0.5, 0.8, 3.0}};

TEST(ExportMath, SeedAndStepAreTheProgramsFormulaInTheSameArithmetic) {
    for (const Parameters& n : Networks) {
        SCOPED_TRACE(::testing::Message() << "r " << n.r << " A " << n.A << " B " << n.B);
        int differ_long = 0, differ_double = 0, differ_float = 0;
        double w_long = 0, w_double = 0;
        float w_float = 0;
        for (int i = 0; i <= Y_max; ++i) {
            // Long double: the very bits of the program's own W1_seed and Logistic_step.
            differ_long += !Same_bits(own_long_double::quorbel_seed(i, n.A, n.B), W1_seed(i, n.A, n.B));
            differ_double += !Same_bits(own_double::quorbel_seed(i, n.A, n.B),
                                        Seed_formula<double, double>(i, n.A, n.B, static_cast<double>(Pi_extended),
                                                                     own_double::quorbel_sin));
            const float Af = static_cast<float>(n.A), Bf = static_cast<float>(n.B);
            differ_float += !Same_bits(own_float::quorbel_seed(i, Af, Bf),
                                       Seed_formula<float, float>(i, Af, Bf, static_cast<float>(Pi_extended),
                                                                  own_float::quorbel_sin));
            // Down a column of 200 neurons, from this seed.
            double wl = W1_seed(i, n.A, n.B), wd = own_double::quorbel_seed(i, n.A, n.B);
            float wf = own_float::quorbel_seed(i, Af, Bf);
            for (int j = 2; j <= P_limit; ++j) {
                const double next_l = own_long_double::quorbel_step(wl, n.r);
                differ_long += !Same_bits(next_l, Logistic_step(wl, n.r));
                const double next_d = own_double::quorbel_step(wd, n.r);
                differ_double += !Same_bits(next_d, Step_formula<double, double>(wd, n.r));
                const float next_f = own_float::quorbel_step(wf, static_cast<float>(n.r));
                differ_float += !Same_bits(next_f, Step_formula<float, float>(wf, static_cast<float>(n.r)));
                wl = next_l, wd = next_d, wf = next_f;
            }
            w_long += wl, w_double += wd, w_float += wf;
        }
        EXPECT_EQ(differ_long, 0);
        EXPECT_EQ(differ_double, 0);
        EXPECT_EQ(differ_float, 0);
        EXPECT_TRUE(std::isfinite(w_long) && std::isfinite(w_double) && std::isfinite(w_float));
    }
}

// The network exported: P = 3 on the program's default parameters, the identity
// T-pattern, and fh and W2 values that tell their place.
struct Small_export {
    Network_file n;
    std::unique_ptr<Network_state> s = Make_network_state();
    Small_export() {
        n.P = 3;
        n.r = 1.885;
        n.A = 0.3;
        n.B = 0.0123;  // angles up to 255
        n.T_pattern_name = "T-pattern-3";
        for (int i = 1; i <= Y_max; ++i)
            n.T_pattern[static_cast<std::size_t>(i - 1)] = {(i - 1) / Image_side + 1, (i - 1) % Image_side + 1};
        for (int j = 1; j <= n.P; ++j) {
            n.Hidden_max.push_back(j);
            n.Hidden_min.push_back(-j);
            n.Hidden_mean.push_back(j / 100.0);
        }
        for (int j = 0; j <= n.P; ++j) {
            std::array<double, N_max + 1> row{};
            for (int k = 0; k <= N_max; ++k) row[static_cast<std::size_t>(k)] = j - k / 10.0;
            n.W2.push_back(row);
        }
        n.Epochs_run = 1;
        s->P = n.P;
        s->r = n.r;
        s->A = n.A;
        s->B = n.B;
        Fill_W1(*s);
    }
};

// The numbers of the C array `name` in the exported source, in order.
std::vector<long double> Table(const std::string& source, const std::string& name) {
    const std::size_t start = source.find(name + "[");
    if (start == std::string::npos) return {};
    const std::size_t open = source.find("= {", start), close = source.find("};", start);
    std::vector<long double> values;
    const char* p = source.c_str() + open + 3;
    const char* const end = source.c_str() + close;
    while (p < end) {
        if (*p == '-' || (*p >= '0' && *p <= '9')) {
            char* after = nullptr;
            values.push_back(std::strtold(p, &after));
            p = after;
            if (*p == 'f') ++p;
        } else {
            ++p;
        }
    }
    return values;
}

// Algorithm-3's table holds, row j - 1 for neuron j, the weights the formula
// gives in the export's type: a row out of place, a wrong pi or a step applied
// once too often would give other numbers.
TEST(ExportMath, TheExportedW1TableIsTheFormulaInItsType) {
    const Small_export small;
    const Network_file& n = small.n;
    for (Export_real real : {Export_real::Long_double, Export_real::Double, Export_real::Float}) {
        SCOPED_TRACE(static_cast<int>(real));
        const std::vector<long double> table = Table(Export_c(n, *small.s, real, 3, "test").Source, "quorbel_W1");
        ASSERT_EQ(table.size(), static_cast<std::size_t>(n.P) * (Y_max + 1));
        int differ = 0;
        for (int i = 0; i <= Y_max; ++i) {
            double wd = real == Export_real::Long_double
                            ? W1_seed(i, n.A, n.B)
                            : Seed_formula<double, double>(i, n.A, n.B, static_cast<double>(Pi_extended),
                                                           own_double::quorbel_sin);
            float wf = Seed_formula<float, float>(i, static_cast<float>(n.A), static_cast<float>(n.B),
                                                  static_cast<float>(Pi_extended), own_float::quorbel_sin);
            for (int j = 1; j <= n.P; ++j) {
                const long double in_table = table[static_cast<std::size_t>(j - 1) * (Y_max + 1) + i];
                if (real == Export_real::Float) differ += !Same_bits(static_cast<float>(in_table), wf);
                else differ += !Same_bits(static_cast<double>(in_table), wd);
                if (real == Export_real::Long_double) differ += !Same_bits(wd, small.s->W1[i][j]);
                wd = real == Export_real::Long_double ? Logistic_step(wd, n.r) : Step_formula<double, double>(wd, n.r);
                wf = Step_formula<float, float>(wf, static_cast<float>(n.r));
            }
        }
        EXPECT_EQ(differ, 0);
    }
}

// The T-pattern's name and the file's name come from the network file as they
// stand, and go into the header's comment: a "*/" in either must not end it, or
// the rest of the text would become code.
TEST(ExportText, NamesFromTheFileStayInTheComment) {
    Small_export small;
    small.n.T_pattern_name = "T-pattern */ int quorbel_injected; /*";
    const Exported_c c = Export_c(small.n, *small.s, Export_real::Float, 1, "\"net*/.json\"");
    const std::string comment = c.Header.substr(0, c.Header.find("*/") + 2);
    EXPECT_NE(comment.find("quorbel_injected"), std::string::npos) << "the name is shown, in the comment";
    EXPECT_NE(comment.find("net*\\x2F.json"), std::string::npos) << comment;
    EXPECT_EQ(c.Header.find("*/", comment.size()), std::string::npos) << "one comment: " << c.Header;
}

}  // namespace
