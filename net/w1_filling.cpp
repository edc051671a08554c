#include "net/w1_filling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/duration.h"
#include "frame/handlers.h"
#include "frame/stage_frame.h"
#include "frame/text_number.h"
#include "frame/float_checks.h"
#include "net/portable_pass.h"
#include "net/vector_path.h"
#include "net/w1_formula.h"

double Read_parameter(const std::string& text, char decimal_separator) {
    std::string replaced = text;
    for (char& c : replaced)
        if (c == '.') c = decimal_separator;
    for (char& c : replaced)
        if (c == ',') c = decimal_separator;
    return Text_to_double(replaced, decimal_separator);
}

std::uint32_t Reseed(Program& p) {
    std::optional<std::uint32_t> fixed = p.options.Fixed_seed;
    if (!fixed) fixed = Text_to_seed(p.ui.Text(Control::Seed_edit));
    const std::uint32_t seed = fixed ? *fixed : static_cast<std::uint32_t>(Duration_ms(p.ui.Now()));
    p.random.Seed(seed);
    p.Seed_used = seed;
    p.Seed_from_clock = !fixed;
    // Shown so that a run seeded from the clock can be repeated.
    p.ui.Set_text(Control::Seed_used, "Seed used=" + Int_to_text(seed) + (fixed ? "" : " (from the clock)"));
    return seed;
}

Failure_place W1_failure_place(const Network_state& s, int row, int column) {
    const std::string element = "W1[" + std::to_string(row) + "][" + std::to_string(column) + "]";
    Failure_place place;
    place.Text = "at " + element + " (row " + std::to_string(row) + ", column " + std::to_string(column) + ")";
    place.Values = {{"row", std::int64_t{row}}, {"column", std::int64_t{column}}, {"last_finite", {}}};
    if (column >= 2) {  // the seed column comes from A and B alone
        const double last = s.W1[row][column - 1];
        place.Text += "; the last finite value, W1[" + std::to_string(row) + "][" + std::to_string(column - 1) +
                      "], is " + Place_number(last);
        place.Values.back().Value = last;
    }
    return place;
}

namespace {

// Each element is formed, checked, and only then stored: an element that
// overflows leaves W1 filled up to the one before it.
void Store_element(Network_state& s, int i, int j, double value) {
    Check_float_status([&] { return W1_failure_place(s, i, j); });
    s.W1[i][j] = value;
}

// True when no step of any row can raise a fault: for 0 <= r <= 2, a w in
// [-1, 1] gives (r * w) * w in [0, 2] and 1 - (r * w) * w in [-1, 1] again,
// and rounding, being monotone, cannot cross bounds that are numbers of T.
// That holds for the default parameters and every r of the map's bounded
// range. The seeds are compared by their bits (a NaN lies beyond 1), which
// raises nothing.
template <class T>
bool Steps_stay_bounded(const T* seeds, T r) {
    if (!std::isgreaterequal(r, T{0}) || !std::islessequal(r, T{2})) return false;
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    constexpr Bits magnitude = ~(Bits{1} << (8 * sizeof(T) - 1));
    const auto size = [&](int i) { return std::bit_cast<Bits>(seeds[i]) & magnitude; };
    // Four maxima side by side rather than one chain of 785.
    Bits a = 0, b = 0, c = 0, d = 0;
    int i = 0;
    for (; i + 3 <= Y_max; i += 4) {
        a = std::max(a, size(i));
        b = std::max(b, size(i + 1));
        c = std::max(c, size(i + 2));
        d = std::max(d, size(i + 3));
    }
    for (; i <= Y_max; ++i) a = std::max(a, size(i));
    return std::max({a, b, c, d}) <= std::bit_cast<Bits>(T{1});
}

}  // namespace

// Why these bounds rule every fault out, for every value of T within them:
// with |B| >= 1 the angles ((i / 784) pi) / B of rows 0..831 (the padding
// of the seed column too) lie within 3.4 of 0 and the division raises nothing; the
// sine reduces them to |x - k pi / 2| <= pi / 4 (|k| <= 2), where each
// polynomial's sum stays below 1: sin's correction r r2 p is of the other sign
// than r and far smaller, cos's 1 + r2 p has p near -1/2. So |sin| <= 1, and
// with |A| <= 1 each seed lies in [-1, 1] (rounding, being monotone, cannot
// cross bounds that are numbers of T); the steps keep it there, as
// Steps_stay_bounded says. Comparisons that are false on a NaN raise nothing.
template <class T>
bool W1_faults_ruled_out(T r, T A, T B) {
    return std::isgreaterequal(r, T{0}) && std::islessequal(r, T{2}) && std::islessequal(std::fabs(A), T{1}) &&
           std::isgreaterequal(std::fabs(B), T{1});
}
template bool W1_faults_ruled_out<double>(double, double, double);
template bool W1_faults_ruled_out<float>(float, float, float);

namespace {

// W1 in T on the vector path: the 785 rows' chains side by side, stored row
// by row in whole pieces. The scalar code names a fault at its element and
// stores nothing after it; the vector path stores rows past any such element,
// so it first makes sure that none will come: the seeds are checked as a column,
// and steps that could leave the range are run once without storing. A fault
// there leaves W1 to the scalar code, which stops at the element.
template <class T, class Store>
void Fill_W1_vector(Network_state& s, const Vector_kernels<T>& kernels, Store store) {
    const T r = static_cast<T>(s.r), A = static_cast<T>(s.A), B = static_cast<T>(s.B);
    // A parameter beyond T's range: the scalar code finds it at the first element.
    if (Raised_float_faults()) return portable::Fill_W1<T>(s, store);
    // Parameters that rule faults out need neither the seeds' check nor the
    // steps' (a pass over the seeds, a tenth of the fill at P = 25), nor the
    // sine's own checks.
    if (W1_faults_ruled_out(r, A, B)) return kernels.W1_rows(nullptr, r, A, B, s.P, &s.W1[0][1]);
    alignas(64) T seeds[Vector_column_rows];
    kernels.W1_column(seeds, true, r, A, B);
    if (Raised_float_faults()) {
        Clear_float_status();
        return portable::Fill_W1<T>(s, store);
    }
    if (!Steps_stay_bounded(seeds, r)) {
        alignas(64) T column[Vector_column_rows];
        std::memcpy(column, seeds, sizeof column);
        for (int j = 2; j <= s.P; ++j) kernels.W1_column(column, false, r, A, B);
        if (Raised_float_faults()) {
            Clear_float_status();
            return portable::Fill_W1<T>(s, store);
        }
    }
    kernels.W1_rows(seeds, r, A, B, s.P, &s.W1[0][1]);
}

template <class T, class Store>
void Fill_W1_in(Network_state& s, Store store) {
    if (const auto* kernels = vector_path::Kernels<T>()) return Fill_W1_vector<T>(s, *kernels, store);
    portable::Fill_W1<T>(s, store);
}

}  // namespace

void Fill_W1(Network_state& s, Arithmetic arithmetic) {
    Clear_float_status();
    const auto store = [&s](int i, int j, double value) { Store_element(s, i, j, value); };
    if (arithmetic == Arithmetic::Double) return Fill_W1_in<double>(s, store);
    if (arithmetic == Arithmetic::Float) return Fill_W1_in<float>(s, store);
    if (!Arithmetic_in_build(arithmetic)) throw Quorbel_error(Arithmetic_not_in_build(arithmetic));
    for (int i = 0; i <= Y_max; ++i) Store_element(s, i, 1, W1_seed(i, s.A, s.B));
    for (int j = 2; j <= s.P; ++j)
        for (int i = 0; i <= Y_max; ++i) Store_element(s, i, j, Logistic_step(s.W1[i][j - 1], s.r));
}

void Setting_Array_W1Click(Program& p) {
    Network_state& s = p.s;
    const Stage stage{Control::Label_Setting_Array, Control::Setting_Array_W1, true, true};
    Run_stage(p, stage, [&] {
        Reseed(p);
        s.r = Read_parameter(p.ui.Text(Control::Edit26), p.Decimal_separator);
        s.B = Read_parameter(p.ui.Text(Control::Edit28), p.Decimal_separator);
        s.A = Read_parameter(p.ui.Text(Control::Edit5), p.Decimal_separator);

        Fill_W1(s, p.options.Arithmetic);

        // The same draws in every arithmetic; float stores each rounded to float.
        if (p.options.Arithmetic == Arithmetic::Float) {
            for (int j = 0; j <= s.P; ++j)
                for (int k = 0; k <= N_max; ++k) s.W2[j][k] = static_cast<float>(0.5 - p.random.Next());
        } else {
            for (int j = 0; j <= s.P; ++j)
                for (int k = 0; k <= N_max; ++k) s.W2[j][k] = 0.5 - p.random.Next();
        }
        if (p.observer) p.observer->W2_seeded();
    });
}
