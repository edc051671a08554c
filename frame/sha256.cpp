#include "frame/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "frame/quorbel_error.h"

namespace {

struct Context_free {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct File_close {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Digests whatever `feed` passes to its argument, in any number of pieces.
template <class Feed>
std::string Digest(Feed&& feed) {
    std::unique_ptr<EVP_MD_CTX, Context_free> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw Quorbel_error("SHA-256 is not available");
    feed([&](const void* data, std::size_t size) {
        if (EVP_DigestUpdate(context.get(), data, size) != 1) throw Quorbel_error("SHA-256 failed");
    });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) throw Quorbel_error("SHA-256 failed");
    static const char Hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int k = 0; k < length; ++k) {
        text += Hex[digest[k] >> 4];
        text += Hex[digest[k] & 15];
    }
    return text;
}

}  // namespace

std::string Sha256_hex(std::string_view bytes) {
    return Digest([&](auto&& add) { add(bytes.data(), bytes.size()); });
}

std::string Sha256_hex_of_file(const std::string& path) {
    std::unique_ptr<std::FILE, File_close> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        const int reason = errno;
        throw Quorbel_error("Cannot open file \"" + path + "\". " + std::strerror(reason));
    }
    return Digest([&](auto&& add) {
        std::vector<unsigned char> block(1 << 20);
        for (;;) {
            const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
            if (got > 0) add(block.data(), got);
            if (got < block.size()) break;
        }
        if (std::ferror(file.get())) throw Quorbel_error("Cannot read file \"" + path + "\"");
    });
}
