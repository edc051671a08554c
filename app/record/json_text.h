#pragma once
// Texts the user typed, made fit for the JSON report. JSON strings are UTF-8,
// while a name typed on a Latin-1 terminal or taken from a file name is any bytes.
#include <string>
#include <string_view>

namespace record {

bool Is_valid_utf8(std::string_view text);

// The text with every byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD, the replacement character; valid text comes back as it was.
std::string Valid_utf8(std::string_view text);

// The text for a message: well-formed sequences as they are, every other byte as
// \xHH, so that the user sees which bytes were replaced.
std::string Bytes_shown(std::string_view text);

}  // namespace record
