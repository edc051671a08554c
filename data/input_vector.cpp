/*
 * Reorders an image's pixels by the network's T_pattern and scales bytes to doubles in 0..1.
 */
#include "data/input_vector.h"

namespace {

// byte / 255 for every byte value, each the double nearest the exact quotient.
struct Byte_scale {
    double Value[256];
    Byte_scale() {
        for (int b = 0; b < 256; ++b) Value[b] = b / 255.0;
    }
};
const Byte_scale kScale;

}  // namespace

void Apply_T_pattern(const Network_state& s, const Image_record& source, Image_record& result) {
    result[0] = 1;
    for (int i = 1; i <= Y_max; ++i) {
        const T_pattern_pair& pair = s.T_pattern[i];
        // Pair x = 3, y = 2 reads source[31]; result must not be source itself, or overwritten
        // pixels would be read.
        result[i] = source[(pair.y - 1) * Image_side + pair.x];
    }
}

// Repeats the index formula of Apply_T_pattern, so the two must change together.
Pixel_order Pixel_order_of(const Network_state& s) {
    Pixel_order order;
    order[0] = 0;
    for (int i = 1; i <= Y_max; ++i)
        order[i] = static_cast<std::int16_t>((s.T_pattern[i].y - 1) * Image_side + s.T_pattern[i].x);
    return order;
}

void To_input_vector(const Image_record& record, Bounded_array<double, 0, Y_max>& vector) {
    // Set directly, because the table would turn a leading byte of 1 into 1/255.
    vector[0] = 1.0;
    for (int k = 1; k <= Y_max; ++k) vector[k] = kScale.Value[record[k]];
}
