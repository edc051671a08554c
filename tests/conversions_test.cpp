// Text to number, number to text and duration decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "frame/duration.h"
#include "frame/quorbel_error.h"
#include "frame/text_number.h"
#include "error_of.h"

namespace {

// One row of the table; an empty value stands apart from every number, so a failing text cannot be
// confused with one that yields 0.
struct Int_case {
    const char* text;
    std::optional<std::int32_t> value;  // empty: the conversion fails
};

// One leading space is accepted, but a trailing space or a leading tab is not. Hexadecimal may use
// all 32 bits, so $FFFFFFFF wraps to -1, while decimal text must fit the signed range and
// 2147483648 fails.
TEST(TextToInt, AcceptsTheWholeNumberForms) {
    const Int_case cases[] = {
        {" 7", 7},          {"7", 7},          {"+5", 5},         {"-3", -3},
        {"$1F", 31},        {"0x1f", 31},      {"x1F", 31},       {"0X1F", 31},
        {"2147483647", 2147483647},            {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},  {"007", 7},
        {"7 ", {}},         {"7.0", {}},       {"", {}},          {"abc", {}},
        {"2147483648", {}}, {"-2147483649", {}}, {"$100000000", {}}, {"+", {}},
        {"$", {}},          {"0x", {}},        {"1e3", {}},       {"\t7", {}},
    };
    for (const Int_case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value) {
            EXPECT_EQ(Text_to_int(c.text), *c.value);
        } else {
            // The message quotes the text exactly as given, spaces included, so the expected
            // string is built from the raw input.
            EXPECT_EQ(Error_of([&] { Text_to_int(c.text); }),
                      std::string("'") + c.text + "' is not a valid integer value");
        }
    }
}

// Spaces on either side are dropped here, unlike the trailing space in Text_to_int, but signs and
// hexadecimal prefixes are refused. The largest seed is 4294967295; one more fails.
TEST(TextToSeed, EmptyMeansTheClockElseDecimalDigitsWithin32Bits) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> seed;  // empty: the clock
        bool valid;
    };
    const Case cases[] = {
        {"", {}, true},           {"   ", {}, true},          {"0", 0u, true},      {" 42 ", 42u, true},
        {"4294967295", 4294967295u, true}, {"007", 7u, true},
        {"4294967296", {}, false}, {"-1", {}, false},         {"+1", {}, false},    {"$1F", {}, false},
        {"1 2", {}, false},       {"1.0", {}, false},         {"abc", {}, false},   {"\t7", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.valid) {
            // Compares optionals, so an empty result matches only an empty expectation and the
            // seed 0 stays distinct from the clock.
            EXPECT_EQ(Text_to_seed(c.text), c.seed);
        } else {
            EXPECT_EQ(Error_of([&] { Text_to_seed(c.text); }), std::string("'") + c.text + "' is not a valid seed");
        }
    }
}

// Only the separator passed in counts: 1.885 is valid with a point and fails with a comma. Digits
// may be absent on one side of the separator, but not on both, and an exponent mark needs digits
// before and after it.
TEST(TextToDouble, FollowsTheRealNumberRule) {
    EXPECT_EQ(Text_to_double("1,885", ','), 1.885);
    EXPECT_EQ(Text_to_double("1.885", '.'), 1.885);
    EXPECT_EQ(Text_to_double(" 0,3", ','), 0.3);
    EXPECT_EQ(Text_to_double("-2,5e3 ", ','), -2500.0);
    EXPECT_EQ(Text_to_double("5,", ','), 5.0);
    EXPECT_EQ(Text_to_double(",5", ','), 0.5);
    for (const char* bad : {"", " ", "1,000,5", "1.885", "e5", "1e", "1e+", "abc", ",", "1 2"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Error_of([&] { Text_to_double(bad, ','); }),
                  std::string("'") + bad + "' is not a valid floating point value");
    }
}

TEST(TextToDouble, OverflowsWhenStoredBeyondTheDoubleRange) {
    // 1e400 is above the double maximum of about 1.8e308 but within the extended range, which ends
    // near 1.2e4932. It therefore parses and fails only when stored, with a different message.
    EXPECT_EQ(Error_of([] { Text_to_double("1e400", '.'); }), "Floating point overflow");
    // Beyond even the extended range the text is not a number.
    EXPECT_EQ(Error_of([] { Text_to_double("1e5000", '.'); }), "'1e5000' is not a valid floating point value");
}

TEST(NumberToText, GeneralFixedAndSeparator) {
    EXPECT_EQ(Format_general(12.3456, '.'), "12.3456");
    EXPECT_EQ(Format_general(12.3456, ','), "12,3456");
    EXPECT_EQ(Format_general(12.0, '.'), "12");
    EXPECT_EQ(Format_general(0.0007, '.'), "0.0007");
    EXPECT_EQ(Format_general(0.0, '.'), "0");
    // The sum is really 0.30000000000000004; the stray digit lies beyond the fifteenth and
    // disappears.
    EXPECT_EQ(Format_general(0.1 + 0.2, '.'), "0.3");  // 15 significant digits
    EXPECT_EQ(Format_general(0.00001, '.'), "1E-5");
    EXPECT_EQ(Format_fixed2(97.53, '.'), "97.53");
    EXPECT_EQ(Format_fixed2(100.0, ','), "100,00");
    EXPECT_EQ(Format_fixed2(9.5, '.'), "9.50");
    EXPECT_EQ(Format_fixed2(0.0, '.'), "0.00");
    EXPECT_EQ(Int_to_text(-42), "-42");
}

TEST(Duration, DecodesToNearestMillisecondWithTiesToEven) {
    struct Case {
        long double days;
        int h, m, s, milli;
    };
    // Milliseconds in a day, 24 * 60 * 60 * 1000, by which the cases turn milliseconds into
    // fractions of a day.
    constexpr long double Day = 86400000.0L;
    // The first case splits 123456 ms into 2 * 60000 + 3 * 1000 + 456. The tie cases are small
    // multiples of a power of two, so double holds them exactly and the half millisecond survives.
    // The last case rounds down to 86399999 ms and stays within the day.
    const Case cases[] = {
        {123456 / Day, 0, 2, 3, 456},
        {0x1p-11L, 0, 0, 42, 188},      // exactly 42187.5 ms: the tie goes to the even 188
        {3 * 0x1p-11L, 0, 2, 6, 562},   // exactly 126562.5 ms: the tie goes to the even 562
        {(3600000 + 1500) / Day, 1, 0, 1, 500},
        {(Day + 62 * 60000 + 3700) / Day, 1, 2, 3, 700},  // the whole day is dropped
        {86399999.4L / Day, 23, 59, 59, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.days));
        const auto t = Decode_duration(static_cast<double>(c.days));
        EXPECT_EQ(t.hours, c.h);
        EXPECT_EQ(t.minutes, c.m);
        EXPECT_EQ(t.seconds, c.s);
        EXPECT_EQ(t.milliseconds, c.milli);
    }
}

TEST(Duration, RefreshIntervalIsTwoSecondsAndExceedsIsStrict) {
    // Both times are fractions of a day, so their difference is about 2 / 86400 and not an exact
    // binary value.
    const Date_time interval = Encode_time(15, 3, 45, 0) - Encode_time(15, 3, 43, 0);
    EXPECT_EQ(Duration_ms(interval), 2000);
    const auto at = [](long long ms) { return static_cast<double>(ms / 86400000.0L); };
    // A gap equal to the interval does not count as exceeding it; one millisecond more does.
    EXPECT_FALSE(Exceeds(at(2000), at(0), interval));
    EXPECT_TRUE(Exceeds(at(2001), at(0), interval));
    // Far from zero the date-time values round, but two readings 2 s apart still do not exceed.
    const long long day = 46000LL * 86400000;
    // Near 46000 days neighbouring doubles lie about 0.0006 ms apart, so the difference of two
    // readings can come out slightly off 2000 ms. That error must not count, while a full extra
    // millisecond must.
    EXPECT_FALSE(Exceeds(at(day + 54223000 + 2000), at(day + 54223000), interval));
    EXPECT_TRUE(Exceeds(at(day + 54223000 + 2001), at(day + 54223000), interval));
}

}  // namespace
