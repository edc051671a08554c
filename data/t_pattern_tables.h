#pragma once
// Whole T-pattern tables, as the quorbel-tpattern command writes them.
#include <array>
#include <cstdint>
#include <string>

#include "state/network_state.h"

enum class T_pattern_order {
    Identity,  // x (the row) running fastest: the inputs follow the record's column-by-column order
    Rows,      // y (the column) running fastest: the inputs follow the file's row-by-row order
    Random,    // a permutation of the 784 pixels drawn from a seed
};

// Entry i of the table at index i - 1; every pixel appears exactly once.
using T_pattern_table = std::array<T_pattern_pair, Y_max>;

// The seed matters only for Random; the same seed gives the same table on every platform.
T_pattern_table Make_T_pattern(T_pattern_order order, std::uint32_t seed = 0);

// The file's text: the count 784 on the first line, then one "x y" pair a line.
std::string T_pattern_text(const T_pattern_table& table);
