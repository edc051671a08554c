#pragma once
// Floating-point faults become errors with the texts the user reads; underflow and
// inexact results pass silently. Loops clear the status flags before an item and
// test them after it, so the hot loops themselves carry no checks.
#include <cfenv>

#include "frame/failure_place.h"

inline void Clear_float_status() { std::feclearexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }

// The faults among invalid operation, division by zero and overflow raised since
// the last clear; 0 for none.
inline int Raised_float_faults() { return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW); }

// Clears the flags and throws Quorbel_error for the first of `raised`, in the
// order invalid, division by zero, overflow, telling `place`.
[[noreturn]] void Throw_float_fault(int raised, Failure_place place = {});

// Throws Quorbel_error for an invalid operation, a division by zero or an overflow
// raised since the last clear.
inline void Check_float_status() {
    if (const int raised = Raised_float_faults()) Throw_float_fault(raised);
}

// The same, and the error tells where: `place()` runs on a fault alone, so a loop
// pays nothing for it on the items that pass. The flags are read before it runs:
// what the place computes does not change the message.
template <class Place>
void Check_float_status(Place&& place) {
    if (const int raised = Raised_float_faults()) Throw_float_fault(raised, place());
}

// Rounds an extended value to double as it is stored, raising the overflow error
// when it lies beyond the double range.
double Store_checked(long double value);
