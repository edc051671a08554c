#pragma once
// Floating-point faults become errors with the texts the user reads; underflow and
// inexact results pass silently. Loops clear the status flags before an item and
// test them after it, so the hot loops themselves carry no checks.
#include <cfenv>

inline void Clear_float_status() { std::feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }

// Throws Quorbel_error for an invalid operation, a division by zero or an overflow
// raised since the last clear.
void Check_float_status();

// Rounds an extended value to double as it is stored, raising the overflow error
// when it lies beyond the double range.
double Store_checked(long double value);
