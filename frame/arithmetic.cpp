#include "frame/arithmetic.h"

const char* Arithmetic_name(Arithmetic arithmetic) {
    switch (arithmetic) {
        case Arithmetic::Double: return "double";
        case Arithmetic::Float: return "float";
        default: return "x87";
    }
}

std::optional<Arithmetic> Arithmetic_of_name(const std::string& name) {
    for (Arithmetic a : {Arithmetic::X87, Arithmetic::Double, Arithmetic::Float})
        if (name == Arithmetic_name(a)) return a;
    return std::nullopt;
}
