#pragma once
// A complete run's results as the text the window shows at the end, or as one
// JSON object.
#include <string>

#include <nlohmann/json.hpp>

#include "app/runner/experiment.h"

namespace runner {

std::string Text_report(const Run_result& result);

// The keys, in this order: network, P, epochs_run, seed, r, A, B, tpattern,
// algorithms, total, fingerprints.
nlohmann::ordered_json Json_report(const Run_result& result);

}  // namespace runner
