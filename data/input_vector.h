#pragma once
// Reordering an image by the T-pattern, and an image as the network's input vector.
#include "state/network_state.h"

// result[0] = 1; result[i] = source[(T_pattern[i].y - 1) * 28 + T_pattern[i].x].
void Apply_T_pattern(const Network_state& s, const Image_record& source, Image_record& result);

// vector[0] = 1.0; vector[k] = record[k] / 255.
void To_input_vector(const Image_record& record, Bounded_array<double, 0, Y_max>& vector);
