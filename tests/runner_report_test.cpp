// What the runner reports: fingerprints of a small state worked out by hand, the
// JSON object and the text report of a finished run, the error box's text, and
// the progress lines on a terminal and in a log.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/runner/experiment.h"
#include "app/fingerprint.h"
#include "app/runner/progress.h"
#include "app/runner/report.h"
#include "app/runner/watched_window.h"

namespace {

using namespace runner;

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
    r.Algorithms = {{"Algorithm-3", 9753, "97.53", 1234, "talg3[ms]=0.1234", "0.1234"},
                    {"Algorithm-1", 9753, "97.53", 123456, "talg1[ms]=12.3456", "12.3456"}};
    r.Time_min_text = "Time[min]=62";
    r.Time_s_text = "Time[s]=3";
    r.Total_min = 62;
    r.Total_s = 3;
    r.Prints = {0x1, 0x22, 0x333, 0x4444, 0xfedcba9876543210ull};
    return r;
}

TEST(RunnerReport, JsonHasExactlyTheKeysInOrderWithTheirTypes) {
    const nlohmann::ordered_json json = Json_report(Finished_run());
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"network", "P", "epochs_run", "seed", "r", "A", "B", "tpattern",
                                              "algorithms", "total", "fingerprints"}));
    EXPECT_EQ(json["network"], "Quorbel-784:25:10");
    EXPECT_TRUE(json["P"].is_number_integer());
    EXPECT_EQ(json["P"], 25);
    EXPECT_EQ(json["epochs_run"], 20);
    EXPECT_TRUE(json["seed"].is_number_unsigned());
    EXPECT_EQ(json["seed"], 4294967295u);
    EXPECT_EQ(json["tpattern"], "T-pattern-3");

    // The doubles print so that they read back to the same bits.
    const nlohmann::json reread = nlohmann::json::parse(json.dump());
    EXPECT_EQ(reread["r"].get<double>(), 1.885);
    EXPECT_EQ(reread["A"].get<double>(), 0.1 + 0.2);
    EXPECT_EQ(reread["B"].get<double>(), 5.9);
    EXPECT_NE(json.dump().find("\"A\":0.30000000000000004"), std::string::npos);

    ASSERT_TRUE(json["algorithms"].is_array());
    ASSERT_EQ(json["algorithms"].size(), 2u);
    const auto& first = json["algorithms"][0];
    keys.clear();
    for (const auto& item : first.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "correct", "accuracy", "all_t_ms", "t_per_image_ms"}));
    EXPECT_EQ(first["name"], "Algorithm-3");
    EXPECT_EQ(first["correct"], 9753);
    EXPECT_EQ(first["accuracy"], "97.53");
    EXPECT_TRUE(first["all_t_ms"].is_number());
    EXPECT_EQ(first["all_t_ms"], 1234);
    EXPECT_EQ(first["t_per_image_ms"], "0.1234");
    EXPECT_EQ(json["algorithms"][1]["name"], "Algorithm-1");

    EXPECT_EQ(json["total"], (nlohmann::ordered_json{{"min", 62}, {"s", 3}}));
    EXPECT_EQ(json["fingerprints"], (nlohmann::ordered_json{{"w1", "0000000000000001"},
                                                            {"fh", "0000000000000022"},
                                                            {"w2_start", "0000000000000333"},
                                                            {"w2", "0000000000004444"},
                                                            {"outputs", "fedcba9876543210"}}));
}

TEST(RunnerReport, TextShowsWhatTheWindowShowsAtTheEnd) {
    Run_result r = Finished_run();
    r.Seed = 7;
    r.Seed_from_clock = true;
    EXPECT_EQ(Text_report(r),
              "Quorbel-784:25:10\n"
              "N_test=10000   N_train=60000   Y_max=784   P_max=25   N_max=9\n"
              "seed=7 (from the clock)\n"
              "Algorithm-3   Accuracy=97.53   All_t[ms]=1234   talg3[ms]=0.1234\n"
              "Algorithm-1   Accuracy=97.53   All_t[ms]=123456   talg1[ms]=12.3456\n"
              "Time[min]=62   Time[s]=3\n");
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

}  // namespace
