// Several runs in one file: the CSV must be what scripts/runs-to-csv.py makes of
// the same reports, and a run that did not complete keeps what it had read.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/record/report.h"
#include "app/record/results_file.h"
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
        {(folder.Path() / "all three.json").string(), Json_report(Complete_run(1.885, "T-pattern-3", {3, 2, 1}))},
        // A name the CSV must quote, a test left out, a float in exponent form.
        {(folder.Path() / "b.json").string(), Json_report(Complete_run(1e16, "odd, \"name\"", {3, 1}))},
        // A loaded network: no w2_start, and its file's digest.
        {(folder.Path() / "loaded.json").string(), Json_report(loaded)},
    };
    const std::string csv = Runs_csv(reports);
    EXPECT_EQ(csv, Script_csv(reports));
    const std::string loaded_line = csv.substr(csv.find("loaded.json"));
    EXPECT_NE(loaded_line.find(",0000000000000002,,0000000000000004,"), std::string::npos) << loaded_line;
    EXPECT_NE(loaded_line.find("," + std::string(64, 'c') + ","), std::string::npos) << loaded_line;
    EXPECT_NE(csv.find("\"odd, \"\"name\"\"\""), std::string::npos);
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
