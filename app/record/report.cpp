/*
 * Turns a gathered Run_result into a plain-text report and into an ordered JSON object, without
 * changing the result. Both forms draw on the same helpers: times per image go through
 * Per_image_us and Spread_of, shares of correct images through Percent and Class_accuracy, and
 * stage names through Stage_key. Texts copied from the window stand beside figures computed here
 * from the counts and times. Path_json, Stage_times_json and Provenance_json are separate
 * functions because the report of a run that did not complete is put together from them too.
 */
#include "app/record/report.h"

#include <algorithm>
#include <charconv>

#include "app/record/fingerprint.h"
#include "app/record/json_text.h"
#include "evaluate/algorithm_costs.h"

namespace record {

namespace {

// An empty total gives 0 instead of a division by zero. The count becomes a double before it is
// multiplied, so count * 100 cannot overflow 32 bits: 9876 of 10000 gives 98.76.
double Percent(std::int32_t count, std::int32_t of) {
    return of == 0 ? 0.0 : static_cast<double>(count) * 100 / of;
}

// Fixed notation with `decimals` digits after a ".", whatever the locale.
std::string Fixed(double value, int decimals) {
    char text[64];
    // to_chars writes no terminating zero, so the string is cut at the end pointer it returns.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

// Right-aligns by padding on the left: "7" in width 5 becomes four spaces and "7". A text as wide
// as the column or wider is kept whole, so an unusually large figure pushes the rest of its line
// to the right instead of losing digits.
std::string Column(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Each entry of Timed_ms covers the whole test set, hence the division by N_test. For 10000
// images, 250 ms would become 250 * 1000 / 10000 = 25 us. The order of the repeats is kept.
std::vector<double> Per_image_us(const Algorithm_result& a) {
    std::vector<double> us;
    for (double ms : a.Timed_ms) us.push_back(ms * 1000 / N_test);
    return us;
}

// The CSV columns in results_file.cpp look up "w1", "w1_tiles" and "other" by these names; a key
// renamed here alone leaves their cells empty.
nlohmann::ordered_json Memory_json(const Memory_bytes& m) {
    return {{"w1", m.W1}, {"w1_tiles", m.W1_tiles}, {"w2", m.W2},      {"fh", m.Fh},
            {"tpattern", m.T_pattern}, {"input", m.Input}, {"image", m.Image}, {"other", m.Other()}};
}

// All four keys are also CSV columns, found by name in results_file.cpp.
nlohmann::ordered_json Work_json(const Work_counts& w) {
    return {{"sines", w.Sines},
            {"logistic_steps", w.Logistic_steps},
            {"multiply_adds", w.Multiply_adds},
            {"exponentials", w.Exponentials}};
}

// Per true digit: the share of its images classified correctly, in %.
std::vector<double> Class_accuracy(const Confusion_matrix& c) {
    std::vector<double> accuracy;
    for (int digit = 0; digit <= N_max; ++digit) {
        std::int32_t total = 0;
        // A row holds the images whose true digit is `digit`, spread over the predicted digits, so
        // its sum is their number and the diagonal entry the correct ones. A digit without images
        // gets 0 from Percent.
        for (std::int32_t n : c[digit]) total += n;
        accuracy.push_back(Percent(c[digit][digit], total));
    }
    return accuracy;
}

std::string Confusion_text(const Confusion_matrix& c) {
    // Three blanks stand above the 3-wide digit column. The widths must match the rows below: 5
    // for each count and 12 for the share, which is also the length of "  correct[%]".
    std::string text = "   ";
    for (int k = 0; k <= N_max; ++k) text += Column(std::to_string(k), 5);
    text += "  correct[%]\n";
    const std::vector<double> accuracy = Class_accuracy(c);
    for (int digit = 0; digit <= N_max; ++digit) {
        text += Column(std::to_string(digit), 3);
        for (std::int32_t n : c[digit]) text += Column(std::to_string(n), 5);
        text += Column(Fixed(accuracy[digit], 2), 12) + "\n";
    }
    return text;
}

}  // namespace

// The strings serve as JSON keys, as row names in the text report and, repeated in Stage_keys of
// results_file.cpp, as CSV paths, so a change has to reach that list too. Labels not listed share
// "other", and Stage_times_json then keeps the first of them alone.
const char* Stage_key(Control label) {
    switch (label) {
        case Control::Label_Load_MNIST: return "load_mnist";
        case Control::Label_Load_T: return "tpattern";
        case Control::Label_Setting_Array: return "w1_w2";
        case Control::Label_Fh_activ_fun_parameters: return "fh";
        case Control::Label_Epoch_training: return "training";
        case Control::Label_Alg_3: return "algorithm_3";
        case Control::Label_Alg_2: return "algorithm_2";
        case Control::Label_Alg_1: return "algorithm_1";
        case Control::Label_Alg_4: return "algorithm_4";
        default: return "other";
    }
}

// Takes a copy, so that sorting leaves the caller's order alone. No values give three zeros. For
// 5, 1, 3, 9 the sorted list is 1, 3, 5, 9 and n / 2 is 2, so the median is (3 + 5) / 2 = 4,
// between 1 and 9.
Spread Spread_of(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

std::string Text_report(const Run_result& result) {
    std::string text = result.Network + "\n" + result.Parameter_line + "\n";
    text += "seed=" + std::to_string(result.Seed) + (result.Seed_from_clock ? " (from the clock)" : "") + "\n";
    text += std::string("arithmetic=") + Arithmetic_name(result.Arithmetic) + "\n";
    text += "path=" + (result.Vector_unit.empty() ? std::string("scalar") : "vector " + result.Vector_unit) + "\n";
    if (const auto& loaded = result.Origin.Loaded)
        text += "network loaded from \"" + loaded->Path + "\", SHA-256 " + loaded->Sha256.value_or("-") +
                "; its W2 start values are not in the file\n";
    // These are the texts the window showed when the test first ended, not figures worked out
    // again, so the report agrees with the screen.
    for (const Algorithm_result& a : result.Algorithms)
        text += a.Name + "   Accuracy=" + a.Accuracy_text + "   " + a.Total_text + "   " + a.Per_image_text + "\n";
    text += result.Time_min_text + "   " + result.Time_s_text + "\n";

    text += "\nPer test image: bytes of W1 held and of all else read; operations\n"
            "             W1 bytes    other    sines   logistic  mult-add  exp\n";
    for (const Algorithm_result& a : result.Algorithms) {
        // The costs are worked out from the algorithm's number and P alone; no measurement of this
        // run enters them.
        const Memory_bytes m = Memory_per_algorithm(a.Number, result.P);
        const Work_counts w = Work_per_image(a.Number, result.P);
        text += a.Name + Column(std::to_string(m.W1), 10) + Column(std::to_string(m.Other()), 9) +
                Column(std::to_string(w.Sines), 9) + Column(std::to_string(w.Logistic_steps), 11) +
                Column(std::to_string(w.Multiply_adds), 10) + Column(std::to_string(w.Exponentials), 5) + "\n";
    }

    text += "\nTime per image [us]";
    // With a single run the minimum, median and maximum are the same value, so the headings are
    // dropped and one column is printed.
    text += result.Repeats > 1 ? ", " + std::to_string(result.Repeats) + " runs      min     median        max\n" : "\n";
    for (const Algorithm_result& a : result.Algorithms) {
        const Spread t = Spread_of(Per_image_us(a));
        text += a.Name;
        if (result.Repeats > 1)
            text += "          " + Column(Fixed(t.Min, 3), 10) + Column(Fixed(t.Median, 3), 11) +
                    Column(Fixed(t.Max, 3), 11);
        else
            text += Column(Fixed(t.Median, 3), 12);
        text += std::string(Repeats_agree(a) ? "" : "   OUTPUTS DIFFER BETWEEN REPEATS") + "\n";
    }

    text += "\nStage times [ms], without the pauses\n";
    std::vector<Control> shown;  // the window's run; the repeats are in the times above
    for (const Stage_time& stage : result.Stages) {
        // A repeated test adds another Stage_time under the same label; the first is printed and
        // later ones are skipped, as Stage_times_json does for the JSON.
        if (std::find(shown.begin(), shown.end(), stage.Label) != shown.end()) continue;
        shown.push_back(stage.Label);
        std::string name = "  " + std::string(Stage_key(stage.Label));
        // Pads the name to a fixed width. resize would also cut a longer one: the longest now, "
        // algorithm_3", has 13 characters, so a longer stage key needs a larger width here.
        name.resize(14, ' ');
        text += name + Column(Fixed(stage.Ms, 1), 12) + "\n";
    }
    text += "Start to its end [ms]: " + Fixed(result.Total_ms, 1) + "\n";

    if (!result.Algorithms.empty()) {
        // When the output fingerprints agree across tests and repeats, the first test's matrix
        // stands for all of them; otherwise each test prints its own.
        if (Algorithms_agree(result)) {
            text += "\nConfusion matrix, the same for every test (rows: the true digit)\n";
            text += Confusion_text(result.Algorithms.front().Confusion);
        } else {
            text += "\nThe tests gave different outputs; the confusion matrix of each:\n";
            for (const Algorithm_result& a : result.Algorithms) text += a.Name + ":\n" + Confusion_text(a.Confusion);
        }
    }

    // Curve is unset when no learning curve was asked for; one that was asked for but has no
    // points still prints its heading.
    if (result.Curve) {
        text += "\nLearning curve\n epoch  training MSE  Algorithm-3 accuracy[%]\n";
        for (const Curve_point& point : *result.Curve)
            text += Column(std::to_string(point.Epoch), 6) + Column(Fixed(point.Training_mse, 6), 13) +
                    Column(Fixed(Percent(point.Test_correct, N_test), 2), 25) + "\n";
    }
    return text;
}

void Path_json(nlohmann::ordered_json& json, const Run_result& result) {
    const bool vector = !result.Vector_unit.empty();
    json["path"] = vector ? "vector" : "scalar";
    // Both branches are wrapped in ordered_json because the conditional operator needs one common
    // type for a string and a null.
    json["vector_unit"] = vector ? nlohmann::ordered_json(result.Vector_unit) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json Stage_times_json(const std::vector<Stage_time>& stages) {
    // Starts as an object, so that a run without stages gives {} and not null.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const Stage_time& stage : stages)
        if (!json.contains(Stage_key(stage.Label))) json[Stage_key(stage.Label)] = stage.Ms;
    return json;
}

// A value that could not be obtained is written as null, not left out, so the set of keys stays
// the same from run to run. A data file without a hash likewise keeps its path, with null beside
// it.
nlohmann::ordered_json Provenance_json(const Provenance& o) {
    nlohmann::ordered_json hashes = nlohmann::ordered_json::object();
    for (const File_hash& file : o.Files)
        hashes[file.Path] = file.Sha256 ? nlohmann::ordered_json(*file.Sha256) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json provenance = {
        {"version", o.Version},
        {"compiler", o.Compiler},
        {"build_type", o.Build_type},
        {"flags", o.Flags},
        {"x87_math_library", o.X87_math_library.empty() ? nlohmann::ordered_json(nullptr)
                                                        : nlohmann::ordered_json(o.X87_math_library)},
        {"cpu_model", o.Cpu_model},
        {"cpu_mhz", o.Cpu_mhz ? nlohmann::ordered_json(*o.Cpu_mhz) : nlohmann::ordered_json(nullptr)},
        {"host", o.Host},
        {"start_time", o.Start_time},
        {"load_average", o.Load_average ? nlohmann::ordered_json(*o.Load_average) : nlohmann::ordered_json(nullptr)},
        {"sha256", hashes},
        {"network_file", o.Loaded ? nlohmann::ordered_json{{"path", o.Loaded->Path},
                                                           {"sha256", o.Loaded->Sha256 ? nlohmann::ordered_json(
                                                                                             *o.Loaded->Sha256)
                                                                                       : nullptr},
                                                           {"training_files_match",
                                                            o.Loaded->Training_files_match
                                                                ? nlohmann::ordered_json(*o.Loaded->Training_files_match)
                                                                : nullptr}}
                                  : nlohmann::ordered_json(nullptr)},
        {"command_line", o.Command_line}};
    return provenance;
}

nlohmann::ordered_json Json_report(const Run_result& result) {
    nlohmann::ordered_json algorithms = nlohmann::ordered_json::array();
    nlohmann::ordered_json labels;
    labels["network"] = result.Network;
    labels["parameter_line"] = result.Parameter_line;
    for (const Algorithm_result& a : result.Algorithms) {
        // The first timed run is the one the "all_t_ms" and "t_per_image_ms" figures describe; the
        // spread below covers all the repeats. A test without times gives 0.
        const double all_t_ms = a.Timed_ms.empty() ? 0.0 : a.Timed_ms.front();
        const Spread t = Spread_of(Per_image_us(a));
        nlohmann::ordered_json confusion = nlohmann::ordered_json::array();
        // One inner array per true digit, with the counts by predicted digit inside it.
        for (const auto& row : a.Confusion) confusion.push_back(row);
        algorithms.push_back({{"name", a.Name},
                              {"correct", a.Correct},
                              {"accuracy", Percent(a.Correct, N_test)},
                              {"all_t_ms", all_t_ms},
                              {"t_per_image_ms", all_t_ms / N_test},
                              {"t_per_image_us", {{"min", t.Min}, {"median", t.Median}, {"max", t.Max}}},
                              {"timed_ms", a.Timed_ms},
                              {"memory_bytes", Memory_json(Memory_per_algorithm(a.Number, result.P))},
                              {"work_per_image", Work_json(Work_per_image(a.Number, result.P))},
                              {"class_accuracy", Class_accuracy(a.Confusion)},
                              {"confusion", confusion},
                              {"repeats_agree", Repeats_agree(a)},
                              {"outputs", Hex_16(a.Outputs.empty() ? 0 : a.Outputs.front())}});
        // The window's own texts, keyed by the algorithm's name, are kept apart from the computed
        // numbers above.
        labels[a.Name] = {{"accuracy", a.Accuracy_text}, {"all_t", a.Total_text}, {"per_image", a.Per_image_text}};
    }
    labels["time_min"] = result.Time_min_text;
    labels["time_s"] = result.Time_s_text;

    // null means that no curve was asked for; an empty array means that one was, but no epoch
    // ended.
    nlohmann::ordered_json curve = nullptr;
    if (result.Curve) {
        curve = nlohmann::ordered_json::array();
        for (const Curve_point& point : *result.Curve)
            curve.push_back({{"epoch", point.Epoch},
                             {"training_mse", point.Training_mse},
                             {"test_correct", point.Test_correct},
                             {"test_accuracy", Percent(point.Test_correct, N_test)}});
    }

    // ordered_json keeps the order of insertion, so the order of these assignments is the order of
    // the keys in the output, which report.h lists.
    nlohmann::ordered_json json;
    json["schema_version"] = Schema_version;
    // Run_json sends both Complete and Corrected runs here, so both carry this word.
    json["outcome"] = "complete";
    json["network"] = result.Network;
    json["P"] = result.P;
    json["p_replaced"] = result.P_replaced;
    json["epochs_run"] = result.Epochs_run;
    json["seed"] = result.Seed;
    json["seed_from_clock"] = result.Seed_from_clock;
    json["r"] = result.r;
    json["A"] = result.A;
    json["B"] = result.B;
    json["arithmetic"] = Arithmetic_name(result.Arithmetic);
    Path_json(json, result);
    // The name comes from an edit field, and nlohmann's dump throws by default on a string that is
    // not valid UTF-8.
    json["tpattern"] = Valid_utf8(result.T_pattern);
    json["repeats"] = result.Repeats;
    json["algorithms"] = algorithms;
    json["outputs_agree"] = Algorithms_agree(result);
    json["total"] = {{"min", result.Total_min}, {"s", result.Total_s}, {"ms", result.Total_ms}};
    json["stage_ms"] = Stage_times_json(result.Stages);
    json["curve"] = curve;
    json["labels"] = labels;
    json["provenance"] = Provenance_json(result.Origin);
    // Fingerprints are written as text through Hex_16: a reader that holds JSON numbers as doubles
    // keeps integers exact only up to 2^53.
    json["fingerprints"] = {{"w1", Hex_16(result.Prints.W1)},
                            {"fh", Hex_16(result.Prints.Fh)},
                            // A network file does not hold W2's start values.
                            {"w2_start", result.Origin.Loaded ? nlohmann::ordered_json(nullptr)
                                                  : nlohmann::ordered_json(Hex_16(result.Prints.W2_start))},
                            {"w2", Hex_16(result.Prints.W2)},
                            {"outputs", Hex_16(result.Prints.Outputs)}};
    return json;
}

}  // namespace record
