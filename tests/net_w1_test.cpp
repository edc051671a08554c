// W1 filling from r, A and B, and the W2 start values.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "frame/quorbel_error.h"
#include "net/w1_filling.h"
#include "net/w1_formula.h"
#include "program_fixture.h"
#include "error_of.h"

namespace {

// Compares bit patterns rather than values, so 0.0 and -0.0 count as different, which == would not
// show.
bool Same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Each test gets its own program and state. The reference s points into h, so h has to stay
// declared before it.
struct W1_fill : ::testing::Test {
    Headless_program h;
    Network_state& s = h.s;
    // P goes straight into the state; the click handler takes r, A and B from the edits. An error
    // passes through to the caller.
    void Fill(int P) {
        s.P = P;
        Setting_Array_W1Click(h.program);
    }
};

TEST_F(W1_fill, DefaultTextsGiveTheReferenceValues) {
    Fill(4);
    // Reference values worked out independently with exact rational arithmetic
    // rounded to 64 and then 53 bits at each step.
    struct Expect {
        int i, j;
        double value;
    };
    // Row 0 can be followed by hand: sin 0 gives 0, then 1 - 1.885 * 0 = 1, 1 - 1.885 = -0.885 and
    // 1 - 1.885 * 0.783225 = -0.476379125.
    const Expect cases[] = {
        {0, 1, 0.0},
        {0, 2, 1.0},
        {0, 3, -0x1.c51eb851eb852p-1},  // -0.885
        {0, 4, -0x1.e7cfede97d06cp-2},  // -0.476379125
        {784, 1, 0x1.37e8ed17683bap-3},  // 0.3 sin(pi / 5.9)
        {784, 2, 0x1.e99d247eb5b16p-1},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(testing::Message() << "W1[" << c.i << "][" << c.j << "]");
        EXPECT_TRUE(Same_bits(s.W1[c.i][c.j], c.value)) << s.W1[c.i][c.j];
    }
    EXPECT_EQ(s.r, 1.885);
    EXPECT_EQ(s.A, 0.3);
    EXPECT_EQ(s.B, 5.9);
}

TEST_F(W1_fill, EveryElementAtTwoHundredIsThePlainLoopsValue) {
    Fill(200);
    // The model written out on its own, without the shared formula: the chaos
    // beyond column 60 turns any change of order or precision into many differences.
    const long double pi = 3.141592653589793238462643383279502884L;
    // The literals are doubles widened to long double, as the state's parameters are. An L suffix
    // would give slightly different starting values and break the bitwise match.
    const long double r = 1.885, A = 0.3, B = 5.9;
    // Static because the table takes over a megabyte, too much to put on the stack lightly.
    static double expected[Y_max + 1][P_limit + 1];
    for (int i = 0; i <= Y_max; ++i) {
        // One rounding per statement. Merging or reordering the division and the multiplication
        // could change the last bit of a seed.
        long double angle = static_cast<long double>(i) / 784;
        angle = angle * pi;
        angle = angle / B;
        expected[i][1] = static_cast<double>(A * sinl(angle));
    }
    for (int j = 2; j <= 200; ++j)
        for (int i = 0; i <= Y_max; ++i) {
            // The next column starts from the stored 53-bit value, not from the wider result. The
            // product must stay (r * w) * w, as r * (w * w) rounds differently.
            const long double w = expected[i][j - 1];
            const long double rw = r * w;
            const long double rww = rw * w;
            expected[i][j] = static_cast<double>(1.0L - rww);
        }
    // The count rises only for elements that differ, and just the first five are printed, so one
    // early slip does not flood the log.
    int differing = 0;
    for (int j = 1; j <= 200; ++j)
        for (int i = 0; i <= Y_max; ++i)
            if (!Same_bits(s.W1[i][j], expected[i][j]) && ++differing <= 5)
                ADD_FAILURE() << "W1[" << i << "][" << j << "] is " << s.W1[i][j] << ", the loops give "
                              << expected[i][j];
    EXPECT_EQ(differing, 0);
}

// With P = 2 the fill covers W1 columns 1 and 2 and W2 rows 0 to 2. The sevens sit just past those
// limits, and W2[2][9] is the last weight inside them.
TEST_F(W1_fill, ColumnsAboveP_AndRowsAboveP_AreLeftAlone) {
    s.W1[5][3] = 7.0;
    s.W2[3][0] = 7.0;
    Fill(2);
    EXPECT_EQ(s.W1[5][3], 7.0);
    EXPECT_EQ(s.W2[3][0], 7.0);
    EXPECT_NE(s.W2[2][9], 0.0);
}

TEST(ReadParameter, PointAndCommaAlikeUnderEitherSeparator) {
    for (char separator : {',', '.'}) {
        SCOPED_TRACE(separator);
        EXPECT_EQ(Read_parameter("1.885", separator), 1.885);
        EXPECT_EQ(Read_parameter("1,885", separator), 1.885);
        EXPECT_EQ(Read_parameter(" 0,3", separator), 0.3);
        // Both marks become the separator before parsing, so "1,000.5" turns into "1.000.5" or
        // "1,000,5". Neither is a number, and the message quotes the replaced text, not the typed
        // one.
        const std::string replaced = std::string("1") + separator + "000" + separator + "5";
        EXPECT_EQ(Error_of([&] { Read_parameter("1,000.5", separator); }),
                  "'" + replaced + "' is not a valid floating point value");
        EXPECT_EQ(Error_of([&] { Read_parameter("", separator); }), "'' is not a valid floating point value");
    }
}

TEST_F(W1_fill, BadTextKeepsTheParametersAfterItAndTheWeights) {
    // The handler reads r, then B, then A. The -1 marks show which of them were stored before the
    // bad text in Edit28 stopped it.
    s.r = s.A = s.B = -1;
    s.W1[0][1] = 42;
    h.window.Set_text(Control::Edit28, "x");
    EXPECT_EQ(Error_of([&] { Fill(3); }), "'x' is not a valid floating point value");
    EXPECT_EQ(s.r, 1.885);  // read before B
    EXPECT_EQ(s.B, -1.0);
    EXPECT_EQ(s.A, -1.0);
    EXPECT_EQ(s.W1[0][1], 42.0);
    EXPECT_EQ(h.window.Font_color(Control::Label_Setting_Array), Aqua);
    EXPECT_FALSE(h.window.Enabled(Control::Setting_Array_W1));
}

TEST_F(W1_fill, FloatingPointFaults) {
    // B = 0: the first seed divides 0 by 0; all three parameters are stored, W1 untouched.
    s.W1[0][1] = 42;
    h.window.Set_text(Control::Edit28, "0");
    // Row 0 divides 0 by 0, which is an invalid operation; a later row would divide a nonzero
    // angle by 0. A seed has no element before it, hence last_finite=none.
    const Told_place seed = Place_of([&] { Fill(3); });
    EXPECT_EQ(seed.values, (std::vector<std::string>{"row=0", "column=1", "last_finite=none"}));
    EXPECT_EQ(seed.text, "at W1[0][1] (row 0, column 1)");
    EXPECT_EQ(Error_of([&] { Fill(3); }), "Invalid floating point operation");
    EXPECT_EQ(s.B, 0.0);
    EXPECT_EQ(s.A, 0.3);
    EXPECT_EQ(s.W1[0][1], 42.0);

    // 1e400 overflows as it is stored; r before it keeps its new value.
    h.window.Set_text(Control::Edit28, "5,9");
    h.window.Set_text(Control::Edit26, "2");
    h.window.Set_text(Control::Edit5, "1e400");
    // A still holds 0.3 from the earlier fill, so it is marked again to show that the overflowing
    // value is not stored.
    s.A = -1;
    EXPECT_EQ(Error_of([&] { Fill(3); }), "Floating point overflow");
    EXPECT_EQ(s.r, 2.0);
    EXPECT_EQ(s.A, -1.0);
}

TEST_F(W1_fill, ChaoticOverflowFillsTheElementsBeforeIt) {
    // With r = 3 the recurrence escapes: row 0 runs 0, 1, -2, -11, -362, and the size is roughly
    // squared at each further column.
    h.window.Set_text(Control::Edit26, "3");
    // 42 can mark untouched elements because no computed one reaches it: seeds are at most 0.3 and
    // 1 - r * w * w is at most 1.
    for (int i = 0; i <= Y_max; ++i)
        for (int j = 1; j <= P_limit; ++j) s.W1[i][j] = 42;
    s.W2[0][0] = 42;
    const Told_place place = Place_of([&] { Fill(200); });
    EXPECT_EQ(Error_of([&] { Fill(200); }), "Floating point overflow");
    // Find the first element left as it was: everything before it is filled, nothing after.
    int first_j = 0, first_i = 0;
    // Searches column by column, in the order of the fill. The break leaves only the inner loop;
    // first_j then ends the outer one.
    for (int j = 1; j <= 200 && !first_j; ++j)
        for (int i = 0; i <= Y_max; ++i)
            if (s.W1[i][j] == 42) {
                first_j = j;
                first_i = i;
                break;
            }
    // Stops the test before first_j - 1 is used as an index if no marked element was found.
    ASSERT_GT(first_j, 2);
    EXPECT_TRUE(std::isfinite(s.W1[first_i][first_j - 1]));
    EXPECT_GT(std::abs(s.r * s.W1[first_i][first_j - 1] * s.W1[first_i][first_j - 1]), 1e300);
    for (int i = first_i; i <= Y_max; ++i) EXPECT_EQ(s.W1[i][first_j], 42.0);
    // The error names that element and the one it came from.
    const double last = s.W1[first_i][first_j - 1];
    EXPECT_EQ(place.values, (std::vector<std::string>{"row=" + std::to_string(first_i), "column=" + std::to_string(first_j),
                                                      "last_finite=" + Place_number(last)}));
    EXPECT_EQ(place.text, "at W1[" + std::to_string(first_i) + "][" + std::to_string(first_j) + "] (row " +
                              std::to_string(first_i) + ", column " + std::to_string(first_j) +
                              "); the last finite value, W1[" + std::to_string(first_i) + "][" +
                              std::to_string(first_j - 1) + "], is " + Place_number(last));
    EXPECT_EQ(s.W1[0][200], 42.0);
    EXPECT_EQ(s.W2[0][0], 42.0);
}

TEST_F(W1_fill, W2DrawsFromTheSeededGenerator) {
    // Each fill seeds again, so both sizes start from the same draw. Rows 0 to P of ten weights
    // make 20 draws for P = 1 and 2010 for P = 200.
    for (int P : {1, 200}) {
        SCOPED_TRACE(P);
        Fill(P);
        Random_generator expected;
        expected.Seed(1);
        int draws = 0;
        for (int j = 0; j <= P; ++j)
            for (int k = 0; k <= N_max; ++k, ++draws) {
                const double w = s.W2[j][k];
                EXPECT_EQ(w, 0.5 - expected.Next());
                EXPECT_GT(w, -0.5);
                EXPECT_LE(w, 0.5);
            }
        EXPECT_EQ(draws, P == 1 ? 20 : 2010);
        // Equal end states show that the fill made no draw beyond those compared.
        EXPECT_EQ(h.program.random.State(), expected.State());
    }
}

TEST(RandomGenerator, FirstDrawsOfSeedOne) {
    Random_generator g;
    g.Seed(1);
    g.Next();
    EXPECT_EQ(g.State(), 134775814u);
    g.Next();
    // A step multiplies the state by 134775813 and adds 1, modulo 2^32. The product is formed in
    // 64 bits, and the cast takes the remainder.
    EXPECT_EQ(g.State(), static_cast<std::uint32_t>(134775814ull * 134775813ull + 1));
    g.Seed(0xFFFFFFFFu);
    EXPECT_EQ(g.Next(), static_cast<std::uint32_t>(0xFFFFFFFFull * 134775813ull + 1) / 4294967296.0);
}

TEST_F(W1_fill, SeedComesFromTheRunThenTheSeedEditThenTheClock) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> fixed;
        const char* typed;
        std::uint32_t seed;
        const char* shown;
    };
    const Case cases[] = {
        {"clock", {}, "", 123456789u + 1000u, "Seed used=123457789 (from the clock)"},  // after the one-second pause
        {"typed", {}, " 4294967295", 4294967295u, "Seed used=4294967295"},
        {"fixed by the run", 7u, "99", 7u, "Seed used=7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty value matters too: it clears the fixed seed, which would otherwise win over the
        // edit and the clock.
        h.program.options.Fixed_seed = c.fixed;
        h.window.Set_text(Control::Seed_edit, c.typed);
        // Set again for each case, because the pause in a fill moves the clock on.
        h.clock.Ms = 123456789;
        Fill(1);
        EXPECT_EQ(h.program.Seed_used, c.seed);
        EXPECT_EQ(h.window.Text(Control::Seed_used), c.shown);
        Random_generator expected;
        expected.Seed(c.seed);
        EXPECT_EQ(s.W2[0][0], 0.5 - expected.Next());
    }
}

TEST_F(W1_fill, BadSeedEndsTheStageBeforeAnythingIsFilled) {
    // A fixed seed has priority, so it is cleared to make the typed text count.
    h.program.options.Fixed_seed.reset();
    h.window.Set_text(Control::Seed_edit, "12a");
    s.W2[0][0] = 42.0;
    EXPECT_EQ(Error_of([&] { Fill(1); }), "'12a' is not a valid seed");
    EXPECT_EQ(s.W2[0][0], 42.0);
    EXPECT_EQ(h.window.Text(Control::Seed_used), "Seed used=---");
    EXPECT_EQ(h.window.Font_color(Control::Label_Setting_Array), Aqua);
}

}  // namespace
