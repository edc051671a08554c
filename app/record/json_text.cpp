#include "app/record/json_text.h"

#include <cstdio>

namespace record {
namespace {

// The length of the well-formed UTF-8 sequence at `text[at]`, or 0 when the byte
// there starts none (overlong forms, surrogates and code points beyond U+10FFFF
// are not well-formed).
std::size_t Sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// Copies the well-formed sequences and gives every other byte to `replace`.
template <class Replace>
std::string Rewritten(std::string_view text, Replace&& replace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = Sequence_length(text, at)) {
            out.append(text.substr(at, length));
            at += length;
        } else {
            replace(out, static_cast<unsigned char>(text[at]));
            ++at;
        }
    }
    return out;
}

}  // namespace

bool Is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Sequence_length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string Valid_utf8(std::string_view text) {
    return Rewritten(text, [](std::string& out, unsigned char) { out += "\xEF\xBF\xBD"; });
}

std::string Bytes_shown(std::string_view text) {
    return Rewritten(text, [](std::string& out, unsigned char byte) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
    });
}

}  // namespace record
