/*
 * Ends the process on a failed check, formats input bytes for messages, and keeps data files in a
 * temporary folder: once that is current, relative writes land there, and a failed write ends
 * through the same abort.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fuzz_support {

namespace {
std::filesystem::path private_folder;

void Remove_private_folder() {
    std::error_code error;
    // Step out first, so the folder being removed is no longer the working directory.
    std::filesystem::current_path("/", error);
    std::filesystem::remove_all(private_folder, error);
}
}  // namespace

void Fail(const char* file, int line, const char* condition, const std::string& detail) {
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n  %s\n", file, line, condition, detail.c_str());
    std::fflush(stderr);
    // abort skips the atexit handlers, so the private folder stays on disk after a failed check.
    std::abort();
}

void Enter_private_folder() {
    // mkdtemp overwrites the X's in place, so the string then holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbel-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    private_folder = pattern;
    std::filesystem::current_path(private_folder);
    std::atexit(Remove_private_folder);
}

void Write_file(const char* path, std::string_view bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) Fail(__FILE__, __LINE__, "fopen", std::string("cannot write ") + path);
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first: it flushes buffered bytes, and must run even after a short write.
    if (std::fclose(f) != 0 || !written) Fail(__FILE__, __LINE__, "fwrite", std::string("cannot write ") + path);
}

std::string Printable(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        // A backslash is escaped too, so a literal \x0A in the input differs from byte 10.
        if (c >= 32 && c < 127 && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
        // Tested after each byte, so at most 304 characters precede the dots.
        if (text.size() > 300) return text + "...";
    }
    return text;
}

}  // namespace fuzz_support
