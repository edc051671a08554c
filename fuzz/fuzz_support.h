#pragma once
// What the harnesses share: a check that stops the fuzzer with a message, and a
// private working folder for the data files the program opens by relative path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A property that must always hold. A failure prints what went wrong and aborts,
// which libFuzzer reports as a crash and keeps the input that caused it.
#define FUZZ_CHECK(condition, ...)                                                         \
    do {                                                                                   \
        if (!(condition)) fuzz_support::Fail(__FILE__, __LINE__, #condition, __VA_ARGS__); \
    } while (false)

namespace fuzz_support {

[[noreturn]] void Fail(const char* file, int line, const char* condition, const std::string& detail);

// Makes a new folder under the system's temporary folder the working directory
// for the rest of the process and removes it when the process ends normally.
// libFuzzer's own paths must therefore be absolute (scripts/fuzz.sh makes them so).
void Enter_private_folder();

// Writes `bytes` to the relative `path` (its folder must exist), replacing it.
void Write_file(const char* path, std::string_view bytes);

// Bytes of the fuzzer's input as text, for messages.
std::string Printable(std::string_view bytes);

}  // namespace fuzz_support
