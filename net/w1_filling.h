#pragma once
#include "frame/program.h"

// Reads r, B and A as the W1 stage does: "." and then "," become the decimal
// separator, then the real-number rule applies.
double Read_parameter(const std::string& text, char decimal_separator);

// The seed the W2 start values are drawn from: the run's fixed one when it has
// one, else the one typed into Seed_edit, else the clock. It is shown in Seed_used.
std::uint32_t Reseed(Program& p);
