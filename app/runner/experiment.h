#pragma once
// One experiment on the headless window: the options' texts typed into the edits,
// start-up, then Start, with the results and fingerprints gathered as it runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/headless_window.h"
#include "app/runner/options.h"

namespace runner {

enum class Outcome {
    Complete,
    Corrected,    // complete, but P_number was replaced by 25
    Not_started,  // start-up found a MNIST file missing, or the data folder could not be entered
    Ended,        // Start ended early: "No File" or an unusable T-pattern
    Failed,       // an error ended the run
};

struct Algorithm_result {
    std::string Name;  // "Algorithm-3"
    std::int32_t Correct = 0;
    std::string Accuracy;        // the accuracy label's text
    std::int32_t All_t_ms = 0;
    std::string Per_image_text;  // the time-per-image label's text, "talg3[ms]=0.1234"
    std::string Per_image_ms;    // its number, "0.1234"
};

struct Fingerprints {
    std::uint64_t W1 = 0, Fh = 0, W2_start = 0, W2 = 0, Outputs = 0;
};

struct Run_result {
    Outcome Result = Outcome::Not_started;
    std::vector<std::string> Messages;  // the message boxes, in order
    std::string Error;                  // the error box's text when an error ended the run

    // The window at the end of a complete run.
    std::string Network;         // Label_name
    std::string Parameter_line;  // Label8
    std::string T_pattern;       // Edit3
    std::int32_t P = 0;
    std::int32_t Epochs_run = 0;
    std::uint32_t Seed = 0;
    bool Seed_from_clock = false;
    double r = 0, A = 0, B = 0;
    std::vector<Algorithm_result> Algorithms;  // in the order run
    std::string Time_min_text, Time_s_text;    // Label47, Label48
    long long Total_min = 0, Total_s = 0;
    Fingerprints Prints;
};

// Where the run reports and how its window is set up.
struct Run_environment {
    std::ostream& Progress;  // stderr
    bool Terminal = false;   // whether Progress is a terminal
    // The decimal separator of the texts; unset: the user's locale's.
    std::optional<char> Decimal_separator;
    // Called on the window before start-up, to replace its clock or its pause.
    std::function<void(Headless_window&)> Prepare_window;
};

Run_result Run_experiment(const Options& options, const Run_environment& environment);

int Exit_status(const Run_result& result);


}  // namespace runner
