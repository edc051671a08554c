#pragma once
#include "frame/program.h"

// Reads r, B and A as the W1 stage does: "." and then "," become the decimal
// separator, then the real-number rule applies.
double Read_parameter(const std::string& text, char decimal_separator);

// The seed the W2 start values are drawn from: the fixed one when the run has
// one, else the clock.
std::uint32_t Reseed(Program& p);
