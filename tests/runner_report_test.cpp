// What the runner reports: fingerprints of a small state worked out by hand, the
// JSON object and the text report of a finished run, the error box's text, and
// the progress lines on a terminal and in a log.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/runner/experiment.h"
#include "app/record/fingerprint.h"
#include "app/runner/progress.h"
#include "app/record/report.h"
#include "app/record/watched_window.h"

namespace {

using namespace runner;
using namespace record;

// FNV-1a 64 folded byte by byte, independently of the doubles' layout.
std::uint64_t Fold(std::initializer_list<std::uint8_t> bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

TEST(RunnerFingerprint, KnownValues) {
    EXPECT_EQ(Fnv1a_64{}.Value(), 0xcbf29ce484222325ull);  // nothing added: the offset basis
    Fnv1a_64 a;
    a.Add_byte('a');
    EXPECT_EQ(a.Value(), 0xaf63dc4c8601ec8cull);  // the published value for "a"

    // 1.0 is 0x3FF0000000000000 and -2.0 is 0xC000000000000000: little-endian,
    // six zero bytes, F0, 3F, then seven zero bytes and C0.
    Fnv1a_64 two;
    two.Add(1.0);
    two.Add(-2.0);
    EXPECT_EQ(two.Value(), Fold({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));
    EXPECT_EQ(Hex_16(two.Value()), "2f129cea1c5d7178");
}

TEST(RunnerFingerprint, HexIsSixteenLowercaseDigits) {
    EXPECT_EQ(Hex_16(0), "0000000000000000");
    EXPECT_EQ(Hex_16(0xABC), "0000000000000abc");
    EXPECT_EQ(Hex_16(0xFEDCBA9876543210ull), "fedcba9876543210");
}

// P = 2 with every element telling its place; the elements beyond P hold values
// too, and must not count. Expected values worked out separately from the same
// definition (little-endian doubles, FNV-1a 64).
TEST(RunnerFingerprint, SmallStateInTheDefinedOrders) {
    auto state = Make_network_state();
    Network_state& s = *state;
    s.P = 2;
    for (int j = 1; j <= 3; ++j)
        for (int i = 0; i <= Y_max; ++i) s.W1[i][j] = j + i / 1024.0;
    for (int j = 0; j <= 3; ++j) {
        s.Hidden_max[j] = 10 * j + 0.5;
        s.Hidden_min[j] = -j;
        s.Hidden_mean[j] = j / 4.0;
        for (int k = 0; k <= N_max; ++k) s.W2[j][k] = j - k / 8.0;
    }
    for (int k = 0; k <= N_max; ++k) s.Output[k] = k / 16.0;

    EXPECT_EQ(Hex_16(W1_fingerprint(s)), "cecd5c3516829bb2");  // column 1 rows 0..784, then column 2
    EXPECT_EQ(Hex_16(Fh_fingerprint(s)), "b2279d61c92467c1");  // max 1..2, min 1..2, mean 1..2
    EXPECT_EQ(Hex_16(W2_fingerprint(s)), "34f52e17b3e28c82");  // rows 0..2 of ten
    Fnv1a_64 outputs;
    Add_outputs(outputs, s);
    EXPECT_EQ(Hex_16(outputs.Value()), "38c31761100155fe");
    for (int k = 0; k <= N_max; ++k) s.Output[k] = k / 32.0;
    Add_outputs(outputs, s);  // a second image goes on from the first
    EXPECT_EQ(Hex_16(outputs.Value()), "0cfb8346c24e0599");

    // The order matters: two elements swapped give another fingerprint.
    std::swap(s.W1[0][1], s.W1[0][2]);
    EXPECT_NE(Hex_16(W1_fingerprint(s)), "cecd5c3516829bb2");
}

// Ten classes of 1000 test images: 975 right and 25 taken for the next digit,
// except 9, with 978 right.
Confusion_matrix Confusion_of_9753() {
    Confusion_matrix c{};
    for (int d = 0; d <= 9; ++d) {
        c[d][d] = d == 9 ? 978 : 975;
        c[d][(d + 1) % 10] = 1000 - c[d][d];
    }
    return c;
}

Run_result Finished_run() {
    Run_result r;
    r.Result = Outcome::Complete;
    r.Network = "Quorbel-784:25:10";
    r.Parameter_line = "N_test=10000   N_train=60000   Y_max=784   P_max=25   N_max=9";
    r.T_pattern = "T-pattern-3";
    r.P = 25;
    r.Epochs_run = 20;
    r.Seed = 4294967295u;
    r.r = 1.885;
    r.A = 0.1 + 0.2;  // 0.30000000000000004: needs 17 digits to read back
    r.B = 5.9;
    r.Repeats = 3;
    Algorithm_result a3;
    a3.Name = "Algorithm-3";
    a3.Number = 3;
    a3.Correct = 9753;
    a3.Accuracy_text = "97.53";
    a3.Total_text = "All_t[ms]=1235";
    a3.Per_image_text = "talg3[ms]=0.1235";
    a3.Timed_ms = {1234.5678, 1300.0, 1200.0};
    a3.Outputs = {0xfedcba9876543210ull, 0xfedcba9876543210ull, 0xfedcba9876543210ull};
    a3.Confusion = Confusion_of_9753();
    Algorithm_result a1 = a3;
    a1.Name = "Algorithm-1";
    a1.Number = 1;
    // 1 h 2 min 3.456 s: the window drops the hour, the JSON does not.
    a1.Total_text = "All_t[ms]=123456";
    a1.Per_image_text = "talg1[ms]=12.3456";
    a1.Timed_ms = {3723456.0, 3723457.0, 3723458.0};
    r.Algorithms = {a3, a1};
    r.Time_min_text = "Time[min]=62";
    r.Time_s_text = "Time[s]=3";
    r.Total_min = 62;
    r.Total_s = 3;
    r.Total_ms = 3723456.5 + 1000;
    r.Stages = {{Control::Label_Load_MNIST, 812.5}, {Control::Label_Epoch_training, 6000.25},
                {Control::Label_Alg_3, 1235.0},     {Control::Label_Alg_1, 3723457.0},
                {Control::Label_Alg_3, 1301.0},     {Control::Label_Alg_1, 3723458.0}};
    r.Origin.Version = "v1-3-gabc";
    r.Origin.Start_time = "2026-12-22T10:31:07+01:00";
    r.Origin.Load_average = std::array<double, 3>{0.5, 1.25, 2};
    r.Origin.X87_math_library = "glibc 2.36";
    r.Origin.Files = {{"Mnist/train-images.idx3-ubyte", std::string(64, 'a')}, {"VMproect/X.VM", std::nullopt}};
    r.Origin.Command_line = {"quorbel-run", "--P", "25"};
    r.Prints = {0x1, 0x22, 0x333, 0x4444, 0xfedcba9876543210ull};
    return r;
}

std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Figures measured on the vector path say so, with the vector unit, in every report.
TEST(RunnerReport, TheVectorPathIsNamedWithItsUnit) {
    Run_result result = Finished_run();
    result.Arithmetic = Arithmetic::Float;
    result.Vector_unit = "avx512";
    const nlohmann::ordered_json json = Json_report(result);
    EXPECT_EQ(json["path"], "vector");
    EXPECT_EQ(json["vector_unit"], "avx512");
    EXPECT_NE(Text_report(result).find("\narithmetic=float\npath=vector avx512\n"), std::string::npos);
}

TEST(RunnerReport, JsonHasExactlyTheKeysInOrderWithTheirTypes) {
    const nlohmann::ordered_json json = Json_report(Finished_run());
    EXPECT_EQ(Keys(json), (std::vector<std::string>{"schema_version", "outcome", "network", "P", "p_replaced",
                                                    "epochs_run", "seed", "seed_from_clock", "r", "A", "B", "arithmetic", "path",
                                                    "vector_unit", "tpattern",
                                                    "repeats", "algorithms", "outputs_agree", "total", "stage_ms",
                                                    "curve", "labels", "provenance", "fingerprints"}));
    EXPECT_EQ(json["schema_version"], Schema_version);
    EXPECT_EQ(json["outcome"], "complete");
    EXPECT_EQ(json["network"], "Quorbel-784:25:10");
    EXPECT_TRUE(json["P"].is_number_integer());
    EXPECT_EQ(json["P"], 25);
    EXPECT_EQ(json["arithmetic"], "x87");
    EXPECT_EQ(json["path"], "scalar");
    EXPECT_TRUE(json["vector_unit"].is_null());
    EXPECT_EQ(json["p_replaced"], false);
    EXPECT_EQ(json["epochs_run"], 20);
    EXPECT_TRUE(json["seed"].is_number_unsigned());
    EXPECT_EQ(json["seed"], 4294967295u);
    EXPECT_EQ(json["tpattern"], "T-pattern-3");
    EXPECT_EQ(json["repeats"], 3);

    // The doubles print so that they read back to the same bits.
    const nlohmann::json reread = nlohmann::json::parse(json.dump());
    EXPECT_EQ(reread["r"].get<double>(), 1.885);
    EXPECT_EQ(reread["A"].get<double>(), 0.1 + 0.2);
    EXPECT_EQ(reread["B"].get<double>(), 5.9);
    EXPECT_NE(json.dump().find("\"A\":0.30000000000000004"), std::string::npos);

    ASSERT_TRUE(json["algorithms"].is_array());
    ASSERT_EQ(json["algorithms"].size(), 2u);
    const auto& first = json["algorithms"][0];
    EXPECT_EQ(Keys(first), (std::vector<std::string>{"name", "correct", "accuracy", "all_t_ms", "t_per_image_ms",
                                                     "t_per_image_us", "timed_ms", "memory_bytes", "work_per_image",
                                                     "class_accuracy", "confusion", "repeats_agree", "outputs"}));
    EXPECT_EQ(first["name"], "Algorithm-3");
    EXPECT_EQ(first["correct"], 9753);
    // Every figure a number: accuracy in %, times of the window's run in ms.
    EXPECT_EQ(first["accuracy"].get<double>(), 97.53);
    EXPECT_EQ(first["all_t_ms"].get<double>(), 1234.5678);
    EXPECT_DOUBLE_EQ(first["t_per_image_ms"].get<double>(), 0.12345678);
    // Over the repeats, in microseconds per image.
    EXPECT_DOUBLE_EQ(first["t_per_image_us"]["min"].get<double>(), 120.0);
    EXPECT_DOUBLE_EQ(first["t_per_image_us"]["median"].get<double>(), 123.45678);
    EXPECT_DOUBLE_EQ(first["t_per_image_us"]["max"].get<double>(), 130.0);
    EXPECT_EQ(first["timed_ms"], (nlohmann::ordered_json{1234.5678, 1300.0, 1200.0}));
    EXPECT_EQ(first["memory_bytes"], (nlohmann::ordered_json{{"w1", 785 * 25 * 8},
                                                             {"w1_tiles", 0},
                                                             {"w2", 26 * 10 * 8},
                                                             {"fh", 3 * 25 * 8},
                                                             {"tpattern", 784 * 8},
                                                             {"input", 785 * 8},
                                                             {"image", 785},
                                                             {"other", 2080 + 600 + 6272 + 6280 + 785}}));
    EXPECT_EQ(first["work_per_image"], (nlohmann::ordered_json{{"sines", 0},
                                                               {"logistic_steps", 0},
                                                               {"multiply_adds", 785 * 25 + 10 * 26},
                                                               {"exponentials", 10}}));
    ASSERT_EQ(first["class_accuracy"].size(), 10u);
    EXPECT_EQ(first["class_accuracy"][0].get<double>(), 97.5);
    EXPECT_EQ(first["class_accuracy"][9].get<double>(), 97.8);
    ASSERT_EQ(first["confusion"].size(), 10u);
    EXPECT_EQ(first["confusion"][9], (nlohmann::ordered_json{22, 0, 0, 0, 0, 0, 0, 0, 0, 978}));
    EXPECT_EQ(first["repeats_agree"], true);
    EXPECT_EQ(first["outputs"], "fedcba9876543210");

    const auto& last = json["algorithms"][1];
    EXPECT_EQ(last["name"], "Algorithm-1");
    EXPECT_EQ(last["all_t_ms"].get<double>(), 3723456.0);  // no hour dropped
    EXPECT_EQ(last["memory_bytes"]["w1"], 8);
    EXPECT_EQ(last["work_per_image"]["sines"], 785 * 25);
    EXPECT_EQ(last["work_per_image"]["logistic_steps"], 785 * 25 * 24 / 2);
    EXPECT_EQ(json["outputs_agree"], true);

    EXPECT_EQ(json["total"], (nlohmann::ordered_json{{"min", 62}, {"s", 3}, {"ms", 3724456.5}}));
    // The window's run of each stage; the repeats are in timed_ms.
    EXPECT_EQ(json["stage_ms"], (nlohmann::ordered_json{{"load_mnist", 812.5},
                                                        {"training", 6000.25},
                                                        {"algorithm_3", 1235.0},
                                                        {"algorithm_1", 3723457.0}}));
    EXPECT_TRUE(json["curve"].is_null());
    EXPECT_EQ(json["labels"]["Algorithm-1"], (nlohmann::ordered_json{{"accuracy", "97.53"},
                                                                     {"all_t", "All_t[ms]=123456"},
                                                                     {"per_image", "talg1[ms]=12.3456"}}));
    EXPECT_EQ(json["labels"]["time_min"], "Time[min]=62");
    EXPECT_EQ(json["labels"]["network"], "Quorbel-784:25:10");

    const auto& origin = json["provenance"];
    EXPECT_EQ(Keys(origin),
              (std::vector<std::string>{"version", "compiler", "build_type", "flags", "x87_math_library", "cpu_model",
                                        "cpu_mhz", "host", "start_time", "load_average", "sha256", "network_file",
                                        "command_line"}));
    EXPECT_EQ(origin["version"], "v1-3-gabc");
    EXPECT_EQ(origin["x87_math_library"], "glibc 2.36");
    Run_result without_x87 = Finished_run();
    without_x87.Origin.X87_math_library.clear();
    EXPECT_TRUE(Json_report(without_x87)["provenance"]["x87_math_library"].is_null()) << "a build without x87";
    EXPECT_TRUE(origin["cpu_mhz"].is_null());
    EXPECT_EQ(origin["load_average"], (nlohmann::ordered_json{0.5, 1.25, 2.0}));
    EXPECT_EQ(origin["sha256"]["Mnist/train-images.idx3-ubyte"], std::string(64, 'a'));
    EXPECT_TRUE(origin["sha256"]["VMproect/X.VM"].is_null());
    EXPECT_TRUE(origin["network_file"].is_null()) << "a trained network comes from no file";
    EXPECT_EQ(origin["command_line"], (nlohmann::ordered_json{"quorbel-run", "--P", "25"}));

    EXPECT_EQ(json["fingerprints"], (nlohmann::ordered_json{{"w1", "0000000000000001"},
                                                            {"fh", "0000000000000022"},
                                                            {"w2_start", "0000000000000333"},
                                                            {"w2", "0000000000004444"},
                                                            {"outputs", "fedcba9876543210"}}));
}

// Algorithm-4, row by row, after the window's tests: its own line, memory (one
// weight, its tiles), work (Algorithm-2's operations), time, stage and labels.
TEST(RunnerReport, AlgorithmFourHasItsOwnFigures) {
    Run_result r = Finished_run();
    r.Repeats = 1;
    Algorithm_result a4 = r.Algorithms[0];
    a4.Name = "Algorithm-4";
    a4.Number = 4;
    a4.Total_text = "All_t[ms]=456";
    a4.Per_image_text = "talg4[ms]=0.0456";
    a4.Timed_ms = {456.0};
    a4.Outputs = {0xfedcba9876543210ull};
    r.Algorithms = {r.Algorithms[0], a4};
    r.Algorithms[0].Timed_ms = {1234.5678};
    r.Algorithms[0].Outputs = {0xfedcba9876543210ull};
    r.Stages = {{Control::Label_Alg_3, 1235.0}, {Control::Label_Alg_4, 457.5}};
    const std::string text = Text_report(r);
    for (const char* line : {"Algorithm-4   Accuracy=97.53   All_t[ms]=456   talg4[ms]=0.0456\n",
                             "Algorithm-4         8    16017      785      18840     19885   10\n",
                             "Algorithm-4      45.600\n", "  algorithm_4        457.5\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    const nlohmann::ordered_json json = Json_report(r);
    const auto& four = json["algorithms"][1];
    EXPECT_EQ(four["name"], "Algorithm-4");
    EXPECT_EQ(four["memory_bytes"]["w1"], 8);
    EXPECT_GT(four["memory_bytes"]["w1_tiles"].get<int>(), 0);
    EXPECT_EQ(four["work_per_image"], (nlohmann::ordered_json{{"sines", 785},
                                                              {"logistic_steps", 785 * 24},
                                                              {"multiply_adds", 785 * 25 + 10 * 26},
                                                              {"exponentials", 10}}));
    EXPECT_DOUBLE_EQ(four["t_per_image_us"]["median"].get<double>(), 45.6);
    EXPECT_EQ(json["stage_ms"]["algorithm_4"], 457.5);
    EXPECT_EQ(json["labels"]["Algorithm-4"]["per_image"], "talg4[ms]=0.0456");
    EXPECT_EQ(json["outputs_agree"], true);
}

TEST(RunnerReport, ALoadedNetworkNamesItsFileAndHasNoW2Start) {
    Run_result r = Finished_run();
    EXPECT_EQ(Text_report(r).find("loaded"), std::string::npos);
    r.Origin.Loaded = Loaded_network{"nets/net.json", std::string(64, 'b'), false};
    const nlohmann::ordered_json json = Json_report(r);
    EXPECT_EQ(json["provenance"]["network_file"],
              (nlohmann::ordered_json{
                  {"path", "nets/net.json"}, {"sha256", std::string(64, 'b')}, {"training_files_match", false}}));
    // The file holds the trained W2 only: its start is unknown, not zero.
    EXPECT_TRUE(json["fingerprints"]["w2_start"].is_null());
    EXPECT_EQ(json["fingerprints"]["w2"], "0000000000004444");
    EXPECT_NE(Text_report(r).find("\nnetwork loaded from \"nets/net.json\", SHA-256 " + std::string(64, 'b') +
                                  "; its W2 start values are not in the file\n"),
              std::string::npos)
        << Text_report(r);

    r.Origin.Loaded->Sha256.reset();  // the file went between loading and hashing
    r.Origin.Loaded->Training_files_match.reset();
    EXPECT_TRUE(Json_report(r)["provenance"]["network_file"]["sha256"].is_null());
    EXPECT_TRUE(Json_report(r)["provenance"]["network_file"]["training_files_match"].is_null());
    EXPECT_NE(Text_report(r).find("SHA-256 -;"), std::string::npos);
}

TEST(RunnerReport, OutputsThatDifferAreSaid) {
    // A repeat that differs fails the run; tests that differ from each other are
    // reported, each with its own confusion matrix.
    Run_result r = Finished_run();
    EXPECT_EQ(Exit_status(r), Exit_complete);
    r.Algorithms[1].Outputs[2] = 0x5;
    EXPECT_EQ(Exit_status(r), Exit_incomplete);
    r.Result = Outcome::Corrected;
    EXPECT_EQ(Exit_status(r), Exit_incomplete);
    nlohmann::ordered_json json = Json_report(r);
    EXPECT_EQ(json["algorithms"][0]["repeats_agree"], true);
    EXPECT_EQ(json["algorithms"][1]["repeats_agree"], false);
    EXPECT_EQ(json["outputs_agree"], false);
    // Said on the line of the test whose repeats differ, and on no other.
    const std::string differ = Text_report(r);
    EXPECT_NE(differ.find("Algorithm-1          372345.600 372345.700 372345.800   OUTPUTS DIFFER BETWEEN REPEATS\n"),
              std::string::npos)
        << differ;
    EXPECT_NE(differ.find("Algorithm-3             120.000    123.457    130.000\n"), std::string::npos) << differ;

    // The repeats of the first test differing: the same flags, whichever test it is.
    r = Finished_run();
    r.Algorithms[0].Outputs[1] = 0x5;
    EXPECT_EQ(Exit_status(r), Exit_incomplete);
    json = Json_report(r);
    EXPECT_EQ(json["algorithms"][0]["repeats_agree"], false);
    EXPECT_EQ(json["algorithms"][1]["repeats_agree"], true);
    EXPECT_EQ(json["outputs_agree"], false);
    // Both tests' repeats differing alike: the tests agree with each other, not with themselves.
    r.Algorithms[1].Outputs[1] = 0x5;
    EXPECT_EQ(Exit_status(r), Exit_incomplete);
    EXPECT_EQ(Json_report(r)["outputs_agree"], false);
    EXPECT_NE(Text_report(r).find("The tests gave different outputs"), std::string::npos);
    // A corrected run whose repeats agree keeps its own status.
    r = Finished_run();
    r.Result = Outcome::Corrected;
    EXPECT_EQ(Exit_status(r), Exit_corrected);

    r = Finished_run();
    r.Algorithms[1].Outputs = {0x5, 0x5, 0x5};
    r.Algorithms[1].Confusion[0][0] -= 1;
    r.Algorithms[1].Confusion[0][3] += 1;
    EXPECT_EQ(Exit_status(r), Exit_complete);
    json = Json_report(r);
    EXPECT_EQ(json["outputs_agree"], false);
    EXPECT_EQ(json["algorithms"][1]["class_accuracy"][0].get<double>(), 97.4);
    const std::string text = Text_report(r);
    EXPECT_NE(text.find("The tests gave different outputs; the confusion matrix of each:\nAlgorithm-3:\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nAlgorithm-1:\n"), std::string::npos);
}

TEST(RunnerReport, SpreadOfTheRepeats) {
    struct Case {
        std::vector<double> values;
        double min, median, max;
    };
    const Case cases[] = {
        {{}, 0, 0, 0}, {{5}, 5, 5, 5}, {{3, 1, 2}, 1, 2, 3}, {{4, 1, 3, 2}, 1, 2.5, 4}, {{2, 2, 9, 2}, 2, 2, 9},
    };
    for (const Case& c : cases) {
        const Spread s = Spread_of(c.values);
        EXPECT_EQ(s.Min, c.min);
        EXPECT_EQ(s.Median, c.median);
        EXPECT_EQ(s.Max, c.max);
    }
}

// The arithmetic of the run, in both reports, as its user's name.
TEST(RunnerReport, BothReportsNameTheArithmetic) {
    for (Arithmetic a : {Arithmetic::X87, Arithmetic::Double, Arithmetic::Float}) {
        Run_result r = Finished_run();
        r.Arithmetic = a;
        EXPECT_EQ(Json_report(r)["arithmetic"], Arithmetic_name(a));
        EXPECT_NE(Text_report(r).find(std::string("\narithmetic=") + Arithmetic_name(a) + "\n"), std::string::npos);
    }
}

TEST(RunnerReport, TextShowsWhatTheWindowShowsAtTheEndThenTheCosts) {
    Run_result r = Finished_run();
    r.Seed = 7;
    r.Seed_from_clock = true;
    r.Curve = std::vector<Curve_point>{{1, 0.0850125, 6133}, {2, 0.07, 7010}};
    const std::string text = Text_report(r);
    EXPECT_EQ(text.substr(0, text.find("\n\n") + 1),
              "Quorbel-784:25:10\n"
              "N_test=10000   N_train=60000   Y_max=784   P_max=25   N_max=9\n"
              "seed=7 (from the clock)\n"
              "arithmetic=x87\n"
              "path=scalar\n"
              "Algorithm-3   Accuracy=97.53   All_t[ms]=1235   talg3[ms]=0.1235\n"
              "Algorithm-1   Accuracy=97.53   All_t[ms]=123456   talg1[ms]=12.3456\n"
              "Time[min]=62   Time[s]=3\n");
    for (const char* line : {
             "Algorithm-3    157000    16017        0          0     19885   10\n",
             "Algorithm-1         8    16017    19625     235500     19885   10\n",
             "Time per image [us], 3 runs      min     median        max\n"
             "Algorithm-3             120.000    123.457    130.000\n"
             "Algorithm-1          372345.600 372345.700 372345.800\n",
             "Stage times [ms], without the pauses\n"
             "  load_mnist         812.5\n"
             "  training          6000.2\n"
             "  algorithm_3       1235.0\n"
             "  algorithm_1    3723457.0\n"
             "Start to its end [ms]: 3724456.5\n",
             "Confusion matrix, the same for every test (rows: the true digit)\n",
             "  9   22    0    0    0    0    0    0    0    0  978       97.80\n",
             "     1     0.085013                    61.33\n",
             "     2     0.070000                    70.10\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
}

// A stage as the runner sees it: the label turns aqua, counts arrive, a message
// box of two lines, the label turns black; then a count after the stage, which no
// stage owns, and a shorter line after a longer one.
std::string Progress_of_a_stage(bool terminal) {
    Headless_window window;
    Manual_clock clock;
    window.Clock = [&] { return clock.Now(); };
    std::ostringstream out;
    Progress_printer printer(out, terminal, [&] { return window.Now(); });
    struct Forward : Window_watcher {
        Progress_printer& p;
        explicit Forward(Progress_printer& printer) : p(printer) {}
        void Stage_began(Control c) override { p.Stage_began(c); }
        void Stage_ended(Control c) override { p.Stage_ended(c); }
        void Progress(Control c, const std::string& t) override { p.Progress(c, t); }
        void Message(const std::string& t) override { p.Note(t); }
    } forward(printer);
    Watched_window ui(window, forward);

    ui.Set_font_color(Control::Label_Alg_1, Aqua);
    ui.Set_font_color(Control::Label7, Aqua);  // not a status label
    clock.Advance(500);
    ui.Set_text(Control::Label23, "1200");  // within a second of the last line
    clock.Advance(1500);
    ui.Set_text(Control::Label23, "4800");
    ui.Message_box("Two\nlines");
    ui.Set_text(Control::Label7, "97.53");  // not a progress label
    clock.Advance(100);
    ui.Set_font_color(Control::Label_Alg_1, Black);
    ui.Set_text(Control::Label23, "10000");
    ui.Set_font_color(Control::Label_Epoch_training, Aqua);
    ui.Set_text(Control::Label34, "1");
    ui.Set_text(Control::Label34, "2");  // every epoch, however soon
    printer.Finish();
    EXPECT_EQ(window.Text(Control::Label23), "10000");  // the window keeps every text
    EXPECT_EQ(window.Messages(), std::vector<std::string>{"Two\nlines"});
    return out.str();
}

TEST(RunnerProgress, LogLinesAndTerminalLine) {
    EXPECT_EQ(Progress_of_a_stage(false),
              "Test (Algorithm-1): started\n"
              "Test (Algorithm-1): image 4800\n"
              "Two lines\n"
              "Test (Algorithm-1): done in 2100 ms\n"
              "Network Training: started\n"
              "Network Training: epoch 1\n"
              "Network Training: epoch 2\n");
    EXPECT_EQ(Progress_of_a_stage(true),
              "\rTest (Algorithm-1): started"
              "\rTest (Algorithm-1): image 1200"
              "\rTest (Algorithm-1): image 4800"
              // the message clears the stage line, takes a line, and the stage line comes back
              "\r                              \rTwo lines\n"
              "\rTest (Algorithm-1): image 4800"
              "\rTest (Algorithm-1): done in 2100 ms\n"
              "\rNetwork Training: started"
              "\rNetwork Training: epoch 1"
              "\rNetwork Training: epoch 2\n");
}

// The long passes' counts, as the runner's watcher gives them, with the clock
// moved between them: on a terminal the stage line shows how far it is and, from
// the second count on, the time left at the pace since the first; a log gets the
// passes the window shows nothing of, at most a line a second, without estimate.
std::string Counts_of_long_stages(bool terminal) {
    Manual_clock clock;
    std::ostringstream out;
    Progress_printer printer(out, terminal, [&] { return clock.Now(); });
    using Kind = Progress_printer::Count_kind;

    printer.Stage_began(Control::Label_Fh_activ_fun_parameters);
    printer.Count(Kind::Images, 1000, 60000);
    clock.Advance(1000);
    printer.Count(Kind::Images, 11000, 60000);  // 0.1 ms an image: 4.9 s for the 49000 left
    clock.Advance(100);
    printer.Count(Kind::Images, 12000, 60000);  // too soon after the last for either
    clock.Advance(900);
    printer.Count(Kind::Images, 21000, 60000);
    printer.Stage_ended(Control::Label_Fh_activ_fun_parameters);

    printer.Stage_began(Control::Label_Epoch_training);
    printer.Progress(Control::Label34, "1");
    printer.Count(Kind::Hidden_values, 1000, 60000);
    clock.Advance(1500);
    printer.Count(Kind::Hidden_values, 4000, 60000);  // 0.5 ms an image: 28 s left
    clock.Advance(1000);
    printer.Count(Kind::Epochs, 1, 20);
    printer.Progress(Control::Label34, "2");
    clock.Advance(250);
    printer.Count(Kind::Epochs, 2, 20);  // 250 ms an epoch: 4.5 s for the 18 left
    printer.Progress(Control::Label34, "3");
    printer.Stage_ended(Control::Label_Epoch_training);

    printer.Set_repeat(2, 3);
    printer.Stage_began(Control::Label_Alg_2);
    printer.Count(Kind::Images, 100, 10000);
    clock.Advance(300);
    printer.Count(Kind::Images, 10000, 10000);
    printer.Stage_ended(Control::Label_Alg_2);
    return out.str();
}

TEST(RunnerProgress, LongStagesShowHowFarTheyAreAndOnATerminalTheTimeLeft) {
    EXPECT_EQ(Counts_of_long_stages(false),
              "Calculating Parameters of Function fh: started\n"
              "Calculating Parameters of Function fh: image 11000 of 60000\n"
              "Calculating Parameters of Function fh: image 21000 of 60000\n"
              "Calculating Parameters of Function fh: done in 2000 ms\n"
              "Network Training: started\n"
              "Network Training: epoch 1\n"
              "Network Training: epoch 1, hidden values: image 4000 of 60000\n"
              "Network Training: epoch 2\n"
              "Network Training: epoch 3\n"
              "Network Training: done in 2750 ms\n"
              "Test (Algorithm-2), repeat 2 of 3: started\n"
              "Test (Algorithm-2), repeat 2 of 3: done in 300 ms\n");
    const std::string fh = "\rCalculating Parameters of Function fh: ";
    const std::string training = "\rNetwork Training: ";
    const std::string test = "\rTest (Algorithm-2), repeat 2 of 3: ";
    EXPECT_EQ(Counts_of_long_stages(true),
              fh + "started" + fh + "image 1000 of 60000" + fh + "image 11000 of 60000, about 5 s left" + fh +
                  "image 21000 of 60000, about 4 s left" + fh + "done in 2000 ms" + std::string(21, ' ') + "\n" +
                  training + "started" + training + "epoch 1" + training +
                  "epoch 1, hidden values: image 1000 of 60000" + training +
                  "epoch 1, hidden values: image 4000 of 60000, about 28 s left for them" + training + "epoch 1 of 20" +
                  std::string(56, ' ') + training + "epoch 2 of 20" + training + "epoch 2 of 20, about 5 s left" +
                  training + "epoch 3 of 20, about 5 s left" + training + "done in 2750 ms" +
                  std::string(14, ' ') + "\n" + test + "started" + test + "image 100 of 10000" + test +
                  "image 10000 of 10000, less than a second left" + test + "done in 300 ms" +
                  std::string(31, ' ') + "\n");
}

TEST(RunnerProgress, TheTimeLeftInWords) {
    const std::pair<long long, const char*> cases[] = {
        {0, "less than a second left"},     {999, "less than a second left"},  {1000, "about 1 s left"},
        {1001, "about 2 s left"},           {59000, "about 59 s left"},        {59001, "about 1 min 0 s left"},
        {61000, "about 1 min 1 s left"},    {3599000, "about 59 min 59 s left"}, {3600000, "about 1 h 0 min left"},
        {7322000, "about 2 h 2 min left"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(Time_left_text(ms), text) << ms;
}

}  // namespace
