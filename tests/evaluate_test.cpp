// The test frame: its result texts, its timing and Algorithm-1's progress count.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "evaluate/algorithm_costs.h"
#include "evaluate/algorithm_frame.h"
#include "error_of.h"
#include "program_fixture.h"

namespace {

TEST(TestTexts, ElapsedTimesAndCounts) {
    struct Case {
        long long elapsed_ms;  // clock difference
        const char* total;
        const char* per_image;
    };
    const Case cases[] = {
        {123456, "All_t[ms]=123456", "talg3[ms]=12.3456"},
        {120000, "All_t[ms]=120000", "talg3[ms]=12"},
        {7, "All_t[ms]=7", "talg3[ms]=0.0007"},
        {0, "All_t[ms]=0", "talg3[ms]=0"},
        {3600000 + 1500, "All_t[ms]=1500", "talg3[ms]=0.15"},  // the whole hour is not counted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        const std::int32_t ms = Elapsed_ms_of(static_cast<double>(c.elapsed_ms / 86400000.0L));
        EXPECT_EQ(Total_time_text(ms), c.total);
        EXPECT_EQ(Per_image_text("talg3[ms]=", ms, '.'), c.per_image);
    }
    EXPECT_EQ(Per_image_text("talg2[ms]=", 123456, ','), "talg2[ms]=12,3456");

    struct Count {
        int correct;
        const char* text;
    };
    for (const Count& c : {Count{10000, "100.00"}, Count{0, "0.00"}, Count{9753, "97.53"}, Count{950, "9.50"}}) {
        const double accuracy = static_cast<double>(static_cast<long double>(c.correct) / 10000 * 100);
        EXPECT_EQ(Accuracy_text(accuracy, '.'), c.text);
    }
    EXPECT_EQ(Accuracy_text(97.53, ','), "97,53");
}

struct Tests : ::testing::Test {
    Headless_program h;
    Network_state& s = h.s;
    void SetUp() override {
        std::mt19937 random(5);
        for (int n = 1; n <= N_test; ++n) {
            s.Test_images[n][0] = 1;
            for (int k = 1; k <= Y_max; ++k) s.Test_images[n][k] = random() % 4 == 0 ? random() % 256 : 0;
            s.Test_labels[n] = static_cast<std::uint8_t>(random() % 10);
        }
        s.P = 1;
        h.Identity_pattern();
        Setting_Array_W1Click(h.program);
        s.Hidden_max[1] = 5;
        s.Hidden_min[1] = -5;
    }
};

TEST_F(Tests, FrameTimesTheLoopOnlyAndFillsItsLabels) {
    // Algorithm-3's labels in the window; Algorithm-4's, which no window shows,
    // in the headless one alone.
    struct Case {
        void (*run)(Program&);
        Control total, per_image, accuracy, status, button;
        std::string per_image_text, status_name, button_name;
    };
    const Case cases[] = {
        {Algorithm_3Click, Control::Label43, Control::Label44, Control::Label7, Control::Label_Alg_3,
         Control::Algorithm_3, "talg3[ms]=0,0003", "Label_Alg_3", "Algorithm_3"},
        {Algorithm_4_test, Control::Label_alg4_total, Control::Label_alg4_per_image, Control::Label_alg4_accuracy,
         Control::Label_Alg_4, Control::Algorithm_4, "talg4[ms]=0,0003", "Label_Alg_4", "Algorithm_4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button_name);
        // Each clock read takes 3 ms; the pause is not part of the timed interval.
        h.window.Clock = [this] {
            h.clock.Advance(3);
            return h.clock.Now();
        };
        h.window.Clear_calls();
        c.run(h.program);
        EXPECT_EQ(h.window.Text(c.total), "All_t[ms]=3");
        EXPECT_EQ(h.window.Text(c.per_image), c.per_image_text);
        EXPECT_EQ(h.window.Text(c.accuracy), Accuracy_text(s.Accuracy, ','));
        EXPECT_EQ(s.Current_sample, N_test + 1);
        EXPECT_EQ(h.window.Font_color(c.status), Black);
        EXPECT_TRUE(h.window.Enabled(c.button));
        // The frame's order: aqua, pump, pause, disable ... enable, black, pump.
        const auto& calls = h.window.Calls();
        const auto at = [&](const std::string& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
        EXPECT_LT(at("Set_font_color " + c.status_name + " 0,255,255"), at("Pause 1000"));
        EXPECT_LT(at("Pause 1000"), at("Disable " + c.button_name));
        EXPECT_LT(at("Enable " + c.button_name), at("Set_font_color " + c.status_name + " 0,0,0"));
        EXPECT_EQ(calls.back(), "Pump");
    }
}

TEST_F(Tests, FourAlgorithmsCountTheSame) {
    s.P = 3;
    Setting_Array_W1Click(h.program);
    for (int j = 1; j <= 3; ++j) {
        s.Hidden_max[j] = 5;
        s.Hidden_min[j] = -5;
    }
    Algorithm_3Click(h.program);
    const int correct = s.Correct_count;
    Algorithm_2Click(h.program);
    EXPECT_EQ(s.Correct_count, correct);
    Algorithm_1Click(h.program);
    EXPECT_EQ(s.Correct_count, correct);
    Algorithm_4_test(h.program);
    EXPECT_EQ(s.Correct_count, correct);
    EXPECT_EQ(h.window.Text(Control::Label7), h.window.Text(Control::Label13));
    EXPECT_EQ(h.window.Text(Control::Label7), h.window.Text(Control::Label15));
    EXPECT_EQ(h.window.Text(Control::Label7), h.window.Text(Control::Label_alg4_accuracy));
}

// Algorithm-4 has no place in the window: its texts are kept by the headless
// window alone, under names of their own.
TEST_F(Tests, AlgorithmFourWritesNoTextOfTheWindow) {
    for (const Control_info& info : All_controls()) EXPECT_NE(info.id, Control::Label_Alg_4) << info.name;
    EXPECT_EQ(Info(Control::Label_Alg_4).caption, "Test (Algorithm-4)");
    Algorithm_4_test(h.program);
    for (Control c : {Control::Label7, Control::Label13, Control::Label15, Control::Label43, Control::Label44,
                      Control::Label23})
        EXPECT_EQ(h.window.Text(c), std::string(Info(c).caption)) << Info(c).name;
}

TEST_F(Tests, EveryTestCountsTheFirstAndTheLastImage) {
    // W2 all zero: every image is predicted 1, and only images 1 and 10000 say 1.
    for (auto& row : s.W2) std::ranges::fill(row, 0.0);
    for (int n = 1; n <= N_test; ++n) s.Test_labels[n] = 0;
    s.Test_labels[1] = s.Test_labels[N_test] = 1;
    struct Case {
        const char* name;
        void (*click)(Program&);
        Control accuracy;
    };
    const Case cases[] = {{"Algorithm-3", Algorithm_3Click, Control::Label7},
                          {"Algorithm-2", Algorithm_2Click, Control::Label13},
                          {"Algorithm-1", Algorithm_1Click, Control::Label15},
                          {"Algorithm-4", Algorithm_4_test, Control::Label_alg4_accuracy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.click(h.program);
        EXPECT_EQ(s.Correct_count, 2);
        EXPECT_EQ(h.window.Text(c.accuracy), "0,02");
    }
}

TEST_F(Tests, AFaultNamesTheAlgorithmAndTheImage) {
    // Blank images sum to 0; image 6789 does not, and the range of neuron 1 is
    // the smallest width a double has: its fh overflows there alone.
    for (int n = 1; n <= N_test; ++n)
        if (n != 6789) std::fill(s.Test_images[n].begin() + 1, s.Test_images[n].end(), 0);
    s.Hidden_min[1] = 0;
    s.Hidden_max[1] = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* name;
        void (*click)(Program&);
    };
    for (const Case& c : {Case{"Algorithm-3", Algorithm_3Click}, Case{"Algorithm-2", Algorithm_2Click},
                          Case{"Algorithm-1", Algorithm_1Click}, Case{"Algorithm-4", Algorithm_4_test}}) {
        SCOPED_TRACE(c.name);
        const Told_place place = Place_of([&] { c.click(h.program); });
        EXPECT_EQ(place.values, (std::vector<std::string>{std::string("algorithm=") + c.name, "image=6789"}));
        EXPECT_EQ(place.text, std::string("in ") + c.name + " at test image 6789");
    }
}

TEST_F(Tests, AlgorithmOneShowsTheNextImageAtEachRefresh) {
    std::vector<std::string> shown;
    h.window.On_text = [&](Control c, const std::string& text) {
        if (c == Control::Label23) shown.push_back(text);
    };
    // A quiet clock: no refresh, straight to "10000".
    Algorithm_1Click(h.program);
    EXPECT_EQ(shown, std::vector<std::string>{"10000"});

    // 1 ms per clock read: a refresh about every 2001 reads.
    shown.clear();
    h.window.Clock = [this] {
        h.clock.Advance(1);
        return h.clock.Now();
    };
    Algorithm_1Click(h.program);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.back(), "10000");
    int previous = 0;
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        const int n = std::stoi(shown[i]);
        EXPECT_GT(n, previous);
        EXPECT_LE(n, N_test);
        previous = n;
    }
    // The mark is read at 2 ms and image n's check at 2 + n ms: the first refresh
    // is the first check more than 2000 ms after the mark.
    EXPECT_EQ(shown.front(), "2001");
}

}  // namespace

// The memory each test holds and reads per image, from the sizes in the code,
// against the model's figures: W1 785*P*8, 785*8 and 8 bytes (8 for Algorithm-4's
// one weight too); W2 (P+1)*10
// doubles, three fh doubles per neuron, 784 T-pattern pairs of two 4-byte
// integers, the 785 doubles of Y and the 785-byte image record.
TEST(AlgorithmCosts, MemoryFromTheSizesInTheCode) {
    for (int P : {1, 25, 200}) {
        SCOPED_TRACE(P);
        const std::int64_t w1[] = {8, 785 * 8, 785 * P * 8, 8};  // Algorithm-1, -2, -3, -4
        for (int algorithm : {1, 2, 3, 4}) {
            const Memory_bytes m = Memory_per_algorithm(algorithm, P);
            EXPECT_EQ(m.W1, w1[algorithm - 1]) << algorithm;
            EXPECT_EQ(m.W2, (P + 1) * 10 * 8);
            EXPECT_EQ(m.Fh, 3 * P * 8);
            EXPECT_EQ(m.T_pattern, 784 * 2 * 4);
            EXPECT_EQ(m.Input, 785 * 8);
            EXPECT_EQ(m.Image, 785);
            EXPECT_EQ(m.Other(), m.W2 + m.Fh + m.T_pattern + m.Input + m.Image);
        }
        // Only the regenerating sources keep tiles of their own, the same for every P.
        EXPECT_EQ(Memory_per_algorithm(3, P).W1_tiles, 0);
        EXPECT_GT(Memory_per_algorithm(2, P).W1_tiles, 0);
        EXPECT_EQ(Memory_per_algorithm(2, P).W1_tiles, Memory_per_algorithm(2, 1).W1_tiles);
        EXPECT_GT(Memory_per_algorithm(4, P).W1_tiles, 0);
        EXPECT_EQ(Memory_per_algorithm(4, P).W1_tiles, Memory_per_algorithm(4, 1).W1_tiles);
    }
}
