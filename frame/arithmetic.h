#pragma once
// The arithmetic a network is computed in. x87 is the program's own: extended
// intermediates, doubles stored, the C library's sinl and expl. double and
// float are a device's: every value and every operation of that type, with the
// sine and exponential of net/network_math.inc, so that a device running the
// exported network computes the program's very bits.
#include <optional>
#include <string>
#include <type_traits>

enum class Arithmetic { X87, Double, Float };

// "x87", "double", "float": the names the user types and the records carry.
const char* Arithmetic_name(Arithmetic arithmetic);

// The arithmetic of a name above; nothing for any other text.
std::optional<Arithmetic> Arithmetic_of_name(const std::string& name);

// "x87, double or float", for messages.
inline constexpr const char* Arithmetic_names = "x87, double or float";

// Calls f(std::type_identity<R>{}) once, R the arithmetic's type: long double
// for x87, else double or float. A stage chooses its loops here, once, and
// never per element.
template <class F>
decltype(auto) With_arithmetic(Arithmetic arithmetic, F&& f) {
    switch (arithmetic) {
        case Arithmetic::Double: return f(std::type_identity<double>{});
        case Arithmetic::Float: return f(std::type_identity<float>{});
        default: return f(std::type_identity<long double>{});
    }
}
