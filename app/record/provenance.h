#pragma once
// Where a run's results come from: the build, the machine, the moment, the data
// files and the command. Read from the operating system, nothing typed in.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/record/run_result.h"

namespace record {

// Everything known before the run: the build, the CPU, the host, the start time
// with its zone, the load average, and the command line.
Provenance Provenance_at_start(const std::vector<std::string>& command_line);

// The SHA-256 of the four MNIST files and of the T-pattern file, relative to the
// working directory.
std::vector<File_hash> Data_file_hashes(const std::string& t_pattern_name);

// 64 lowercase hexadecimal digits; unset when the file cannot be read.
std::optional<std::string> Sha256_of_file(const std::string& path);

// The C library whose sinl and expl the x87 arithmetic's results depend on
// ("glibc 2.36", "MinGW-w64 ..."); empty in a build without x87.
std::string X87_math_library();

// "2026-12-22T10:31:07+01:00": local time, with the offset from UTC.
std::string Iso_8601_local(std::time_t t);

}  // namespace record
