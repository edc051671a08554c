// The conversions of the edits' texts: Text_to_int (P, the epochs, the viewer's
// numbers), Text_to_double under either decimal separator, and the W1 stage's
// reading of r, A and B, which takes "." and "," alike.
//
// What must hold for any text: a conversion either gives a value, or fails with
// exactly its message and with no other kind of error. A whole number prints as
// decimal digits that convert back to the same number, and agrees with the C
// library's reading of the same digits. A real number printed with 17 significant
// digits converts back to the same double, bit for bit; its shown form (15
// digits) converts and shows the same again (below the top of the double range);
// and it lies within one unit in the last place of the C library's reading.
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/quorbel_error.h"
#include "frame/text_number.h"
#include "fuzz_support.h"
#include "net/w1_filling.h"

using fuzz_support::Printable;

namespace {

// What an error's what() shows of a message: the text up to a NUL character.
std::string As_shown(const std::string& message) { return message.substr(0, message.find('\0')); }

void Check_int(const std::string& text) {
    std::int32_t value = 0;
    try {
        value = Text_to_int(text);
    } catch (const Quorbel_error& e) {
        FUZZ_CHECK(e.what() == As_shown("'" + text + "' is not a valid integer value"),
                   "Text_to_int(\"" + Printable(text) + "\") failed with \"" + e.what() + "\"");
        return;
    }
    const std::string printed = Int_to_text(value);
    FUZZ_CHECK(Text_to_int(printed) == value, "\"" + printed + "\" does not convert back");

    // The accepted text is blanks, a sign, then digits or a hexadecimal prefix and digits.
    std::size_t i = text.find_first_not_of(' ');
    FUZZ_CHECK(i != std::string::npos, "blanks only accepted");
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    int base = 10;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        base = 16;
        ++i;
    } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        base = 16;
        i += 2;
    }
    const std::string digits = text.substr(i);
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(digits.c_str(), &end, base);
    FUZZ_CHECK(errno == 0 && end && *end == '\0' && !digits.empty() && digits.find_first_of("+- ") == std::string::npos,
               "\"" + Printable(text) + "\" accepted as " + printed);
    if (base == 10) {
        const long long expected = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
        FUZZ_CHECK(expected == value, "\"" + Printable(text) + "\" read as " + printed);
    } else {
        // Hexadecimal digits give the 32 bits of the number.
        FUZZ_CHECK(magnitude <= 0xFFFFFFFFull, "\"" + Printable(text) + "\" beyond 32 bits accepted");
        const std::uint32_t bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
        FUZZ_CHECK(std::bit_cast<std::int32_t>(bits) == value, "\"" + Printable(text) + "\" read as " + printed);
    }
}

std::string With_separator(std::string text, char separator) {
    for (char& c : text)
        if (c == '.') c = separator;
    return text;
}

// `shown` is the text the conversion saw, for the message.
void Check_real_value(double value, const std::string& shown, const std::string& plain, char separator) {
    FUZZ_CHECK(std::isfinite(value), "\"" + Printable(shown) + "\" gave a value that is not finite");

    char exact[64];
    std::snprintf(exact, sizeof exact, "%.17G", value);
    const std::string exact_text = With_separator(exact, separator);
    const double back = Text_to_double(exact_text, separator);
    FUZZ_CHECK(std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(value),
               "\"" + exact_text + "\" does not convert back to the value of \"" + Printable(shown) + "\"");

    // The shown form converts and shows the same again - except at the very top of
    // the double range, where 15 digits round beyond the largest double.
    const std::string general = Format_general(value, separator);
    try {
        const double general_value = Text_to_double(general, separator);
        FUZZ_CHECK(Format_general(general_value, separator) == general,
                   "the shown form \"" + general + "\" is not stable");
    } catch (const Quorbel_error& e) {
        FUZZ_CHECK(std::string(e.what()) == "Floating point overflow" && std::fabs(value) >= 1.797693134862315e308,
                   "the shown form \"" + general + "\" fails with \"" + e.what() + "\"");
    }

    // The C library reads the same digits to within one unit in the last place
    // (the program rounds twice: to extended, then to double).
    const double library = std::strtod(plain.c_str(), nullptr);
    const bool near = library == value || std::nextafter(library, value) == value;
    FUZZ_CHECK(near, "\"" + Printable(shown) + "\" read as " + exact + ", the C library reads " +
                         std::to_string(library));
}

// The text with the separator made a point, for the C library.
std::string Plain(const std::string& text, char separator) {
    std::string plain = text;
    for (char& c : plain)
        if (c == separator) c = '.';
    return plain;
}

void Check_double(const std::string& text, char separator) {
    double value = 0;
    try {
        value = Text_to_double(text, separator);
    } catch (const Quorbel_error& e) {
        const std::string message = e.what();
        FUZZ_CHECK(message == As_shown("'" + text + "' is not a valid floating point value") ||
                       message == "Floating point overflow",
                   "Text_to_double(\"" + Printable(text) + "\", '" + separator + "') failed with \"" + message + "\"");
        if (message == "Floating point overflow") {
            const double library = std::strtod(Plain(text, separator).c_str(), nullptr);
            FUZZ_CHECK(std::isinf(library), "\"" + Printable(text) + "\" overflows, the C library reads " +
                                                std::to_string(library));
        }
        return;
    }
    Check_real_value(value, text, Plain(text, separator), separator);
}

void Check_parameter(const std::string& text, char separator) {
    // What the stage converts: both "." and "," become the separator.
    std::string replaced = text;
    for (char& c : replaced)
        if (c == '.' || c == ',') c = separator;
    double value = 0;
    try {
        value = Read_parameter(text, separator);
    } catch (const Quorbel_error& e) {
        const std::string message = e.what();
        FUZZ_CHECK(message == As_shown("'" + replaced + "' is not a valid floating point value") ||
                       message == "Floating point overflow",
                   "Read_parameter(\"" + Printable(text) + "\") failed with \"" + message + "\"");
        return;
    }
    // The same as converting the replaced text directly.
    const double direct = Text_to_double(replaced, separator);
    FUZZ_CHECK(std::bit_cast<std::uint64_t>(direct) == std::bit_cast<std::uint64_t>(value),
               "Read_parameter(\"" + Printable(text) + "\") differs from converting \"" + Printable(replaced) + "\"");
    Check_real_value(value, replaced, Plain(replaced, separator), separator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256) return -1;  // the edits hold short texts; longer ones add nothing
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check_int(text);
    for (char separator : {'.', ','}) {
        Check_double(text, separator);
        Check_parameter(text, separator);
    }
    return 0;
}
