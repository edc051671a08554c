#pragma once
// Counts of the operations an image costs, kept only in the counting build
// (QUORBEL_COUNT_WORK defined), where a test checks them against the costs the
// report gives. In every other build the counting calls compile to nothing.
#include <cstdint>

struct Work_counts {
    std::int64_t Sines = 0;
    std::int64_t Logistic_steps = 0;
    std::int64_t Multiply_adds = 0;
    std::int64_t Exponentials = 0;
};

#ifdef QUORBEL_COUNT_WORK
inline constexpr bool Counting_build = true;
#else
inline constexpr bool Counting_build = false;
#endif

// The counts since the program started or a test reset them.
inline Work_counts Counted_work;

inline void Count_work(std::int64_t Work_counts::*kind, std::int64_t n = 1) {
    if constexpr (Counting_build) Counted_work.*kind += n;
}
