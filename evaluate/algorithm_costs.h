#pragma once
// What one test image costs each test algorithm (3: the stored matrix, 2: one
// regenerated column, 1: every weight regenerated, 4: row by row, one weight at a
// time beside the P sums): the memory it holds and
// reads, from the sizes of the members and buffers it uses, and the operations
// it performs. The counting build checks the operations against the code.
#include <cstdint>

#include "net/work_count.h"

struct Memory_bytes {
    std::int64_t W1 = 0;        // of the first layer, held while classifying
    std::int64_t W1_tiles = 0;  // the weight source's own tile buffers
    // Read for every image besides W1:
    std::int64_t W2 = 0;        // rows 0..P
    std::int64_t Fh = 0;        // maximum, minimum and mean of neurons 1..P
    std::int64_t T_pattern = 0;
    std::int64_t Input = 0;     // the input vector Y
    std::int64_t Image = 0;     // the image record
    std::int64_t Other() const { return W2 + Fh + T_pattern + Input + Image; }
};

// `algorithm` is 3, 2, 1 or 4; P the number of hidden neurons.
Memory_bytes Memory_per_algorithm(int algorithm, int P);
Work_counts Work_per_image(int algorithm, int P);
