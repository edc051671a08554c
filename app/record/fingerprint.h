#pragma once
// Fingerprints of a run: FNV-1a 64 over doubles, each taken as its 8 bytes in
// little-endian order whatever the machine's order, so that two runs - or two
// machines - can show in 16 hexadecimal digits that they computed the same numbers.
// A saved network carries them too, so that a reader can tell it is whole.
#include <cstdint>
#include <string>

#include "state/network_state.h"

class Fnv1a_64 {
public:
    static constexpr std::uint64_t Offset_basis = 14695981039346656037ull;
    static constexpr std::uint64_t Prime = 1099511628211ull;

    void Add_byte(std::uint8_t byte) {
        hash_ ^= byte;
        hash_ *= Prime;
    }
    void Add(double value);
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = Offset_basis;
};

// 16 lowercase hexadecimal digits.
std::string Hex_16(std::uint64_t value);

// W1[i][j] for j = 1..P (outer) and i = 0..784 (inner).
std::uint64_t W1_fingerprint(const Network_state& s);
// Hidden_max[1..P], then Hidden_min[1..P], then Hidden_mean[1..P].
std::uint64_t Fh_fingerprint(const Network_state& s);
// W2[0..P][0..9], row by row.
std::uint64_t W2_fingerprint(const Network_state& s);
// T_pattern[1..784], x then y of each pair, each as its 4 bytes in little-endian order.
std::uint64_t T_pattern_fingerprint(const Network_state& s);
// Adds Output[0..9] to `hash`.
void Add_outputs(Fnv1a_64& hash, const Network_state& s);

