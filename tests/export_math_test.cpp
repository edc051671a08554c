// The export's own arithmetic against an independent computation: its sine and
// exponential against the C library's extended ones over the arguments they
// claim, its seed and logistic step against the program's formula evaluated in
// the same types, the W1 table an export carries against that formula, and the
// exported C, compiled, against the program's own formulas.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/export/c_export.h"
#include "net/w1_filling.h"
#include "net/w1_formula.h"
#include "test_support.h"

// The double and float formulas as the program computes them and as every
// exported .c file carries them: one source, net/network_math.inc, with the
// definitions net/portable_math.h gives it. What they are held to here is worked
// out apart from it: the C library's sinl and expl, the limits written out, and
// the seed and step written again from the program's formula.
#include "net/portable_math.h"

// The long-double export's formulas, which net/portable_math.h does not hold:
// doubles stored, evaluated in long double with the library's sinl.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
namespace own_long_double {
using quorbel_store = double;
using quorbel_calc = long double;
#define QUORBEL_CONST const
#define QUORBEL_READ_REAL(address) (*(address))
#define QUORBEL_PI Pi_extended
#define QUORBEL_SIN(x) sinl(x)
#define QUORBEL_EXP(x) expl(x)
#include "net/network_math.inc"
#undef QUORBEL_PI
#undef QUORBEL_SIN
#undef QUORBEL_EXP
#undef QUORBEL_CONST
#undef QUORBEL_READ_REAL
}  // namespace own_long_double
#pragma GCC diagnostic pop

namespace {

using Own_double = Portable_math<double>;
using Own_float = Portable_math<float>;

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

long double Double_sin(long double x) { return Own_double::Sin(static_cast<double>(x)); }
long double Double_exp(long double x) { return Own_double::Exp(static_cast<double>(x)); }
long double Float_sin(long double x) { return Own_float::Sin(static_cast<float>(x)); }
long double Float_exp(long double x) { return Own_float::Exp(static_cast<float>(x)); }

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
    EXPECT_EQ(Own_double::Exp(-700.5), 0.0);
    EXPECT_EQ(Own_double::Exp(-1e300), 0.0);
    EXPECT_EQ(Own_double::Exp(701), Own_double::Exp(700));
    EXPECT_EQ(Own_double::Exp(1e300), Own_double::Exp(700));
    EXPECT_TRUE(std::isnormal(Own_double::Exp(700)));
    EXPECT_GT(Own_double::Exp(-700), 0.0);
    EXPECT_EQ(Own_float::Exp(-80.5f), 0.0f);
    EXPECT_EQ(Own_float::Exp(1e30f), Own_float::Exp(80));
    EXPECT_TRUE(std::isnormal(Own_float::Exp(80)));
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
            differ_double += !Same_bits(Own_double::Seed(i, n.A, n.B),
                                        Seed_formula<double, double>(i, n.A, n.B, static_cast<double>(Pi_extended),
                                                                     Own_double::Sin));
            const float Af = static_cast<float>(n.A), Bf = static_cast<float>(n.B);
            differ_float += !Same_bits(Own_float::Seed(i, Af, Bf),
                                       Seed_formula<float, float>(i, Af, Bf, static_cast<float>(Pi_extended),
                                                                  Own_float::Sin));
            // Down a column of 200 neurons, from this seed.
            double wl = W1_seed(i, n.A, n.B), wd = Own_double::Seed(i, n.A, n.B);
            float wf = Own_float::Seed(i, Af, Bf);
            for (int j = 2; j <= P_limit; ++j) {
                const double next_l = own_long_double::quorbel_step(wl, n.r);
                differ_long += !Same_bits(next_l, Logistic_step(wl, n.r));
                const double next_d = Own_double::Step(wd, n.r);
                differ_double += !Same_bits(next_d, Step_formula<double, double>(wd, n.r));
                const float next_f = Own_float::Step(wf, static_cast<float>(n.r));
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
                                                           Own_double::Sin);
            float wf = Seed_formula<float, float>(i, static_cast<float>(n.A), static_cast<float>(n.B),
                                                  static_cast<float>(Pi_extended), Own_float::Sin);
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

// The C that quorbel-export writes defines the formulas' constants itself
// (the exponential's limit, pi, the float polynomials) before it carries
// net/network_math.inc: compiled, its sine, exponential, seed and step are the
// program's own bit for bit, also beyond the exponential's limit and for large
// sine arguments, where the network rarely goes and a wrong constant hides.
constexpr const char* Own_math_harness = R"(#include <stdio.h>
#include "quorbel_network.c"
int main(void) {
    char what;
    double x, y, z;
    while (scanf(" %c %la %la %la", &what, &x, &y, &z) == 4) {
        quorbel_store value = 0;
        if (what == 's') value = (quorbel_store)quorbel_sin((quorbel_calc)x);
        if (what == 'e') value = (quorbel_store)quorbel_exp((quorbel_calc)x);
        if (what == 'w') value = quorbel_seed((int)x, (quorbel_store)y, (quorbel_store)z);
        if (what == 'r') value = quorbel_step((quorbel_store)x, (quorbel_store)y);
        printf("%a\n", (double)value);
    }
    return 0;
}
)";

template <class Real>
void Expect_exported_math_is_the_programs(Export_real real, const test_support::Temp_dir& dir) {
    using M = Portable_math<Real>;
    const Small_export small;
    const std::string folder = (dir.Path() / Real_name(real)).string();
    const Exported_c c = Export_c(small.n, *small.s, real, 1, "test");
    test_support::Write_file(folder + "/" + Exported_header_name, c.Header);
    test_support::Write_file(folder + "/" + Exported_source_name, c.Source);
    test_support::Write_file(folder + "/harness.c", Own_math_harness);

    // Each question and the program's answer.
    std::string questions;
    std::vector<Real> expected;
    const auto ask = [&](char what, double x, double y, double z, Real answer) {
        char line[128];
        std::snprintf(line, sizeof line, "%c %a %a %a\n", what, x, y, z);
        questions += line;
        expected.push_back(answer);
    };
    const double exp_limit = sizeof(Real) == 4 ? 80 : 700;
    std::mt19937_64 random(30);
    std::uniform_real_distribution<double> sine(-6000, 6000), exponential(-1.3 * exp_limit, 1.3 * exp_limit),
        unit(-1, 1);
    for (int k = 0; k < 2000; ++k) {
        const Real s = static_cast<Real>(k % 2 ? sine(random) : unit(random) * 2);
        ask('s', s, 0, 0, M::Sin(s));
        const Real e = static_cast<Real>(exponential(random));
        ask('e', e, 0, 0, M::Exp(e));
    }
    for (const double at : {exp_limit, -exp_limit, exp_limit + 1, -exp_limit - 1})
        ask('e', at, 0, 0, M::Exp(static_cast<Real>(at)));
    for (const Parameters& n : Networks) {
        const Real r = static_cast<Real>(n.r), A = static_cast<Real>(n.A), B = static_cast<Real>(n.B);
        for (int i = 0; i <= Y_max; i += 7) ask('w', i, A, B, M::Seed(i, A, B));
        for (int k = 0; k < 200; ++k) {
            const Real w = static_cast<Real>(unit(random));
            ask('r', w, r, 0, M::Step(w, r));
        }
    }
    test_support::Write_file(folder + "/questions.txt", questions);
    ASSERT_EQ(test_support::Shell(std::string(QUORBEL_C_COMPILER) + " -std=c99 -O2 -ffp-contract=off -I" + folder + " " + folder +
                    "/harness.c -o " + folder + "/harness && " + folder + "/harness < " + folder +
                    "/questions.txt > " + folder + "/answers.txt"),
              0);
    std::istringstream answers(test_support::Read(folder + "/answers.txt"));
    std::istringstream asked(questions);
    std::size_t k = 0;
    int differ = 0;
    std::string first;
    for (std::string word, question; answers >> word && std::getline(asked, question); ++k) {
        const Real got = static_cast<Real>(std::strtod(word.c_str(), nullptr));
        if (k < expected.size() && !Same_bits(got, expected[k]) && differ++ == 0)
            first = question + ": the export gives " + word;
    }
    EXPECT_EQ(k, expected.size());
    EXPECT_EQ(differ, 0) << "of " << expected.size() << "; the first, " << first;
}

TEST(ExportMath, TheExportedCsOwnMathIsTheProgramsBitForBit) {
    const test_support::Temp_dir dir;
    Expect_exported_math_is_the_programs<double>(Export_real::Double, dir);
    Expect_exported_math_is_the_programs<float>(Export_real::Float, dir);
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
