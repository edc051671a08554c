#include "frame/float_checks.h"

#include <cmath>
#include <limits>

#include "frame/quorbel_error.h"

void Check_float_status() {
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (raised == 0) return;
    Clear_float_status();
    if (raised & FE_INVALID) throw Quorbel_error("Invalid floating point operation");
    if (raised & FE_DIVBYZERO) throw Quorbel_error("Floating point division by zero");
    throw Quorbel_error("Floating point overflow");
}

double Store_checked(long double value) {
    Clear_float_status();
    volatile double stored = static_cast<double>(value);
    Check_float_status();
    return stored;
}
