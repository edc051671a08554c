// Several runs in one file: the CSV must be what scripts/runs-to-csv.py makes of
// the same reports, and a run that did not complete keeps what it had read.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/record/report.h"
#include "app/record/result_gatherer.h"
#include "app/record/results_file.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

using namespace record;
using Json = nlohmann::ordered_json;

Run_result Complete_run(double r_value, const std::string& t_pattern, std::vector<int> tests) {
    Run_result r;
    r.Result = Outcome::Complete;
    r.Network = "Quorbel-784:25:10";
    r.T_pattern = t_pattern;
    r.P = 25;
    r.Epochs_run = 20;
    r.Seed = 4294967295u;
    r.r = r_value;
    r.A = 0.1 + 0.2;  // 0.30000000000000004
    r.B = 1e-5;
    for (int number : tests) {
        Algorithm_result a;
        a.Name = "Algorithm-" + std::to_string(number);
        a.Number = number;
        a.Correct = 7102;
        a.Timed_ms = {186.0 * number};
        a.Outputs = {0x0123456789abcdefull};
        r.Algorithms.push_back(a);
    }
    r.Total_min = 62;
    r.Total_s = 3;
    r.Total_ms = 3723456.5;
    r.Prints = {1, 2, 3, 4, 0xffffffffffffffffull};
    r.Stages = {{Control::Label_Epoch_training, 6000.25}};
    r.Origin.Cpu_mhz = 2994.5;
    r.Origin.Host = "host,with comma";
    return r;
}

// A run that failed in the W1 stage, at a place told in values.
Run_result Failed_run() {
    Run_result r;
    r.Result = Outcome::Failed;
    r.Error = "Floating point overflow.";
    r.Stopped_stage = Control::Label_Setting_Array;
    r.Place = {"at W1[0][13] (row 0, column 13); the last finite value, W1[0][12], is -4.896794005780533e+270",
               {{"row", std::int64_t{0}}, {"column", std::int64_t{13}}, {"last_finite", -4.896794005780533e+270}}};
    r.P = 25;
    r.T_pattern = "T-pattern-3";
    r.Seed = 7;
    r.r = 2.5;
    r.A = 0.3;
    r.B = std::nan("");  // its edit was not a number
    r.Arithmetic = Arithmetic::Float;  // not the default, so that the record must say it
    r.Stages = {{Control::Label_Load_MNIST, 48.5}, {Control::Label_Load_T, 0.25}};
    r.Total_ms = 1050.5;
    r.Origin.Start_time = "2026-12-22T10:31:07+01:00";
    return r;
}

// The script's output for the reports, each written to a file of its own.
std::string Script_csv(const std::vector<std::pair<std::string, Json>>& reports) {
    std::string command = "python3 " QUORBEL_SOURCE_DIR "/scripts/runs-to-csv.py";
    for (const auto& [path, report] : reports) {
        test_support::Write_file(path, report.dump());
        command += " '" + path + "'";
    }
    std::string csv;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "(python3 not started)";
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) csv.append(buffer.data(), n);
    EXPECT_EQ(pclose(pipe), 0);
    return csv;
}

}  // namespace

TEST(Results_file, Floats_are_written_as_python_writes_them) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.885, "1.885"},          {0.1 + 0.2, "0.30000000000000004"}, {100.0, "100.0"},  {71.02, "71.02"},
        {0.0, "0.0"},              {-0.0, "-0.0"},                    {-0.5, "-0.5"},    {0.0001, "0.0001"},
        {0.00012, "0.00012"},      {1e-05, "1e-05"},                  {1.5e-7, "1.5e-07"}, {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},           {1.25e16, "1.25e+16"},             {123456789.125, "123456789.125"},
        {2.5e100, "2.5e+100"},     {5e-324, "5e-324"},                {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const Case& c : cases) EXPECT_EQ(Python_float_text(c.value), c.text) << c.text;
}

TEST(Results_file, Csv_is_what_runs_to_csv_makes_of_the_same_reports) {
    test_support::Temp_dir folder;
    Run_result loaded = Complete_run(1.885, "T-pattern-3", {3});
    loaded.Origin.Loaded = Loaded_network{"net.json", std::string(64, 'c'), true};
    const std::vector<std::pair<std::string, Json>> reports = {
        {(folder.Path() / "all four.json").string(), Json_report(Complete_run(1.885, "T-pattern-3", {3, 2, 1, 4}))},
        // A name the CSV must quote, a test left out, a float in exponent form.
        {(folder.Path() / "b.json").string(), Json_report(Complete_run(1e16, "odd, \"name\"", {3, 1}))},
        // A loaded network: no w2_start, and its file's digest.
        {(folder.Path() / "loaded.json").string(), Json_report(loaded)},
        // Runs that did not complete: today's, and one saved by the first windows that wrote them.
        {(folder.Path() / "failed.json").string(), Run_json(Failed_run())},
        {(folder.Path() / "early failed.json").string(),
         Json{{"outcome", "failed"}, {"error", "Invalid floating point operation."}, {"messages", Json::array()},
              {"P", 3}, {"tpattern", "T-pattern-3"}, {"seed", nullptr}, {"start_time", "2026-12-22T10:31:07+01:00"}}},
    };
    const std::string csv = Runs_csv(reports);
    EXPECT_EQ(csv, Script_csv(reports));
    const std::string loaded_line = csv.substr(csv.find("loaded.json"));
    EXPECT_NE(loaded_line.find(",0000000000000002,,0000000000000004,"), std::string::npos) << loaded_line;
    EXPECT_NE(loaded_line.find("," + std::string(64, 'c') + ","), std::string::npos) << loaded_line;
    EXPECT_NE(csv.find("\"odd, \"\"name\"\"\""), std::string::npos);
    // One row per run; a failed one with its parameters, empty figures, and its outcome last.
    const std::string failed_line = csv.substr(csv.find("failed.json"), csv.find("early failed.json") - csv.find("failed.json"));
    // network, P, epochs_run, seed, r, A, B, tpattern; 23 figures of the tests, the total and the
    // fingerprints; schema_version, p_replaced, repeats, outputs_agree, total_ms, the stages' times.
    EXPECT_EQ(failed_line.rfind("failed.json,,25,,7,2.5,0.3,,T-pattern-3" + std::string(24, ',') +
                                    "2,false,1,,1050.5,48.5,0.25,",
                                0),
              0u)
        << failed_line;
    EXPECT_NE(failed_line.find(",failed,w1_w2,Floating point overflow.,\"at W1[0][13] (row 0, column 13); the last "
                               "finite value, W1[0][12], is -4.896794005780533e+270\"\n"),
              std::string::npos)
        << failed_line;
    EXPECT_NE(csv.find(",failed,,Invalid floating point operation.,\n"), std::string::npos) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);
}

TEST(Results_file, Unfinished_run_keeps_what_it_had_read) {
    Run_result failed;
    failed.Result = Outcome::Failed;
    failed.Error = "Invalid floating point operation.";
    failed.P = 3;
    failed.T_pattern = "T-pattern-3";
    failed.Seed = 7;
    failed.Origin.Start_time = "2026-12-22T10:31:07+01:00";
    Run_result ended = failed;
    ended.Result = Outcome::Ended;
    ended.Error.clear();
    ended.Messages = {"No File"};
    ended.Stages = {{Control::Label_Setting_Array, 12.5}};  // the seed was drawn

    const Json f = Run_json(failed);
    EXPECT_EQ(f["outcome"], "failed");
    EXPECT_TRUE(f["stage"].is_null());  // none was running
    EXPECT_TRUE(f["place"].is_null());
    EXPECT_EQ(f["error"], "Invalid floating point operation.");
    EXPECT_EQ(f["P"], 3);
    EXPECT_TRUE(f["seed"].is_null());
    EXPECT_EQ(f["start_time"], "2026-12-22T10:31:07+01:00");
    const Json e = Run_json(ended);
    EXPECT_EQ(e["outcome"], "ended");
    EXPECT_EQ(e["messages"], Json::array({"No File"}));
    EXPECT_EQ(e["seed"], 7);
    EXPECT_EQ(Run_json(Complete_run(1.885, "T-pattern-3", {3})), Json_report(Complete_run(1.885, "T-pattern-3", {3})));
}

TEST(Results_file, Failed_run_names_its_stage_place_and_parameters) {
    const Json f = Run_json(Failed_run());
    std::vector<std::string> keys;
    for (const auto& [key, value] : f.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"schema_version", "outcome", "stage", "error", "place", "place_text",
                                              "messages", "P", "p_replaced", "epochs", "seed", "seed_from_clock", "r", "A", "B",
                                              "arithmetic", "path", "vector_unit", "tpattern", "repeats", "total", "stage_ms", "provenance",
                                              "start_time"}));
    EXPECT_EQ(f["stage"], "w1_w2");
    EXPECT_EQ(f["error"], "Floating point overflow.");
    EXPECT_EQ(f["place"], (Json{{"row", 0}, {"column", 13}, {"last_finite", -4.896794005780533e+270}}));
    EXPECT_EQ(f["place_text"], Failed_run().Place.Text);
    EXPECT_EQ(f["seed"], 7);  // the W1 stage draws it first
    EXPECT_EQ(f["r"], 2.5);
    EXPECT_TRUE(f["B"].is_null());
    EXPECT_EQ(f["arithmetic"], "float");
    EXPECT_EQ(f["stage_ms"], (Json{{"load_mnist", 48.5}, {"tpattern", 0.25}}));
    EXPECT_EQ(f["total"]["ms"], 1050.5);
    EXPECT_EQ(f["provenance"]["start_time"], "2026-12-22T10:31:07+01:00");

    // An index, a number out of the double range, a name, and a value not known.
    Failure_place place{"", {{"image", std::int64_t{9999}}, {"hidden_max", HUGE_VAL}, {"algorithm", std::string("Algorithm-1")},
                             {"output", {}}}};
    EXPECT_EQ(Place_json(place), (Json{{"image", 9999}, {"hidden_max", nullptr}, {"algorithm", "Algorithm-1"},
                                       {"output", nullptr}}));
    EXPECT_TRUE(Place_json({"a file's fault, told in words", {}}).is_null());
}

TEST(Results_file, Gatherer_keeps_what_an_unfinished_run_had_read) {
    struct Case {
        const char* name;
        bool loaded;       // the network came from a file, with r = 2.25
        bool w1_running;   // the W1 stage had begun, and drawn the seed
        Outcome outcome;
        const char* stage;  // the Stage_key given; "" for none
        double r, A;        // as kept; NaN: not a number
    };
    const double not_read = std::nan("");
    const Case cases[] = {
        {"failed in W1", false, true, Outcome::Failed, "w1_w2", 2.5, not_read},
        {"failed outside a stage", false, false, Outcome::Failed, "", 2.5, not_read},
        {"a loaded network", true, false, Outcome::Failed, "", 2.25, 0.125},
        {"ended after the T-pattern", false, false, Outcome::Ended, "tpattern", 2.5, not_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Headless_program h;
        h.window.Set_text(Control::Edit26, "2.5");
        h.window.Set_text(Control::Edit5, "x");
        h.window.Set_text(Control::Edit28, "5,9");
        h.window.Set_text(Control::Epoch_number, c.w1_running ? "7" : "7 ");
        h.s.r = 2.25;
        h.s.A = 0.125;
        h.program.Seed_used = 99;
        Run_result result;
        if (c.loaded) result.Origin.Loaded = Loaded_network{"net.json", std::nullopt, std::nullopt};
        Result_gatherer gatherer(result, false);
        gatherer.Watch(h.program);
        gatherer.Stage_began(Control::Label_Load_T);
        gatherer.Stage_ended(Control::Label_Load_T);
        if (c.w1_running) gatherer.Stage_began(Control::Label_Setting_Array);
        gatherer.Finish_incomplete(c.outcome, "the error");
        const Json json = Run_json(result);
        EXPECT_EQ(json["stage"], *c.stage ? Json(c.stage) : Json(nullptr));
        EXPECT_EQ(json["r"], c.r);
        EXPECT_EQ(json["A"], std::isnan(c.A) ? Json(nullptr) : Json(c.A));
        EXPECT_EQ(json["B"], c.loaded ? Json(h.s.B) : Json(5.9));
        EXPECT_EQ(json["seed"], c.w1_running ? Json(99) : Json(nullptr));
        EXPECT_EQ(json["epochs"], c.w1_running ? Json(7) : Json(nullptr));  // "7 " is not a whole number
    }
}
