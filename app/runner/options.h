#pragma once
// The runner's command line: each edit of the window as an option holding the
// text a user would type, plus the run settings the window has no edit for.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/arithmetic.h"
#include "frame/controls.h"

namespace runner {

// An edit and the text to type into it before Start.
struct Edit_text {
    Control edit;
    std::string text;
};

struct Options {
    std::optional<std::string> Workdir;
    std::vector<Edit_text> Edits;  // in the order given; a later one for the same edit wins
    std::optional<std::uint32_t> Seed;
    std::optional<::Arithmetic> Arithmetic;  // unset: x87, or a loaded network's own
    bool Pauses = true;
    bool Scalar = false;  // double and float one value at a time, as on a device without vectors
    bool Algorithm_3 = true, Algorithm_2 = true, Algorithm_1 = true, Algorithm_4 = true;
    bool Json = false;
    int Repeats = 1;     // runs of each selected test
    bool Curve = false;  // after every epoch, the training error and Algorithm-3's accuracy
    std::optional<std::string> Save_network;  // the file the trained network is written to
    std::optional<std::string> Load_network;  // the file the network comes from; no training
    std::optional<std::string> Predictions;   // the CSV file of every test image's predictions
    bool Outputs = false;                     // the CSV also holds every test's ten outputs
    bool Help = false;
    bool Version = false;
};

// A command line the runner does not accept; the text says why.
class Usage_error : public std::runtime_error {
public:
    explicit Usage_error(const std::string& message) : std::runtime_error(message) {}
};

// The arguments after the program name. Throws Usage_error, also for a run in
// an arithmetic the build has not (`x87_in_build`: this build's by default),
// asked for or the default.
Options Parse_options(const std::vector<std::string>& args, bool x87_in_build = Long_double_is_x87);

// "--seed": decimal digits only, 0 to 4294967295. Throws Usage_error.
std::uint32_t Parse_seed(const std::string& text);

// "--repeats": a whole number from 1 to 1000 in decimal digits. Throws Usage_error.
int Parse_repeats(const std::string& text);

// "--algorithms": a comma-separated list of 3, 2, 1 and 4, each at most once;
// the tests still run in the window's order 3, 2, 1, then 4. Throws Usage_error.
void Parse_algorithms(const std::string& text, Options& options);

// "--arithmetic": x87, double or float. Throws Usage_error.
::Arithmetic Parse_arithmetic(const std::string& text);

// What --help prints.
std::string Help_text();

// Exit statuses.
inline constexpr int Exit_complete = 0;
inline constexpr int Exit_incomplete = 1;   // the run did not complete: an error, "No File", ...
inline constexpr int Exit_usage = 2;        // the command line was not accepted (x87 without it in the build)
inline constexpr int Exit_corrected = 3;    // the run completed, but with P replaced by the window's 25
inline constexpr int Exit_report_not_written = 4;  // the run completed, but its report is not as asked
inline constexpr int Exit_file_not_written = 5;    // the run completed, but a file asked for was not written

}  // namespace runner
