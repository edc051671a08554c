#pragma once
// Several runs in one file, as the window's "Save results..." writes them: a JSON
// array with the report of each run, or the CSV table that scripts/runs-to-csv.py
// makes of such reports, column for column and character for character.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/record/run_result.h"

namespace record {

// A complete run: its Json_report. A run that did not complete: "outcome"
// ("ended" or "failed"), "error", "messages", and what it had read of P, the
// T-pattern and the seed, with the start time.
nlohmann::ordered_json Run_json(const Run_result& result);

// The CSV of runs-to-csv.py, column for column: a head line, then one line per
// report, its first column the name given (the script gives the file's). A test
// holds the two to the same output.
std::string Runs_csv(const std::vector<std::pair<std::string, nlohmann::ordered_json>>& reports);

// A number as Python's repr() writes it: the shortest text that reads back as
// the same double, in positional notation from 1e-4 up to 1e16, else with an
// exponent; "1.0", "0.0001", "1e-05", "1e+16".
std::string Python_float_text(double value);

}  // namespace record
