/*
 * Maps each arithmetic to its name and back, and words the refusal of one that a build lacks.
 */
#include "frame/arithmetic.h"

const char* Arithmetic_name(Arithmetic arithmetic) {
    switch (arithmetic) {
        case Arithmetic::Double: return "double";
        case Arithmetic::Float: return "float";
        default: return "x87";
    }
}

std::optional<Arithmetic> Arithmetic_of_name(const std::string& name) {
    // Compares with Arithmetic_name itself, so the two directions cannot disagree; the match is
    // exact, case included.
    for (Arithmetic a : {Arithmetic::X87, Arithmetic::Double, Arithmetic::Float})
        if (name == Arithmetic_name(a)) return a;
    return std::nullopt;
}

bool Arithmetic_in_build(Arithmetic arithmetic, bool x87_in_build) {
    return arithmetic != Arithmetic::X87 || x87_in_build;
}

std::string Arithmetic_names_in_build(bool x87_in_build) {
    return x87_in_build ? Arithmetic_names : "double or float";
}

std::string Arithmetic_not_in_build(Arithmetic arithmetic) {
    // Passes false whatever this build is, as the message describes one without x87.
    return std::string("the ") + Arithmetic_name(arithmetic) +
           " arithmetic is not in this build (its long double is not the x87 extended format); it computes in " +
           Arithmetic_names_in_build(false);
}
