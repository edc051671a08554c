#pragma once
// Text to number and back, by the rules the edits and labels follow.
#include <cstdint>
#include <optional>
#include <string>

// Optional leading blanks, optional sign, then decimal digits or hexadecimal
// digits after "$", "x" or "0x"; nothing after the digits; within 32 bits.
// Throws Quorbel_error "'<text>' is not a valid integer value".
std::int32_t Text_to_int(const std::string& text);

// The seed typed into the "Runs" page: blanks only mean none (the clock gives
// it); else optional blanks, decimal digits, optional blanks, 0 to 4294967295.
// Throws Quorbel_error "'<text>' is not a valid seed".
std::optional<std::uint32_t> Text_to_seed(const std::string& text);

// Optional blanks, optional sign, digits with at most one `decimal_separator`,
// optional exponent, optional blanks. Formed in extended precision.
// Throws "'<text>' is not a valid floating point value"; a value beyond the
// double range throws "Floating point overflow" when it is stored.
long double Text_to_extended(const std::string& text, char decimal_separator);
double Text_to_double(const std::string& text, char decimal_separator);

// Whole numbers in plain decimal digits.
std::string Int_to_text(long long value);
// The general format: at most 15 significant digits, no trailing zeros.
std::string Format_general(double value, char decimal_separator);
// Fixed notation with exactly two decimals.
std::string Format_fixed2(double value, char decimal_separator);

// The decimal separator of the user's locale.
char Locale_decimal_separator();
