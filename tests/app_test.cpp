// Start-up, the Stop button, the stage frame and the state record's clearing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame/paths.h"
#include "frame/quorbel_error.h"
#include "frame/stage_frame.h"
#include "app/start_up.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;

// The controls that FormCreate disables together when an MNIST file is missing. Edit1 is not one
// of them and stays enabled.
const Control Thirteen_buttons[] = {
    Control::Load_mnist_button, Control::Load_Tpattern_button, Control::Setting_Array_W1,
    Control::Fh_activ_fun_parameters, Control::EpochTraining, Control::BackPropagation,
    Control::Algorithm_3, Control::Algorithm_2, Control::Algorithm_1,
    Control::Start_button, Control::Stop_button, Control::View_train, Control::View_test};

// Runs the test in a fresh folder holding the MNIST files it names (empty files suffice).
struct In_folder {
    // Taken before the constructor body changes the working folder, so the destructor can go back
    // to it.
    fs::path previous = fs::current_path();
    fs::path folder;
    explicit In_folder(std::initializer_list<const char*> files) {
        // The process id keeps test processes running side by side apart. Within one process the
        // name repeats, so only one In_folder may live at a time.
        folder = fs::temp_directory_path() / ("quorbel-app-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Mnist");
        for (const char* f : files) std::ofstream(folder / f).put('\0');
        fs::current_path(folder);
    }
    ~In_folder() {
        // Leaves the folder before deleting it; otherwise the process would be left standing in a
        // folder that no longer exists.
        fs::current_path(previous);
        fs::remove_all(folder);
    }
};

TEST(FormCreate, AllFilesPresent) {
    In_folder here{Train_images_file, Train_labels_file, Test_images_file, Test_labels_file};
    Headless_program h;
    FormCreate(h.program);
    EXPECT_TRUE(h.s.Files_ok);
    EXPECT_TRUE(h.s.Mnist_pending);
    EXPECT_EQ(h.s.Learning_rate, 0.2);
    // Two seconds as a fraction of a day, about 0.000023. The comparison is exact, so the expected
    // value comes from a subtraction of encoded times, not from a rounded literal.
    EXPECT_EQ(h.s.Refresh_interval, Encode_time(15, 3, 45, 0) - Encode_time(15, 3, 43, 0));
    EXPECT_TRUE(h.window.Messages().empty());
    EXPECT_FALSE(h.window.Page_visible(Control::TabSheet2));
    EXPECT_EQ(h.window.Shown_page(), Control::TabSheet1);
    for (Control c : Thirteen_buttons) EXPECT_TRUE(h.window.Enabled(c));
    EXPECT_EQ(h.program.Picture_bitmap.Width(), 280);
    EXPECT_EQ(h.program.Picture_bitmap.Pixel(0, 0), White);
}

TEST(FormCreate, EachMissingFileDisablesTheButtonsAndShowsTheMessageOnce) {
    const char* all[] = {Train_images_file, Train_labels_file, Test_images_file, Test_labels_file};
    for (const char* missing : all) {
        SCOPED_TRACE(missing);
        std::vector<const char*> present;
        // Comparing pointers is enough here, because missing is itself an element of all; exactly
        // three names remain.
        for (const char* f : all)
            if (f != missing) present.push_back(f);
        In_folder here{present[0], present[1], present[2]};
        Headless_program h;
        FormCreate(h.program);
        EXPECT_FALSE(h.s.Files_ok);
        // Compares the whole list, so a second copy of the message would fail as well.
        EXPECT_EQ(h.window.Messages(),
                  std::vector<std::string>{"Please download Mnist-10 database, see \"Operations_manual.pdf\""});
        for (Control c : Thirteen_buttons) EXPECT_FALSE(h.window.Enabled(c));
        // The buttons go in their order, then the message.
        const auto& calls = h.window.Calls();
        // The position of the first disabled button anchors the rest: 12 entries later comes the
        // thirteenth button, and 13 later the message.
        const auto first = std::find(calls.begin(), calls.end(), "Disable Load_mnist_button");
        ASSERT_NE(first, calls.end());
        EXPECT_EQ(*(first + 12), "Disable View_test");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ((first + 13)->rfind("Message ", 0), 0u);
        // All four files are tested even after one is missing.
        EXPECT_TRUE(h.window.Enabled(Control::Edit1));
    }
}

TEST(StopButton, SetsTheFlagAndDisablesItself) {
    Headless_program h;
    Stop_buttonClick(h.program);
    EXPECT_TRUE(h.s.Stop_requested);
    EXPECT_FALSE(h.window.Enabled(Control::Stop_button));
}

TEST(StageFrame, ColoursPauseAndOwnButtonInOrder) {
    struct Case {
        Stage stage;
        bool pauses_enabled;
        std::vector<std::string> calls;
    };
    // Between them the cases show what the stage's flags do: the first asks for the pause, the
    // second for disabling the stage's own button, and the third, set in the last case only, puts
    // that disabling ahead of the colour change.
    const Case cases[] = {
        {{Control::Label_Alg_3, Control::Algorithm_3, true, true},
         true,
         {"Set_font_color Label_Alg_3 0,255,255", "Pump", "Pause 1000", "Disable Algorithm_3", "work",
          "Enable Algorithm_3", "Set_font_color Label_Alg_3 0,0,0", "Pump"}},
        {{Control::Label_Load_T, Control::Load_Tpattern_button, true, false},
         false,  // the command line may leave the pauses out
         {"Set_font_color Label_Load_T 0,255,255", "Pump", "work", "Set_font_color Label_Load_T 0,0,0", "Pump"}},
        {{Control::Label_Load_MNIST, Control::Load_mnist_button, false, true, true},
         true,
         {"Disable Load_mnist_button", "Set_font_color Label_Load_MNIST 0,255,255", "Pump", "work",
          "Enable Load_mnist_button", "Set_font_color Label_Load_MNIST 0,0,0", "Pump"}},
    };
    for (const Case& c : cases) {
        Headless_program h;
        h.program.options.Pauses = c.pauses_enabled;
        // Drops whatever was recorded before the stage, since the log is compared from its first
        // entry.
        h.window.Clear_calls();
        // The work is itself a window call, so it lands in the same log and its place among the
        // frame's own calls is checked too.
        Run_stage(h.program, c.stage, [&] { h.window.Set_text(Control::Label8, "work"); });
        std::vector<std::string> calls = h.window.Calls();
        for (auto& call : calls)
            if (call == "Set_text Label8 work") call = "work";
        EXPECT_EQ(calls, c.calls);
    }
}

// The exception passes through Run_stage, and the closing steps that enable the button and turn
// the label black again do not run.
TEST(StageFrame, AnErrorLeavesTheLabelAquaAndTheButtonDisabled) {
    Headless_program h;
    const Stage stage{Control::Label_Alg_2, Control::Algorithm_2, true, true};
    EXPECT_THROW(Run_stage(h.program, stage, [] { throw Quorbel_error("x"); }), Quorbel_error);
    EXPECT_EQ(h.window.Font_color(Control::Label_Alg_2), Aqua);
    EXPECT_FALSE(h.window.Enabled(Control::Algorithm_2));
}

TEST(PumpByTime, OnlyWhenMoreThanTwoSecondsHavePassed) {
    Headless_program h;
    // FormCreate, which normally sets the interval, is not run here.
    h.s.Refresh_interval = Encode_time(15, 3, 45, 0) - Encode_time(15, 3, 43, 0);
    int pumps = 0;
    h.window.On_pump = [&] { ++pumps; };
    Date_time mark = h.clock.Now();
    // The clock advances in milliseconds: 2000 reaches the interval without exceeding it, and the
    // 1 added below makes 2001.
    h.clock.Advance(2000);
    Pump_when_due(h.program, mark);
    EXPECT_EQ(pumps, 0);  // exactly 2 s
    h.clock.Advance(1);
    Pump_when_due(h.program, mark);
    EXPECT_EQ(pumps, 1);  // just over
    EXPECT_EQ(mark, h.clock.Now());
    Pump_when_due(h.program, mark);
    EXPECT_EQ(pumps, 1);  // the mark moved
    // Five seconds hold two whole intervals, yet only one pump follows: the count goes from 1 to
    // 2.
    h.clock.Advance(5000);  // one slow item: pumps before the next one
    Pump_when_due(h.program, mark);
    EXPECT_EQ(pumps, 2);
}

TEST(ClearNetwork, ClearsTheWholeRangesAndNothingElse) {
    // The record lives on the heap because it is far too large for a stack: the training images
    // alone take 60000 x 785 bytes, about 47 MB.
    auto state = Make_network_state();
    Network_state& s = *state;
    s.P = 200;
    for (auto& row : s.W1) std::ranges::fill(row, 1.5);
    for (auto& row : s.W2) std::ranges::fill(row, 1.5);
    for (auto& row : s.W2_step) std::ranges::fill(row, 1.5);
    std::ranges::fill(s.Y, 1.5);
    std::ranges::fill(s.Hidden, 1.5);
    std::ranges::fill(s.Output, 1.5);
    std::ranges::fill(s.Output_error, 1.5);
    // These values, and those set down to W1_column, must survive the clearing. Numbers such as
    // 2.5 are exact in binary, so the sums below can be compared for equality.
    s.Hidden_max[3] = s.Hidden_min[3] = s.Hidden_mean[3] = 2.5;
    s.Train_images[7][5] = 9;
    s.Test_images[7][5] = 9;
    s.Train_labels[7] = 3;
    s.Train_targets[7][3] = 1.0;
    s.T_pattern[4] = {2, 3};
    s.W1_column[2] = s.W1_value = s.r = s.A = s.B = 2.5;
    // Lowered after the arrays were filled to 200: a clearing that stopped at P would leave hidden
    // neurons 26 to 200 at 1.5 and fail below.
    s.P = 25;
    Clear_network(s);
    // Input 0 is the bias and has weights, but hidden index 0 has no column in W1, so j starts at
    // 1. ASSERT stops at the first wrong weight instead of reporting up to 157000 of them.
    for (int i = 0; i <= Y_max; ++i)
        for (int j = 1; j <= P_limit; ++j) ASSERT_EQ(s.W1[i][j], 0.0);
    for (int j = 0; j <= P_limit; ++j)
        for (int k = 0; k <= N_max; ++k) {
            ASSERT_EQ(s.W2[j][k], 0.0);
            ASSERT_EQ(s.W2_step[j][k], 0.0);
        }
    for (double v : s.Y) ASSERT_EQ(v, 0.0);
    for (double v : s.Hidden) ASSERT_EQ(v, 0.0);
    // Both were filled with 1.5, so leaving either one uncleared would give 1.5, and leaving both
    // 3.
    for (int k = 0; k <= N_max; ++k) EXPECT_EQ(s.Output[k] + s.Output_error[k], 0.0);
    EXPECT_EQ(s.Hidden_max[3] + s.Hidden_min[3] + s.Hidden_mean[3], 7.5);
    EXPECT_EQ(s.Train_images[7][5] + s.Test_images[7][5], 18);
    EXPECT_EQ(s.Train_labels[7], 3);
    EXPECT_EQ(s.Train_targets[7][3], 1.0);
    EXPECT_EQ(s.T_pattern[4].x + s.T_pattern[4].y, 5);
    // Five values of 2.5 make 12.5; clearing any one of them would lower the sum.
    EXPECT_EQ(s.W1_column[2] + s.W1_value + s.r + s.A + s.B, 12.5);
    EXPECT_EQ(s.P, 25);
}

}  // namespace
