/*
 * Converts between the texts of the window and numbers. The parsers check the whole text
 * themselves and throw Quorbel_error quoting it, so no trailing rubbish is silently dropped. Real
 * numbers take the decimal separator as an argument, while the C library calls underneath work
 * with "."; Locale_decimal_separator reads the user's separator and puts the numeric locale back,
 * which keeps those calls valid.
 */
#include "frame/text_number.h"

#include <cerrno>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frame/quorbel_error.h"
#include "frame/float_checks.h"

namespace {

bool Is_digit(char c) { return c >= '0' && c <= '9'; }

int Hex_value(char c) {
    if (Is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void Not_integer(const std::string& text) {
    throw Quorbel_error("'" + text + "' is not a valid integer value");
}

[[noreturn]] void Not_float(const std::string& text) {
    throw Quorbel_error("'" + text + "' is not a valid floating point value");
}

}  // namespace

// An empty or all-space text gives nullopt, not an error. Outer spaces are skipped; a sign or an
// inner space is refused.
std::optional<std::uint32_t> Text_to_seed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = text.find_last_not_of(' ');
    std::uint64_t value = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (!Is_digit(text[i])) throw Quorbel_error("'" + text + "' is not a valid seed");
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Tested after each digit, so value never grows past about ten times 2^32 and the 64-bit
        // sum cannot wrap, however long the text.
        if (value > 0xFFFFFFFFull) throw Quorbel_error("'" + text + "' is not a valid seed");
    }
    return static_cast<std::uint32_t>(value);
}

// Leading spaces are allowed, trailing ones are not: "12 " throws.
std::int32_t Text_to_int(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    bool hex = false;
    // The prefix follows the sign, so "-$10" is -16. "$", "x" and "0x" all mean hexadecimal.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Catches an empty text and a sign or prefix with no digits after it.
    if (i == text.size()) Not_integer(text);

    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? Hex_value(text[i]) : (Is_digit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0) Not_integer(text);
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (magnitude > 0xFFFFFFFFull) Not_integer(text);
    }
    if (hex) {
        // Hexadecimal digits give the 32 bits themselves: $FFFFFFFF is -1.
        const auto bits = static_cast<std::uint32_t>(negative ? (0 - magnitude) : magnitude);
        return static_cast<std::int32_t>(bits);
    }
    // The negative side reaches one further: -2147483648 passes, 2147483648 does not. Negating in
    // 64 bits keeps that lowest value from overflowing.
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull) Not_integer(text);
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                              : static_cast<std::int64_t>(magnitude));
}

// With "," as separator, " 1,5e3 " becomes "1.5e3" and gives 1500, while "1.5" stops at the point
// and is refused. Digits may be missing on one side of the separator, not on both.
long double Text_to_extended(const std::string& text, char decimal_separator) {
    // Check the form first, then hand a plain C-locale copy to strtold.
    std::string plain;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    int digits = 0;
    bool separator_seen = false;
    for (; i < text.size(); ++i) {
        if (Is_digit(text[i])) {
            ++digits;
            plain += text[i];
        } else if (text[i] == decimal_separator && !separator_seen) {
            separator_seen = true;
            plain += '.';
        } else {
            break;
        }
    }
    if (digits == 0) Not_float(text);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        int exponent_digits = 0;
        for (; i < text.size() && Is_digit(text[i]); ++i, ++exponent_digits) plain += text[i];
        // strtold would read "1e" as 1 and ignore the rest, so an empty exponent is refused here.
        if (exponent_digits == 0) Not_float(text);
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) Not_float(text);

    // strtold sets errno only on a range error and does not clear it. A result too small may also
    // report ERANGE; the infinity test lets it through.
    errno = 0;
    const long double value = std::strtold(plain.c_str(), nullptr);
    // Beyond even the extended range the text is no number at all.
    if (errno == ERANGE && std::isinf(value)) Not_float(text);
    return value;
}

// Where long double is wider, "1e400" parses but exceeds double, so Store_checked raises the
// overflow error instead of the invalid-value one.
double Text_to_double(const std::string& text, char decimal_separator) {
    const long double extended = Text_to_extended(text, decimal_separator);
    return Store_checked(extended);
}

std::string Int_to_text(long long value) { return std::to_string(value); }

std::string Format_general(double value, char decimal_separator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    std::string text = buffer;
    // "1E-05" becomes "1E-5", as the general format writes exponents.
    if (const auto e = text.find('E'); e != std::string::npos) {
        // The exponent is printed with a sign, so its digits start two past the "E". The loop
        // leaves at least one digit, and the plus goes last because erasing it first would shift
        // this index: "1E+20" becomes "1E20".
        std::size_t digits = e + 2;
        while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
        if (text[e + 1] == '+') text.erase(e + 1, 1);
    }
    for (char& c : text)
        if (c == '.') c = decimal_separator;
    return text;
}

std::string Format_fixed2(double value, char decimal_separator) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    for (char& c : text)
        if (c == '.') c = decimal_separator;
    return text;
}

// setlocale acts on the whole process, so call this while no other thread converts numbers.
char Locale_decimal_separator() {
    // Ask the user's locale once, then keep the C library on the "C" locale so that
    // every other conversion in the program stays predictable.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the next setlocale call may overwrite the returned string.
    std::string saved = previous ? previous : "C";
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "")) {
        const std::lconv* conv = std::localeconv();
        if (conv && conv->decimal_point && conv->decimal_point[0] && !conv->decimal_point[1])
            separator = conv->decimal_point[0];
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    return separator;
}
