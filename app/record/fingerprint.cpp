/*
 * Reduces a network's arrays to 64-bit hashes by feeding their values, byte by byte, into a
 * running Fnv1a_64. Loop order is part of the result: swapping two loops gives another fingerprint
 * for the same network.
 */
#include "app/record/fingerprint.h"

#include <bit>
#include <cinttypes>
#include <cstdio>

void Fnv1a_64::Add(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // Shifts take the low byte first on any machine: 1.0 gives six 00 bytes, then F0, then 3F.
    for (int byte = 0; byte < 8; ++byte) Add_byte(static_cast<std::uint8_t>(bits >> (8 * byte)));
}

std::string Hex_16(std::uint64_t value) {
    // Sixteen digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

std::uint64_t W1_fingerprint(const Network_state& s) {
    Fnv1a_64 hash;
    for (int j = 1; j <= s.P; ++j)
        for (int i = 0; i <= Y_max; ++i) hash.Add(s.W1[i][j]);
    return hash.Value();
}

std::uint64_t Fh_fingerprint(const Network_state& s) {
    Fnv1a_64 hash;
    for (const auto* values : {&s.Hidden_max, &s.Hidden_min, &s.Hidden_mean})
        for (int j = 1; j <= s.P; ++j) hash.Add((*values)[j]);
    return hash.Value();
}

std::uint64_t W2_fingerprint(const Network_state& s) {
    Fnv1a_64 hash;
    // Row 0 counts here, unlike in W1, so P = 0 still hashes ten values.
    for (int j = 0; j <= s.P; ++j)
        for (int k = 0; k <= N_max; ++k) hash.Add(s.W2[j][k]);
    return hash.Value();
}

std::uint64_t T_pattern_fingerprint(const Network_state& s) {
    Fnv1a_64 hash;
    for (int i = 1; i <= Y_max; ++i)
        for (const std::int32_t value : {s.T_pattern[i].x, s.T_pattern[i].y})
            for (int byte = 0; byte < 4; ++byte)
                hash.Add_byte(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * byte)));
    return hash.Value();
}

void Add_outputs(Fnv1a_64& hash, const Network_state& s) {
    // Continues the caller's hash, so successive calls accumulate in order.
    for (int k = 0; k <= N_max; ++k) hash.Add(s.Output[k]);
}

