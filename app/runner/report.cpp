/*
 * Formats one finished Run_result in two independent ways, as plain text lines for reading and as
 * a JSON object for programs; both only read the result and leave the writing to the caller.
 */
#include "app/runner/report.h"

#include "app/fingerprint.h"
#include "app/runner/json_text.h"

namespace runner {

std::string Text_report(const Run_result& result) {
    std::string text = result.Network + "\n" + result.Parameter_line + "\n";
    text += "seed=" + std::to_string(result.Seed) + (result.Seed_from_clock ? " (from the clock)" : "") + "\n";
    for (const Algorithm_result& a : result.Algorithms)
        text += a.Name + "   Accuracy=" + a.Accuracy + "   All_t[ms]=" + std::to_string(a.All_t_ms) + "   " +
                a.Per_image_text + "\n";
    text += result.Time_min_text + "   " + result.Time_s_text + "\n";
    return text;
}

nlohmann::ordered_json Json_report(const Run_result& result) {
    // Made an array explicitly, so that a result with no algorithms gives [] and not null.
    nlohmann::ordered_json algorithms = nlohmann::ordered_json::array();
    for (const Algorithm_result& a : result.Algorithms)
        algorithms.push_back({{"name", a.Name},
                              {"correct", a.Correct},
                              {"accuracy", a.Accuracy},
                              {"all_t_ms", a.All_t_ms},
                              {"t_per_image_ms", a.Per_image_ms}});
    // ordered_json keeps keys in the order they are inserted, so the order of these assignments is
    // the order in the output.
    nlohmann::ordered_json json;
    json["network"] = result.Network;
    json["P"] = result.P;
    json["epochs_run"] = result.Epochs_run;
    json["seed"] = result.Seed;
    json["r"] = result.r;
    json["A"] = result.A;
    json["B"] = result.B;
    // By default the library's dump throws on a string that is not UTF-8, so this name passes
    // through Valid_utf8 first.
    json["tpattern"] = Valid_utf8(result.T_pattern);
    json["algorithms"] = algorithms;
    json["total"] = {{"min", result.Total_min}, {"s", result.Total_s}};
    json["fingerprints"] = {{"w1", Hex_16(result.Prints.W1)},
                            {"fh", Hex_16(result.Prints.Fh)},
                            {"w2_start", Hex_16(result.Prints.W2_start)},
                            {"w2", Hex_16(result.Prints.W2)},
                            {"outputs", Hex_16(result.Prints.Outputs)}};
    return json;
}

}  // namespace runner
