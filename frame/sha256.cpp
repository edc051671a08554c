/*
 * Computes SHA-256 over bytes in memory or a file read in blocks of 1 MiB. Both entry points feed
 * one Sha256 object through Add, which gathers 64-byte blocks and mixes each full one into state_;
 * Hex then pads the message and prints the state. An object serves one message: Hex alters the
 * state, so it comes last and once.
 */
#include "frame/sha256.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/quorbel_error.h"

// The project's own SHA-256 (FIPS 180-4), so that the programs need no crypto
// library on any platform: the digests only name data files, at a few hundred
// megabytes a second, which is ample for the MNIST files.
namespace {

constexpr std::array<std::uint32_t, 64> Round_constants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined.
constexpr std::uint32_t Rotate_right(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

class Sha256 {
public:
    // Takes the message in pieces of any size. With filled_ at 60 and 10 bytes given, 4 complete
    // the block, it is compressed, and 6 start the next. Between calls filled_ stays below 64, so
    // each turn of the loop takes at least one byte.
    void Add(const unsigned char* data, std::size_t size) {
        length_ += size;
        while (size > 0) {
            const std::size_t take = std::min(size, block_.size() - filled_);
            std::memcpy(block_.data() + filled_, data, take);
            filled_ += take;
            data += take;
            size -= take;
            if (filled_ == block_.size()) {
                Compress();
                filled_ = 0;
            }
        }
    }

    std::string Hex() {
        // The padding: a one bit, zeros, and the message's length in bits, big-endian.
        const std::uint64_t bits = length_ * 8;
        const unsigned char one = 0x80, zero = 0;
        // The padding passes through Add too and raises length_, so the bit count had to be taken
        // before it. After "abc" this byte makes filled_ 4 and 52 zeros bring it to 56. If it
        // lands past 56, the zeros finish that block and run on to 56 in the next.
        Add(&one, 1);
        while (filled_ != 56) Add(&zero, 1);
        unsigned char length[8];
        for (int k = 0; k < 8; ++k) length[k] = static_cast<unsigned char>(bits >> (56 - 8 * k));
        // These 8 bytes fill the block from 56 to 64, so Add compresses it and state_ is final.
        Add(length, 8);
        static const char Digits[] = "0123456789abcdef";
        std::string text;
        for (std::uint32_t word : state_)
            for (int shift = 28; shift >= 0; shift -= 4) text += Digits[(word >> shift) & 15];
        return text;
    }

private:
    void Compress() {
        std::uint32_t w[64];
        // Bytes are read big-endian on any machine, and widened before the shift because a
        // promoted signed int cannot hold 0x80 << 24.
        for (int t = 0; t < 16; ++t)
            w[t] = std::uint32_t{block_[4 * t]} << 24 | std::uint32_t{block_[4 * t + 1]} << 16 |
                   std::uint32_t{block_[4 * t + 2]} << 8 | std::uint32_t{block_[4 * t + 3]};
        // Each new word needs those 2, 7, 15 and 16 places back, hence the start at 16. Unsigned
        // sums wrap modulo 2^32, as the algorithm requires.
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = Rotate_right(w[t - 15], 7) ^ Rotate_right(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = Rotate_right(w[t - 2], 17) ^ Rotate_right(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t t1 = h + (Rotate_right(e, 6) ^ Rotate_right(e, 11) ^ Rotate_right(e, 25)) +
                                     ((e & f) ^ (~e & g)) + Round_constants[t] + w[t];
            const std::uint32_t t2 =
                (Rotate_right(a, 2) ^ Rotate_right(a, 13) ^ Rotate_right(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // t1 and t2 are already taken from the old values; the shift runs from h down so that
            // each variable is copied before it is overwritten.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the old state, not replacing it, chains this block to those before.
        state_[0] += a;
        state_[1] += b;
        state_[2] += c;
        state_[3] += d;
        state_[4] += e;
        state_[5] += f;
        state_[6] += g;
        state_[7] += h;
    }

    std::array<std::uint32_t, 8> state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::array<unsigned char, 64> block_{};
    std::size_t filled_ = 0;
    std::uint64_t length_ = 0;
};

struct File_close {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string Sha256_hex(std::string_view bytes) {
    Sha256 digest;
    digest.Add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest.Hex();
}

std::string Sha256_hex_of_file(const std::string& path) {
    std::unique_ptr<std::FILE, File_close> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        // Saved at once, since building the message may change errno.
        const int reason = errno;
        throw Quorbel_error("Cannot open file \"" + path + "\". " + std::strerror(reason));
    }
    Sha256 digest;
    std::vector<unsigned char> block(1 << 20);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
        if (got > 0) digest.Add(block.data(), got);
        // A short read means the end or an error; ferror below tells which.
        if (got < block.size()) break;
    }
    if (std::ferror(file.get())) throw Quorbel_error("Cannot read file \"" + path + "\"");
    return digest.Hex();
}
