#pragma once
// The arithmetic a network is computed in. x87 is the program's own: extended
// intermediates, doubles stored, the C library's sinl and expl. double and
// float are a device's: every value and every operation of that type, with the
// sine and exponential of net/network_math.inc, so that a device running the
// exported network computes the program's very bits.
#include <optional>
#include <string>
#include <type_traits>

#include "frame/quorbel_error.h"
#include "state/dimensions.h"

enum class Arithmetic { X87, Double, Float };

// "x87", "double", "float": the names the user types and the records carry.
const char* Arithmetic_name(Arithmetic arithmetic);

// The arithmetic of a name above; nothing for any other text.
std::optional<Arithmetic> Arithmetic_of_name(const std::string& name);

// "x87, double or float", for messages.
inline constexpr const char* Arithmetic_names = "x87, double or float";

// Whether a build computes in the arithmetic: every one where long double is
// the x87 format (`x87_in_build`, this build's by default), else double and
// float only.
bool Arithmetic_in_build(Arithmetic arithmetic, bool x87_in_build = Long_double_is_x87);

// "x87, double or float", or "double or float" in a build without x87.
std::string Arithmetic_names_in_build(bool x87_in_build = Long_double_is_x87);

// Why a build without x87 refuses it, naming what it has: "the x87 arithmetic
// is not in this build (...); it computes in double or float".
std::string Arithmetic_not_in_build(Arithmetic arithmetic);

// Calls f(std::type_identity<R>{}) once, R the arithmetic's type: long double
// for x87, else double or float. A stage chooses its loops here, once, and
// never per element.
template <class F>
decltype(auto) With_arithmetic(Arithmetic arithmetic, F&& f) {
    switch (arithmetic) {
        case Arithmetic::Double: return f(std::type_identity<double>{});
        case Arithmetic::Float: return f(std::type_identity<float>{});
        default:
            // A long double that is not x87 would give other bits, silently.
            if (!Long_double_is_x87) throw Quorbel_error(Arithmetic_not_in_build(arithmetic));
            return f(std::type_identity<long double>{});
    }
}
