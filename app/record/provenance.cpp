/*
 * Gathers what is needed to tell later how and where a run was made: the build, the processor, the
 * host, the start time, the load, the command line and the hashes of the data files.
 * Provenance_at_start calls the small platform helpers once each or so and fills one record. A
 * fact the machine does not give is left empty instead of ending the run.
 */
#include "app/record/provenance.h"

#include <stdlib.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __GLIBC__
#include <gnu/libc-version.h>
#endif

#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "app/build_info.h"
#include "frame/paths.h"
#include "frame/sha256.h"
#include "state/dimensions.h"

namespace record {

namespace {

// The value of the first "key : value" line of /proc/cpuinfo with this key.
std::string Cpu_info(const std::string& key) {
    // Where this file does not exist the stream fails to open, the loop does not run and the
    // result is empty.
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The keys are padded with tabs before the colon. "cpu MHz", two tabs, ": 2400.000" gives
        // the name "cpu MHz" and the value "2400.000".
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (name != key) continue;
        std::size_t start = colon + 1;
        while (start < line.size() && line[start] == ' ') ++start;
        return line.substr(start);
    }
    return "";
}

std::string Host_name() {
    char name[256] = {};
#ifdef _WIN32
    // One byte less than the array, which starts as zeros, so the name ends in a zero even when it
    // is cut.
    DWORD size = sizeof name - 1;
    if (!::GetComputerNameA(name, &size)) return "";
#else
    if (::gethostname(name, sizeof name - 1) != 0) return "";
#endif
    return name;
}

// The local time of t and its offset from UTC in seconds.
std::tm Local_time(std::time_t t, long& offset_seconds) {
    std::tm local{};
#ifdef _WIN32
    // Windows' tm has no offset: the local time read as UTC gives it.
    ::localtime_s(&local, &t);
    // _mkgmtime may adjust the structure it is given, so it works on a copy. At 12:00 UTC with a
    // local time of 14:00 the difference is 7200 seconds.
    std::tm copy = local;
    offset_seconds = static_cast<long>(::_mkgmtime(&copy) - t);
#else
    ::localtime_r(&t, &local);
    offset_seconds = local.tm_gmtoff;
#endif
    return local;
}

bool Load_average(std::array<double, 3>& load) {
#ifdef _WIN32
    (void)load;
    return false;  // Windows keeps none
#else
    // The call may deliver fewer than three values, or -1; only a full set counts.
    return ::getloadavg(load.data(), 3) == 3;
#endif
}

}  // namespace

std::string X87_math_library() {
    if (!Long_double_is_x87) return "";
#if defined(__MINGW64_VERSION_STR)
    return std::string("MinGW-w64 ") + __MINGW64_VERSION_STR + " (its own sinl and expl, not glibc's)";
#elif defined(__GLIBC__)
    // The version of the library loaded at run time, not of the headers compiled against.
    return std::string("glibc ") + ::gnu_get_libc_version();
#else
    return "the C library's";
#endif
}

std::string Iso_8601_local(std::time_t t) {
    long offset = 0;
    const std::tm local = Local_time(t, offset);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset_min = offset / 60;
    // The sign is printed apart from the digits. An offset of -12600 seconds is -210 minutes and
    // gives -03:30; dividing the negative number would put a minus on the minutes too. For -00:30
    // the hours alone could not carry the sign.
    const long magnitude = offset_min < 0 ? -offset_min : offset_min;
    char zone[32];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset_min < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return std::string(text) + zone;
}

Provenance Provenance_at_start(const std::vector<std::string>& command_line) {
    Provenance p;
    const Build_information& build = Build_info();
    p.Version = build.Version;
    p.Compiler = build.Compiler;
    p.Build_type = build.Build_type;
    p.Flags = build.Cxx_flags;
    p.Cpu_model = Cpu_info("model name");
    const std::string mhz = Cpu_info("cpu MHz");
    if (!mhz.empty()) {
        char* end = nullptr;
        const double value = std::strtod(mhz.c_str(), &end);
        // An unmoved `end` means that no number was found, and the field stays unset instead of
        // becoming 0.
        if (end != mhz.c_str()) p.Cpu_mhz = value;
    }
    p.Host = Host_name();
    p.Start_time = Iso_8601_local(std::time(nullptr));
    std::array<double, 3> load{};
    if (Load_average(load)) p.Load_average = load;
    p.X87_math_library = X87_math_library();
    p.Command_line = command_line;
    return p;
}

std::optional<std::string> Sha256_of_file(const std::string& path) {
    try {
        return Sha256_hex_of_file(path);
    } catch (const std::exception&) {
        // A file that cannot be read gives no hash, and the others are still hashed.
        return std::nullopt;
    }
}

std::vector<File_hash> Data_file_hashes(const std::string& t_pattern_name) {
    std::vector<File_hash> files;
    // Each path gets an entry, in this order, even when its hash is missing.
    for (const std::string& path : {std::string(Train_images_file), std::string(Train_labels_file),
                                   std::string(Test_images_file), std::string(Test_labels_file),
                                   T_pattern_path(t_pattern_name)})
        files.push_back({path, Sha256_of_file(path)});
    return files;
}

}  // namespace record
