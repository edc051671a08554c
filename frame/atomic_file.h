#pragma once
// Files the program writes for the user, written whole or not at all: the bytes go
// to a temporary file beside the target, which is then renamed over it. A reader
// sees the old file or the new one, never a half-written one.
#include <string>
#include <string_view>

// Throws Quorbel_error naming the file and the reason; the temporary file is then
// gone and the target as it was.
void Write_file_atomically(const std::string& path, std::string_view bytes);
