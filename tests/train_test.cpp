// Back-propagation of the output layer and the epoch loop.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "frame/quorbel_error.h"
#include "frame/stage_frame.h"
#include "net/forward_pass.h"
#include "program_fixture.h"
#include "train/training.h"
#include "error_of.h"

namespace {

TEST(BackPropagation, ErrorTermsAndBiasChangesAtOneHalf) {
    auto state = Make_network_state();
    Network_state& s = *state;
    s.P = 0;
    s.Learning_rate = 0.2;
    for (int k = 0; k <= N_max; ++k) s.Output[k] = 0.5;
    s.Train_targets[1][3] = 1.0;
    const double hidden[1] = {1.0};
    Update_W2(s, 1, hidden);
    for (int k = 0; k <= N_max; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.Output_error[k], k == 3 ? 0.125 : -0.125);
        EXPECT_EQ(s.W2_step[0][k], k == 3 ? 0.2 / 8 : -0.2 / 8);
        EXPECT_EQ(s.W2[0][k], k == 3 ? 0.025 : -0.025);
    }
}

// A network ready for training on a small made-up data set.
struct Training : ::testing::Test {
    Headless_program h;
    Network_state& s = h.s;
    std::vector<std::string> epochs_shown;

    void SetUp() override {
        std::mt19937 random(3);
        for (int n = 1; n <= N_train; ++n) {
            Image_record& image = s.Train_images[n];
            image[0] = 1;
            const int label = n % 10;
            for (int k = 1; k <= Y_max; ++k) image[k] = (k % 10 == label) ? 200 : random() % 40;
            s.Train_labels[n] = static_cast<std::uint8_t>(label);
            s.Train_targets[n][label] = 1.0;
        }
        s.P = 2;
        h.Identity_pattern();
        Setting_Array_W1Click(h.program);
        Fh_activ_fun_parametersClick(h.program);
        h.window.On_text = [this](Control c, const std::string& text) {
            if (c == Control::Label34) epochs_shown.push_back(text);
        };
    }
    // Press Stop the first time events run while epoch `epoch` is in progress.
    void Stop_during_epoch(int epoch) {
        h.window.Clock = [this] {
            h.clock.Advance(1);
            return h.clock.Now();
        };
        h.window.On_pump = [this, epoch] {
            if (s.Epoch == epoch && !s.Stop_requested && s.Current_sample > 1000) Stop_buttonClick(h.program);
        };
    }
};

TEST_F(Training, RunsTheRequestedEpochsAndTrainsOnlyW2) {
    const auto w1 = s.W1;
    const auto max = s.Hidden_max, min = s.Hidden_min, mean = s.Hidden_mean;
    const auto w2_start = s.W2;
    h.window.Set_text(Control::Epoch_number, "3");
    EpochTrainingClick(h.program);
    EXPECT_EQ(epochs_shown, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(s.Epoch, 3);
    EXPECT_EQ(s.Current_sample, N_train);
    EXPECT_EQ(std::memcmp(&w1, &s.W1, sizeof w1), 0);
    EXPECT_EQ(std::memcmp(&max, &s.Hidden_max, sizeof max), 0);
    EXPECT_EQ(std::memcmp(&min, &s.Hidden_min, sizeof min), 0);
    EXPECT_EQ(std::memcmp(&mean, &s.Hidden_mean, sizeof mean), 0);
    EXPECT_NE(std::memcmp(&w2_start, &s.W2, sizeof w2_start), 0);
    EXPECT_EQ(h.window.Font_color(Control::Label_Epoch_training), Black);
    EXPECT_TRUE(h.window.Enabled(Control::EpochTraining));
}

// The learning curve's error of an epoch: the mean over the 60000 images and the
// ten outputs of (target - output)^2. With the rate 0 nothing is learned, and
// with W2 all 0 but the bias of output 3, every image gives the outputs 1/2 and,
// for 3, o = 1 / (1 + e^-b). The images of 4 are taken for 3s: a fifth of the
// targets of output 3 are 1, none of output 4's, so the mean is
// (9 / 4 + (1 - o)^2 / 5 + 4 o^2 / 5) / 10.
TEST_F(Training, TheEpochsMeanSquaredErrorWorkedOutByHand) {
    for (int n = 1; n <= N_train; ++n)
        if (s.Train_labels[n] == 4) {
            s.Train_targets[n][4] = 0;
            s.Train_targets[n][3] = 1;
        }
    s.Learning_rate = 0;
    for (int j = 0; j <= s.P; ++j)
        for (int k = 0; k <= N_max; ++k) s.W2[j][k] = 0;
    const double b = 1.0986122886681098;  // ln 3: o = 3/4 to 16 digits
    s.W2[0][3] = b;
    h.program.options.Measure_epoch_error = true;
    h.window.Set_text(Control::Epoch_number, "1");
    EpochTrainingClick(h.program);
    ASSERT_EQ(s.Epoch, 1);
    EXPECT_EQ(s.W2[0][3], b);
    const double o = 1 / (1 + std::exp(-b));
    EXPECT_NEAR(o, 0.75, 1e-15);
    EXPECT_NEAR(h.program.Epoch_mean_squared_error, (9 / 4.0 + (1 - o) * (1 - o) / 5 + 4 * o * o / 5) / 10, 1e-15);
    EXPECT_NEAR(h.program.Epoch_mean_squared_error, 0.27125, 1e-15);
}

TEST_F(Training, EpochsFromCachedHiddenValuesEqualFullSteps) {
    // The same two epochs, once by the loop and once by the full step that
    // recomputes every image's hidden layer.
    const auto w2_start = s.W2;
    h.window.Set_text(Control::Epoch_number, "2");
    EpochTrainingClick(h.program);
    const auto trained = s.W2;
    const auto last_hidden = s.Hidden;
    s.W2 = w2_start;
    for (int epoch = 0; epoch < 2; ++epoch)
        for (int n = 1; n <= N_train; ++n) {
            s.Current_sample = n;
            BackPropagationClick(h.program);
        }
    EXPECT_EQ(std::memcmp(&trained, &s.W2, sizeof trained), 0);
    EXPECT_EQ(std::memcmp(&last_hidden.Items, &s.Hidden.Items, sizeof(double) * (s.P + 1)), 0);
}

TEST_F(Training, StopEndsAfterTheEpochInProgress) {
    h.window.Set_text(Control::Epoch_number, "20");
    Stop_during_epoch(2);
    EpochTrainingClick(h.program);
    EXPECT_EQ(s.Epoch, 2);
    EXPECT_EQ(s.Current_sample, N_train);
    EXPECT_EQ(epochs_shown.back(), "2");
}

TEST_F(Training, ZeroEpochsRunUntilStop) {
    // Stop in epoch 2 tells "until Stop" from "one epoch".
    for (const char* text : {"0", "-1"})
        for (const int stop_in : {1, 2}) {
            SCOPED_TRACE(testing::Message() << text << ", Stop in epoch " << stop_in);
            s.Stop_requested = false;
            epochs_shown.clear();
            h.window.Set_text(Control::Epoch_number, text);
            Stop_during_epoch(stop_in);
            EpochTrainingClick(h.program);
            EXPECT_EQ(s.Epoch, stop_in);
            EXPECT_EQ(epochs_shown.size(), static_cast<std::size_t>(stop_in));
            EXPECT_EQ(epochs_shown.back(), std::to_string(stop_in));
        }
}

TEST_F(Training, BadEpochTextRunsNoEpoch) {
    const auto w2_start = s.W2;
    for (const char* text : {"20 ", "", "abc"}) {
        SCOPED_TRACE(text);
        h.window.Set_text(Control::Epoch_number, text);
        EXPECT_EQ(Error_of([&] { EpochTrainingClick(h.program); }),
                  std::string("'") + text + "' is not a valid integer value");
        EXPECT_EQ(s.Epoch, 0);
        EXPECT_EQ(h.window.Text(Control::Label34), "--");
        EXPECT_EQ(std::memcmp(&w2_start, &s.W2, sizeof w2_start), 0);
        EXPECT_EQ(h.window.Font_color(Control::Label_Epoch_training), Aqua);
        EXPECT_FALSE(h.window.Enabled(Control::EpochTraining));
    }
    h.window.Set_text(Control::Epoch_number, " 1");  // a leading blank is fine
    EpochTrainingClick(h.program);
    EXPECT_EQ(s.Epoch, 1);
}

TEST_F(Training, AFaultNamesTheEpochTheImageAndTheNeuronOrOutput) {
    // Filling the cache: neuron 2 sees pixel 5 alone, which image 4321 alone
    // has, and a range of the smallest width a double has: its fh overflows there.
    for (int i = 0; i <= Y_max; ++i) s.W1[i][2] = i == 5 ? 1 : 0;
    for (int n = 1; n <= N_train; ++n) s.Train_images[n][5] = n == 4321 ? 200 : 0;
    s.Hidden_min[2] = 0;
    s.Hidden_max[2] = std::numeric_limits<double>::denorm_min();
    h.window.Set_text(Control::Epoch_number, "1");
    const Told_place cache = Place_of([&] { EpochTrainingClick(h.program); });
    EXPECT_EQ(cache.values, (std::vector<std::string>{"epoch=1", "image=4321", "neuron=2"}));
    EXPECT_EQ(cache.text, "in training at epoch 1, training image 4321, neuron 2");

    // A training step: the hidden values are 0 but for image 2345's, all 1.
    struct Case {
        const char* name;
        int column;
        double weight;  // of hidden neurons 1 and 2 into the output `column`
        std::vector<std::string> values;
    };
    const Case cases[] = {
        // Output 7's sum overflows, its output is 1 and its weights stay as they were.
        {"a sum beyond the doubles", 7, 1.7e308, {"epoch=3", "image=2345", "output=7"}},
        // 0 times an infinite weight: the output is not a number from image 1 on.
        {"an infinite weight", 4, HUGE_VAL, {"epoch=3", "image=1", "output=4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int n = 1; n <= N_train; ++n) {
            double* hidden = h.cache->Row_of(n, s.P);
            hidden[0] = 1;
            hidden[1] = hidden[2] = n == 2345 ? 1 : 0;
        }
        for (int j = 0; j <= s.P; ++j)
            for (int k = 0; k <= N_max; ++k) s.W2[j][k] = 0.01 * k;
        s.W2[1][c.column] = s.W2[2][c.column] = c.weight;
        s.Epoch = 3;
        EXPECT_EQ(Place_of([&] { Run_epoch(h.program); }).values, c.values);
    }
}

}  // namespace
