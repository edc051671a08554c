#pragma once
#include "frame/failure_place.h"
#include "frame/program.h"

// Reads r, B and A as the W1 stage does: "." and then "," become the decimal
// separator, then the real-number rule applies.
double Read_parameter(const std::string& text, char decimal_separator);

// W1 columns 1..P from s.r, s.A and s.B in `arithmetic`: the seed column, then
// the recurrence. Each element is checked as it is stored; the overflow error
// leaves W1 filled up to the element before it.
void Fill_W1(Network_state& s, Arithmetic arithmetic = Arithmetic::X87);

// True when r, A and B (in T, double or float) are such that no seed and no
// step of the fill in T can raise a fault: 0 <= r <= 2, |A| <= 1, |B| >= 1.
// The vector path then stores the rows without checking the seeds first.
template <class T>
bool W1_faults_ruled_out(T r, T A, T B);

// The place of a W1 element whose forming raised a fault: its row (the pixel i)
// and column (the neuron j), and the element it came from, the last finite one
// (none in the seed column, which comes from A and B).
Failure_place W1_failure_place(const Network_state& s, int row, int column);

// The seed the W2 start values are drawn from: the run's fixed one when it has
// one, else the one typed into Seed_edit, else the clock. It is shown in Seed_used.
std::uint32_t Reseed(Program& p);
