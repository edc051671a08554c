/*
 * Builds the 784 row and column pairs in the chosen order and renders a table as text with its
 * count first. The random order is the identity order shuffled in place.
 */
#include "data/t_pattern_tables.h"

#include <random>
#include <utility>

namespace {

// A uniform integer in 0..bound - 1, by rejection, so that the result depends on
// the generator's standard sequence alone and not on the library's distributions.
std::uint32_t Uniform_below(std::mt19937& generator, std::uint32_t bound) {
    // The largest multiple of bound within 2^32: 4294966816 for 784. A power of two gives 2^32
    // itself, which wraps to 0 and means no draw is refused.
    const std::uint32_t limit = static_cast<std::uint32_t>(0x100000000ull - 0x100000000ull % bound);
    for (;;) {
        const std::uint32_t draw = static_cast<std::uint32_t>(generator());
        if (limit == 0 || draw < limit) return draw % bound;
    }
}

}  // namespace

T_pattern_table Make_T_pattern(T_pattern_order order, std::uint32_t seed) {
    T_pattern_table table{};
    for (int index = 0; index < Y_max; ++index) {
        const int slow = index / Image_side + 1;
        const int fast = index % Image_side + 1;
        // Index 28 has slow 2 and fast 1: (2, 1) for Rows, otherwise (1, 2).
        table[index] = order == T_pattern_order::Rows ? T_pattern_pair{slow, fast} : T_pattern_pair{fast, slow};
    }
    if (order == T_pattern_order::Random) {
        std::mt19937 generator(seed);
        // Swapping alone keeps every pixel exactly once.
        for (int i = Y_max - 1; i > 0; --i)
            std::swap(table[i], table[Uniform_below(generator, static_cast<std::uint32_t>(i + 1))]);
    }
    return table;
}

std::string T_pattern_text(const T_pattern_table& table) {
    std::string text = std::to_string(Y_max) + "\n";
    for (const T_pattern_pair& pair : table) text += std::to_string(pair.x) + " " + std::to_string(pair.y) + "\n";
    return text;
}
