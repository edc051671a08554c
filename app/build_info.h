#pragma once
// What a program says about the build it comes from: the version, the compiler
// and its flags. Shown by --version and kept with a run's results, so that a
// result can be traced to the code and the arithmetic that made it.
#include <string>

struct Build_information {
    std::string Version;          // `git describe --always --dirty` when built, else Project_version
    std::string Project_version;  // the version CMake's project() names
    std::string Compiler;         // id and version, for example "GNU 12.2.0"
    std::string Build_type;       // CMAKE_BUILD_TYPE, for example "RelWithDebInfo"
    std::string Cxx_flags;        // the C++ flags of that build type, the project's own options included
};

const Build_information& Build_info();

// What --version prints: "PROGRAM VERSION (Quorbel PROJECT_VERSION)", then a
// line each for the compiler, the build type and the flags.
std::string Version_text(const std::string& program);
