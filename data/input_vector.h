#pragma once
// Reordering an image by the T-pattern, and an image as the network's input vector.
#include <array>
#include <cstdint>

#include "state/network_state.h"

// result[0] = 1; result[i] = source[(T_pattern[i].y - 1) * 28 + T_pattern[i].x].
void Apply_T_pattern(const Network_state& s, const Image_record& source, Image_record& result);

// Apply_T_pattern's order as a table: input i is the record's byte order[i]
// (order[0] = 0, the bias). Formed once for a T-pattern, it spares each image
// the pattern's pairs; the passes of double and float read it.
using Pixel_order = std::array<std::int16_t, Y_max + 1>;
Pixel_order Pixel_order_of(const Network_state& s);

// vector[0] = 1.0; vector[k] = record[k] / 255.
void To_input_vector(const Image_record& record, Bounded_array<double, 0, Y_max>& vector);
