/*
 * Formats numbers for a fault's place and finds the first non-finite entry in a stretch of an
 * array.
 */
#include "frame/failure_place.h"

#include <charconv>
#include <cmath>

std::string Place_number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Both ends are inclusive; first > last gives -1.
int First_not_finite(const double* values, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (!std::isfinite(values[i])) return i;
    return -1;
}
