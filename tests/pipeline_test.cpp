// The whole run behind Start, on the real MNIST files through the headless window.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/quorbel_error.h"
#include "error_of.h"
#include "program_fixture.h"
#include "test_support.h"

namespace {

// Each test builds its own program, so nothing carries over between tests. The folder member comes
// before the program member, so the working directory is set before the program is constructed.
struct Pipeline : ::testing::Test {
    test_support::Working_directory here{test_support::Real_mnist_folder()};
    Headless_program h;
    Network_state& s = h.s;
    int loads = 0;

    void SetUp() override {
        h.window.Record_calls = false;
        // The exact text is matched, so one progress step stands for one reading of the training
        // images.
        h.window.On_text = [this](Control c, const std::string& text) {
            if (c == Control::Load_progress && text == "Loading Train Data 1000") ++loads;
        };
        h.window.Set_text(Control::Epoch_number, "1");
    }
    // Start stops with "No File" after P has been read and shown but before any training, which
    // keeps a test of many presses short.
    void Ends_at_T_pattern() { h.window.Set_text(Control::Edit3, "no such table"); }
    bool Enabled(Control c) const { return h.window.Enabled(c); }
};

TEST_F(Pipeline, ReadsP) {
    struct Case {
        const char* text;
        int P;
        bool message;
    };
    // Text that is no integer gives a message and P = 25; an integer outside 1 to 200 becomes 25
    // silently, so 0 and 201 do but 200 stays. A leading space is accepted, a trailing one is not.
    const Case cases[] = {
        {"abc", 25, true}, {"", 25, true},   {"0", 25, false},  {"-3", 25, false}, {"201", 25, false},
        {"1", 1, false},   {"200", 200, false}, {" 7", 7, false}, {"7 ", 25, true},  {"7.0", 25, true},
    };
    Ends_at_T_pattern();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Messages pile up over the presses, so the count taken here lets the comparison below see
        // this press's messages alone.
        const std::size_t messages = h.window.Messages().size();
        h.window.Set_text(Control::P_number, c.text);
        Start_buttonClick(h.program);
        EXPECT_EQ(s.P, c.P);
        const std::string shown = std::to_string(c.P);
        EXPECT_EQ(h.window.Text(Control::Label_name), "Quorbel-784:" + shown + ":10");
        EXPECT_EQ(h.window.Text(Control::Label8),
                  "N_test=10000   N_train=60000   Y_max=784   P_max=" + shown + "   N_max=9");
        // No case enters 25 itself, so P == 25 marks a replaced entry, and the edit must then show
        // the value used.
        if (c.P == 25) {
            EXPECT_EQ(h.window.Text(Control::P_number), "25");
        }
        std::vector<std::string> expected{"No File"};
        // P is read before the table is opened, so its message comes first.
        if (c.message) expected.insert(expected.begin(), std::string("'") + c.text + "' is not a valid integer value");
        EXPECT_EQ(std::vector<std::string>(h.window.Messages().begin() + messages, h.window.Messages().end()),
                  expected);
    }
    EXPECT_EQ(loads, 1);  // MNIST is read by the first run only
}

TEST_F(Pipeline, MissingTPatternEndsEarlyThenACorrectNameRunsThrough) {
    h.window.Set_text(Control::P_number, "2");
    Ends_at_T_pattern();
    // A stale result from an earlier run; the "---" expected below proves that even a run that
    // ends early clears it.
    h.window.Set_text(Control::Label7, "97.00");
    Start_buttonClick(h.program);
    EXPECT_FALSE(s.Files_ok);
    EXPECT_TRUE(Enabled(Control::Start_button));
    EXPECT_FALSE(Enabled(Control::View_train));
    EXPECT_FALSE(Enabled(Control::View_test));
    EXPECT_EQ(h.window.Text(Control::Label7), "---");
    EXPECT_EQ(h.window.Text(Control::Label47), "Time[min]=");

    // The same program is pressed again, so Files_ok must recover from false and the images must
    // not be read a second time.
    h.window.Set_text(Control::Edit3, "T-pattern-3");
    Start_buttonClick(h.program);
    EXPECT_TRUE(s.Files_ok);
    for (Control c : {Control::Start_button, Control::View_train, Control::View_test}) EXPECT_TRUE(Enabled(c));
    EXPECT_NE(h.window.Text(Control::Label7), "---");
    EXPECT_EQ(h.window.Text(Control::Label7), h.window.Text(Control::Label13));
    EXPECT_EQ(h.window.Text(Control::Label7), h.window.Text(Control::Label15));
    EXPECT_EQ(h.window.Text(Control::Label23), "10000");
    // A search from position 0 going backwards can match only at the start, so this checks the
    // prefix; the next line demands a time after it.
    EXPECT_EQ(h.window.Text(Control::Label47).rfind("Time[min]=", 0), 0u);
    EXPECT_NE(h.window.Text(Control::Label47), "Time[min]=");
    EXPECT_EQ(loads, 1);
}

TEST_F(Pipeline, AnErrorEndsTheRunButStartAndTheViewButtonsComeBack) {
    struct Case {
        Control edit;
        const char* text;
        const char* error;
        // The epoch edit is read only once training begins, so its error marks a later label than
        // the other three.
        Control failing_stage;
    };
    const Case cases[] = {
        {Control::Edit26, "abc", "'abc' is not a valid floating point value", Control::Label_Setting_Array},
        {Control::Edit28, "0", "Invalid floating point operation", Control::Label_Setting_Array},
        {Control::Seed_edit, "-1", "'-1' is not a valid seed", Control::Label_Setting_Array},
        {Control::Epoch_number, "x", "'x' is not a valid integer value", Control::Label_Epoch_training},
    };
    h.window.Set_text(Control::P_number, "2");
    h.program.options.Fixed_seed.reset();  // the seed edit is read
    h.window.Set_text(Control::Seed_edit, "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Put back at the end of the case, so that each press meets exactly one bad edit.
        const std::string before = h.window.Text(c.edit);
        h.window.Set_text(c.edit, c.text);
        EXPECT_EQ(Error_of([&] { Start_buttonClick(h.program); }), c.error);
        for (Control b : {Control::Start_button, Control::View_train, Control::View_test}) EXPECT_TRUE(Enabled(b));
        EXPECT_EQ(h.window.Font_color(c.failing_stage), Aqua);  // where the run failed
        EXPECT_EQ(h.window.Text(Control::Label47), "Time[min]=");
        h.window.Set_text(c.edit, before);
    }
    // With every edit corrected, the next press runs through.
    Start_buttonClick(h.program);
    EXPECT_NE(h.window.Text(Control::Label47), "Time[min]=");
    EXPECT_NE(h.window.Text(Control::Label15), "---");
    EXPECT_EQ(h.window.Font_color(Control::Label_Setting_Array), Black);
    EXPECT_EQ(h.window.Text(Control::Seed_used), "Seed used=1");
    EXPECT_EQ(loads, 1);
}

TEST_F(Pipeline, TotalTimeLabelsShowMinutesAndSecondsBeyondTheLastDay) {
    struct Case {
        // 62 min 3.6 s is 3723600 ms, or 620600 per pause; both totals divide by six without
        // remainder. Minutes run past 59, while the second case's extra 86400000 ms, one whole
        // day, must vanish from the labels.
        long long total_ms;  // spread over the six one-second pauses of a run
        const char* minutes;
        const char* seconds;
    };
    const Case cases[] = {
        {(62 * 60 + 3) * 1000LL + 600, "Time[min]=62", "Time[s]=3"},  // milliseconds are not shown
        {86400000LL + (62 * 60 + 3) * 1000LL + 600, "Time[min]=62", "Time[s]=3"},
    };
    h.window.Set_text(Control::P_number, "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        // Replaces the fixture's pause and ignores the requested length, so the pauses alone
        // decide the measured time.
        h.window.Pause = [this, &c](int) { h.clock.Advance(c.total_ms / 6); };
        Start_buttonClick(h.program);
        EXPECT_EQ(h.window.Text(Control::Label47), c.minutes);
        EXPECT_EQ(h.window.Text(Control::Label48), c.seconds);
    }
}

TEST_F(Pipeline, ThreeAlgorithmsAgreeFarAboveChance) {
    h.window.Set_text(Control::P_number, "25");
    Start_buttonClick(h.program);
    int counts[3];
    const Control labels[3] = {Control::Label7, Control::Label13, Control::Label15};
    for (int a = 0; a < 3; ++a) {
        std::string text = h.window.Text(labels[a]);  // "91,23": the count in hundredths of a per cent
        // Without its separator "91,23" becomes 9123, which is also the number right out of 10000
        // test images, so it compares directly with Correct_count.
        std::erase(text, h.program.Decimal_separator);
        counts[a] = std::stoi(text);
    }
    EXPECT_EQ(counts[0], s.Correct_count);
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(counts[0], counts[2]);
    EXPECT_GT(s.Correct_count, 5000) << "chance is 1000 in 10000";
    EXPECT_EQ(s.Epoch, 1);
}

}  // namespace
