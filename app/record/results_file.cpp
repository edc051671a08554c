/*
 * Writes runs down in two forms: Run_json makes the JSON object of one run, complete or not, and
 * Runs_csv makes a table with one line per report. The columns are described by the lists at the
 * top, and Runs_csv walks them twice, once for the heading and once for the cells, so both walks
 * must keep the same order. Keys that a complete report must have are read with at(), which throws
 * when one is missing; the rest go through Looked_up, which leaves the cell empty. That lets older
 * reports and failed runs share the table.
 */
#include "app/record/results_file.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <variant>

#include "app/record/json_text.h"
#include "app/record/report.h"

namespace record {

namespace {

using Path = std::vector<const char*>;
struct Column {
    std::string name;
    Path where;  // the keys that lead to it from the report, or from a test's object
};

// Fixes the order of the tests' columns, whatever order the tests ran in. The names must equal
// those in the reports.
const char* const Algorithm_names[] = {"Algorithm-3", "Algorithm-2", "Algorithm-1", "Algorithm-4"};
// Read with at(), so every test in a complete report needs these four keys.
const char* const Per_algorithm[] = {"correct", "accuracy", "all_t_ms", "t_per_image_ms"};
const char* const Fingerprint_keys[] = {"w1", "fh", "w2_start", "w2", "outputs"};
// A report from Run_json's incomplete branch has no "network" or "epochs_run", so those two cells
// stay empty for it.
const char* const Run_keys[] = {"network", "P", "epochs_run", "seed", "r", "A", "B", "tpattern"};
// The columns of a run that did not complete, after all others.
const std::vector<Column>& Outcome_columns() {
    static const std::vector<Column> columns = {
        {"failed_stage", {"stage"}}, {"error", {"error"}}, {"place", {"place_text"}}};
    return columns;
}
// Must match the strings Stage_key returns; a stage stored as "other" has no column.
const char* const Stage_keys[] = {"load_mnist",  "tpattern",    "w1_w2",       "fh",         "training",
                                  "algorithm_3", "algorithm_2", "algorithm_1", "algorithm_4"};

// The columns added later, after the first ones; empty for a report without them.
const std::vector<Column>& Per_algorithm_more() {
    // The names get the test's short name in front, as in "alg3_t_us_min"; the paths start at the
    // test's object, not at the report.
    static const std::vector<Column> columns = {
        {"t_us_min", {"t_per_image_us", "min"}},
        {"t_us_median", {"t_per_image_us", "median"}},
        {"t_us_max", {"t_per_image_us", "max"}},
        {"repeats_agree", {"repeats_agree"}},
        {"mem_w1", {"memory_bytes", "w1"}},
        {"mem_w1_tiles", {"memory_bytes", "w1_tiles"}},
        {"mem_other", {"memory_bytes", "other"}},
        {"sines", {"work_per_image", "sines"}},
        {"logistic_steps", {"work_per_image", "logistic_steps"}},
        {"multiply_adds", {"work_per_image", "multiply_adds"}},
        {"exponentials", {"work_per_image", "exponentials"}},
    };
    return columns;
}

const std::vector<Column>& More() {
    static const std::vector<Column> columns = [] {
        std::vector<Column> c = {{"schema_version", {"schema_version"}},
                                 {"p_replaced", {"p_replaced"}},
                                 {"repeats", {"repeats"}},
                                 {"outputs_agree", {"outputs_agree"}},
                                 {"total_ms", {"total", "ms"}}};
        // "fh" gives the column "stage_fh_ms", found under "stage_ms" and then "fh".
        for (const char* stage : Stage_keys) c.push_back({std::string("stage_") + stage + "_ms", {"stage_ms", stage}});
        for (const char* key : {"version", "compiler", "cpu_model", "cpu_mhz", "host", "start_time"})
            c.push_back({key, {"provenance", key}});
        c.push_back({"loaded_network_sha256", {"provenance", "network_file", "sha256"}});
        c.push_back({"arithmetic", {"arithmetic"}});
        c.push_back({"path", {"path"}});
        c.push_back({"vector_unit", {"vector_unit"}});
        return c;
    }();
    return columns;
}

std::string Short_name(const char* algorithm) {
    // Takes the last character, so "Algorithm-3" gives "alg3". This works for one-digit numbers.
    return std::string("alg") + algorithm[std::char_traits<char>::length(algorithm) - 1];
}

std::string Cell_text(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    // Floats must be caught before the final dump, so that they get Python's layout and not the
    // library's.
    if (value.is_number_float()) return Python_float_text(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_null()) return "";
    return value.dump();  // integers
}

// The value the keys lead to; "" when one is missing or null.
std::string Looked_up(const nlohmann::ordered_json& object, const Path& where) {
    const nlohmann::ordered_json* value = &object;
    for (const char* key : where) {
        // The type and the key are checked before the subscript, because operator[] on a const
        // object requires the key to exist. A null on the way, such as "network_file" of a run
        // that loaded none, also ends here.
        if (!value->is_object() || !value->contains(key) || (*value)[key].is_null()) return "";
        value = &(*value)[key];
    }
    return Cell_text(*value);
}

// Quoted only when it has to be, as the csv module does by default.
std::string Csv_field(const std::string& text) {
    // A comma, a quote or a line break forces quotes, and inner quotes are doubled: a"b,c becomes
    // "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// JSON has no NaN or infinity. Putting null into the object itself also makes Cell_text give an
// empty cell, where a NaN would give "nan".
nlohmann::ordered_json Number_or_null(double value) {
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

void Add_line(std::string& csv, const std::vector<std::string>& cells) {
    // An empty cell still gets its comma, which keeps later cells under their headings.
    for (std::size_t i = 0; i < cells.size(); ++i) csv += (i ? "," : "") + Csv_field(cells[i]);
    csv += "\n";
}

}  // namespace

nlohmann::ordered_json Place_json(const Failure_place& place) {
    // null says that the place is not known; a known place without values gives {}.
    if (!place.Known()) return nullptr;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const Place_value& value : place.Values)
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // A value that holds nothing keeps its name, with null; doubles pass through
                // Number_or_null and other types are stored as they are.
                if constexpr (std::is_same_v<T, std::monostate>) json[value.Name] = nullptr;
                else if constexpr (std::is_same_v<T, double>) json[value.Name] = Number_or_null(v);
                else json[value.Name] = v;
            },
            value.Value);
    return json;
}

nlohmann::ordered_json Run_json(const Run_result& result) {
    // A corrected run has full results and gets the complete report. Below, a shorter object
    // describes a run that ended early or failed.
    if (result.Result == Outcome::Complete || result.Result == Outcome::Corrected) return Json_report(result);
    // Before the seed is drawn the fields hold no seed of this run, so null is written for both.
    const bool seeded = Seed_drawn(result);
    nlohmann::ordered_json json;
    json["schema_version"] = Schema_version;
    json["outcome"] = result.Result == Outcome::Ended ? "ended" : "failed";
    json["stage"] = result.Stopped_stage ? nlohmann::ordered_json(Stage_key(*result.Stopped_stage))
                                         : nlohmann::ordered_json(nullptr);
    json["error"] = result.Error;
    json["place"] = Place_json(result.Place);
    // Kept beside the structured "place" because the CSV's "place" column takes this one text.
    json["place_text"] = result.Place.Text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(result.Place.Text);
    json["messages"] = nlohmann::ordered_json::array();
    for (const std::string& message : result.Messages) json["messages"].push_back(Valid_utf8(message));
    json["P"] = result.P;
    json["p_replaced"] = result.P_replaced;
    json["epochs"] = result.Epochs_asked ? nlohmann::ordered_json(*result.Epochs_asked) : nlohmann::ordered_json(nullptr);
    json["seed"] = seeded ? nlohmann::ordered_json(result.Seed) : nlohmann::ordered_json(nullptr);
    json["seed_from_clock"] = seeded ? nlohmann::ordered_json(result.Seed_from_clock) : nlohmann::ordered_json(nullptr);
    json["r"] = Number_or_null(result.r);
    json["A"] = Number_or_null(result.A);
    json["B"] = Number_or_null(result.B);
    json["arithmetic"] = Arithmetic_name(result.Arithmetic);
    Path_json(json, result);
    json["tpattern"] = Valid_utf8(result.T_pattern);
    json["repeats"] = result.Repeats;
    json["total"] = {{"ms", result.Total_ms}};
    json["stage_ms"] = Stage_times_json(result.Stages);
    json["provenance"] = Provenance_json(result.Origin);
    json["start_time"] = result.Origin.Start_time;
    return json;
}

// Lays a double out as Python's repr does, from its shortest digits and its decimal exponent.
// Infinities and NaN are answered first, as they have no digits to lay out.
std::string Python_float_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The shortest digits that read back, then laid out as repr() lays them out.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::scientific);
    const std::string scientific(buffer.data(), end);  // "-1.2345e-05"
    const std::size_t e = scientific.find('e');
    // Reads the exponent with its sign: "e-05" gives -5.
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    std::string sign, digits;
    // Separates the sign and drops the point, so "-1.2345e-05" leaves "-" and "12345".
    for (std::size_t i = 0; i < e; ++i) {
        if (scientific[i] == '-') sign = "-";
        else if (scientific[i] != '.') digits += scientific[i];
    }
    const int count = static_cast<int>(digits.size());
    // repr uses plain notation for exponents from -4 to 15 and scientific notation outside them.
    if (exponent >= -4 && exponent < 16) {
        // 0.00012 has digits "12" and exponent -4, so three zeros follow "0.".
        if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        // All digits lie before the point: 1500 has digits "15" and exponent 3, so 4 - 2 = 2 zeros
        // and ".0" give "1500.0". Zero comes out as "0.0".
        if (exponent + 1 >= count)
            return sign + digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0') + ".0";
        // The point falls inside the digits: "12345" with exponent 2 gives "123.45".
        return sign + digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    // A single digit gets no point, and the exponent has at least two digits: 1e16 gives "1e+16",
    // 0.000015 gives "1.5e-05".
    std::string text = sign + digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    const int magnitude = std::abs(exponent);
    return text + (exponent < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
}

std::string Runs_csv(const std::vector<std::pair<std::string, nlohmann::ordered_json>>& reports) {
    std::vector<std::string> head = {"file"};
    for (const char* key : Run_keys) head.push_back(key);
    // The columns are grouped by test, as the cells are below. The later additions stand in a
    // second group after More(), so the first columns keep their places.
    for (const char* name : Algorithm_names)
        for (const char* key : Per_algorithm) head.push_back(Short_name(name) + "_" + key);
    head.push_back("total_min");
    head.push_back("total_s");
    for (const char* key : Fingerprint_keys) head.push_back(std::string("fp_") + key);
    for (const Column& column : More()) head.push_back(column.name);
    for (const char* name : Algorithm_names)
        for (const Column& column : Per_algorithm_more()) head.push_back(Short_name(name) + "_" + column.name);
    head.push_back("outcome");
    for (const Column& column : Outcome_columns()) head.push_back(column.name);

    std::string csv;
    Add_line(csv, head);
    for (const auto& [name, report] : reports) {
        // Reports made before "outcome" was written completed.
        const std::string outcome = report.contains("outcome") ? report.at("outcome").get<std::string>() : "complete";
        const bool complete = outcome == "complete";
        // One entry per name in Algorithm_names, null for a test that was not run or a run that
        // did not complete. The pointers refer into `reports`, which is not changed here.
        std::vector<const nlohmann::ordered_json*> tests;
        for (const char* algorithm : Algorithm_names) {
            const nlohmann::ordered_json* test = nullptr;
            if (complete)
                for (const auto& t : report.at("algorithms"))
                    if (t.at("name") == algorithm) test = &t;
            tests.push_back(test);
        }
        std::vector<std::string> cells = {name};
        // A complete report without one of these keys makes at() throw; an incomplete one gets an
        // empty cell.
        for (const char* key : Run_keys) cells.push_back(complete ? Cell_text(report.at(key)) : Looked_up(report, {key}));
        for (const nlohmann::ordered_json* test : tests)
            for (const char* key : Per_algorithm) cells.push_back(test ? Cell_text(test->at(key)) : "");
        cells.push_back(complete ? Cell_text(report.at("total").at("min")) : "");
        cells.push_back(complete ? Cell_text(report.at("total").at("s")) : "");
        for (const char* key : Fingerprint_keys) cells.push_back(Looked_up(report, {"fingerprints", key}));
        for (const Column& column : More()) cells.push_back(Looked_up(report, column.where));
        // A missing test still fills its columns with empty cells, so the outcome columns stay in
        // line.
        for (const nlohmann::ordered_json* test : tests)
            for (const Column& column : Per_algorithm_more())
                cells.push_back(test ? Looked_up(*test, column.where) : "");
        cells.push_back(outcome);
        for (const Column& column : Outcome_columns()) cells.push_back(Looked_up(report, column.where));
        Add_line(csv, cells);
    }
    return csv;
}

}  // namespace record
