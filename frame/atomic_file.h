#pragma once
// Files the program writes for the user, written whole or not at all: the bytes go
// to a temporary file beside the target, which is then renamed over it. A reader
// sees the old file or the new one, never a half-written one.
//
// The path is taken as any Unix tool takes it: a symbolic link is followed and the
// file it points to is replaced (the link stays); a character device or a FIFO,
// such as /dev/null or /dev/stdout, is written in place, since it cannot be
// replaced, and so is an open file named through /proc (/dev/stdout redirected to
// a file), at its end; a folder, or any other kind of file, is refused.
#include <string>
#include <string_view>

// Throws Quorbel_error naming the file and the reason; the temporary file is then
// gone and the target as it was.
void Write_file_atomically(const std::string& path, std::string_view bytes);
