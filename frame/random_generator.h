#pragma once
// The uniform generator that seeds W2: a 32-bit linear congruential state,
// s = s * 134775813 + 1 (mod 2^32), each draw returning s / 2^32 in [0, 1).
#include <cstdint>

class Random_generator {
public:
    void Seed(std::uint32_t seed) { state_ = seed; }
    std::uint32_t State() const { return state_; }
    double Next() {
        state_ = state_ * 134775813u + 1u;
        return static_cast<double>(state_) / 4294967296.0;  // exact: a multiple of 2^-32
    }

private:
    std::uint32_t state_ = 0;
};
