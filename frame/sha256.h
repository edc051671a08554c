#pragma once
// SHA-256 digests of data files, so that a result can name exactly the files it
// came from.
#include <string>
#include <string_view>

// 64 lowercase hexadecimal digits.
std::string Sha256_hex(std::string_view bytes);

// The digest of a whole file's bytes, read in blocks. Throws Quorbel_error naming
// the file when it cannot be opened or read.
std::string Sha256_hex_of_file(const std::string& path);
