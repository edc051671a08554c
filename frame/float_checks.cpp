/*
 * Turns raised floating-point flags into Quorbel_error and narrows extended values under the same
 * check.
 */
#include "frame/float_checks.h"

#include <cmath>
#include <limits>
#include <utility>

#include "frame/quorbel_error.h"

void Throw_float_fault(int raised, Failure_place place) {
    Clear_float_status();
    const char* message = (raised & FE_INVALID)     ? "Invalid floating point operation"
                          : (raised & FE_DIVBYZERO) ? "Floating point division by zero"
                                                    : "Floating point overflow";
    throw Quorbel_error(message, std::move(place));
}

double Store_checked(long double value) {
    Clear_float_status();
    // volatile keeps the conversion between the clear and the check, so an overflow raises its
    // flag there.
    volatile double stored = static_cast<double>(value);
    Check_float_status();
    return stored;
}
