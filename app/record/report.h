#pragma once
// A complete run's results as text or as one JSON object. Both are built from
// the Run_result alone, so any part of the application that gathered a run can
// report it.
#include <string>

#include <nlohmann/json.hpp>

#include "app/record/run_result.h"

namespace record {

// The JSON object's layout; raised when a key changes meaning or goes.
inline constexpr int Schema_version = 2;

// What the window shows at the end, then the memory, work and times of each
// test, the time of every stage, the confusion matrix and the learning curve.
std::string Text_report(const Run_result& result);

// The keys, in this order: schema_version, outcome ("complete"), network, P, p_replaced, epochs_run,
// seed, seed_from_clock, r, A, B, arithmetic, path, vector_unit, tpattern, repeats, algorithms, outputs_agree,
// total, stage_ms, curve, labels, provenance, fingerprints.
nlohmann::ordered_json Json_report(const Run_result& result);

// "path": "vector" or "scalar", where every figure of the run was measured, and
// "vector_unit": the vector unit of the vector path ("avx512", ...), else null.
void Path_json(nlohmann::ordered_json& json, const Run_result& result);

// "stage_ms": the time of each stage's first run, by Stage_key.
nlohmann::ordered_json Stage_times_json(const std::vector<Stage_time>& stages);
// "provenance": where the run comes from.
nlohmann::ordered_json Provenance_json(const Provenance& origin);

// The key of a stage in "stage_ms": "load_mnist", "tpattern", "w1_w2", "fh",
// "training", "algorithm_3", "algorithm_2", "algorithm_1".
const char* Stage_key(Control status_label);

// Minimum, median and maximum; the median of an even count is the mean of the
// two middle values.
struct Spread {
    double Min = 0, Median = 0, Max = 0;
};
Spread Spread_of(std::vector<double> values);

}  // namespace record
