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

// A complete run: its Json_report. A run that did not complete, as the window's
// Save results and quorbel-run --json write it, has these keys in this order:
//   schema_version; outcome, "ended" or "failed";
//   stage, the Stage_key of the stage running then (null: none was);
//   error, the error box's text; place, the fault's place as named values (null:
//   not known); place_text, the line the runner prints beside the error (null:
//   none; a fault in a file has the text alone); messages, the message boxes;
//   what the run had read: P, p_replaced, epochs (asked for; null when not a
//   whole number), seed and seed_from_clock (null until drawn), r, A and B
//   (null when the edit is not a number), tpattern;
//   repeats; total {ms}; stage_ms of the stages that ended; provenance;
//   start_time, as provenance gives it (the first files had it alone).
nlohmann::ordered_json Run_json(const Run_result& result);

// The "place" of a failed run: {"row": 0, "column": 13, ...}; null when not known.
nlohmann::ordered_json Place_json(const Failure_place& place);

// The CSV of runs-to-csv.py, column for column: a head line, then one line per
// report, its first column the name given (the script gives the file's). A test
// holds the two to the same output.
std::string Runs_csv(const std::vector<std::pair<std::string, nlohmann::ordered_json>>& reports);

// A number as Python's repr() writes it: the shortest text that reads back as
// the same double, in positional notation from 1e-4 up to 1e16, else with an
// exponent; "1.0", "0.0001", "1e-05", "1e+16".
std::string Python_float_text(double value);

}  // namespace record
