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
#include "app/record/run_result.h"

namespace runner {

// Where the run reports and how its window is set up.
struct Run_environment {
    std::ostream& Progress;  // stderr
    bool Terminal = false;   // whether Progress is a terminal
    // The decimal separator of the texts; unset: the user's locale's.
    std::optional<char> Decimal_separator;
    // Called on the window before start-up, to replace its clock or its pause.
    std::function<void(Headless_window&)> Prepare_window;
};

// `command_line`: the program's name and arguments, for the provenance.
record::Run_result Run_experiment(const Options& options, const Run_environment& environment,
                          const std::vector<std::string>& command_line = {});

// 1 also when the repeats of a test gave different outputs.
int Exit_status(const record::Run_result& result);


}  // namespace runner
