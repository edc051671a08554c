#pragma once
// The whole command: options, the run, the report on stdout; returns the exit status.
#include <ostream>
#include <string>
#include <vector>

#include "app/runner/experiment.h"

namespace runner {

// `args` are the arguments after the program name.
int Runner_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool err_is_terminal,
                const std::function<void(Headless_window&)>& prepare_window = {});

}  // namespace runner
