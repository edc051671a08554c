// The forward pass, its three weight sources, and the fh measurement.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <type_traits>
#include <vector>

#include "frame/quorbel_error.h"
#include "data/input_vector.h"
#include "net/forward_pass.h"
#include "net/portable_pass.h"
#include "program_fixture.h"
#include "error_of.h"

namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(Sigmoid, EdgeValues) {
    EXPECT_EQ(Sigmoid(0), 0.5);
    EXPECT_EQ(Sigmoid(40), 1.0);
    EXPECT_EQ(Sigmoid(-800), 0.0);
    EXPECT_GT(Sigmoid(-700), 0.0);  // subnormal range before it reaches 0
}

TEST(PredictDigit, TiesFavourOneThenTheLowestIndex) {
    struct Case {
        std::vector<int> largest;  // outputs holding the largest value
        int predicted;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1},
        {{0, 1}, 1},
        {{0, 2}, 0},
        {{3, 7}, 3},
        {{9}, 9},
        {{1, 8}, 1},
    };
    auto state = Make_network_state();
    for (const Case& c : cases) {
        for (int k = 0; k <= N_max; ++k) state->Output[k] = 0.25;
        for (int k : c.largest) state->Output[k] = 0.75;
        Predict_digit(*state);
        EXPECT_EQ(state->Predicted, c.predicted);
    }
}

// A trained-looking network on random images, to compare the sources on.
struct Forward : ::testing::Test {
    Headless_program h;
    Network_state& s = h.s;
    std::mt19937 random{7};

    void Prepare(int P) {
        s.P = P;
        h.Identity_pattern();
        Setting_Array_W1Click(h.program);
        for (int j = 1; j <= P; ++j) {
            s.Hidden_max[j] = 40.0 + j;
            s.Hidden_min[j] = -30.0 - j;
            s.Hidden_mean[j] = 0.01 * j;
        }
    }
    Image_record Random_image() {
        Image_record image{};
        image[0] = 1;
        for (int k = 1; k <= Y_max; ++k) image[k] = random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : 0;
        return image;
    }
    struct Result {
        std::vector<std::uint64_t> hidden, output;
        friend bool operator==(const Result&, const Result&) = default;
    };
    Result Take() const {
        Result r;
        for (int j = 0; j <= s.P; ++j) r.hidden.push_back(Bits(s.Hidden[j]));
        for (int k = 0; k <= N_max; ++k) r.output.push_back(Bits(s.Output[k]));
        return r;
    }
};

TEST_F(Forward, FourSourcesGiveBitIdenticalLayers) {
    // Groups and blocks of 16 neurons, tiles of 16 and 64 inputs: P = 17 and 33
    // leave a block of one.
    for (int P : {1, 7, 16, 17, 25, 33, 200}) {
        SCOPED_TRACE(P);
        Prepare(P);
        for (int image = 0; image < 3; ++image) {
            Image_record record = Random_image();
            if (image == 0) record[Y_max] = 200;  // the last input, a tile of its own, counts
            Forward_pass(s, record, Stored_matrix{s});
            const Result stored = Take();
            Forward_pass(s, record, Regenerated_column{s});
            EXPECT_EQ(Take(), stored);
            EXPECT_EQ(Bits(s.W1_column[Y_max]), Bits(s.W1[Y_max][P]));
            Forward_pass(s, record, Regenerated_value{s});
            EXPECT_EQ(Take(), stored);
            s.W1_value = 0;
            Forward_pass(s, record, Regenerated_row{s});
            EXPECT_EQ(Take(), stored) << "row by row";
            EXPECT_EQ(Bits(s.W1_value), Bits(s.W1[Y_max][P]));
        }
    }
}

TEST_F(Forward, HiddenSumIsTheRunningSumInInputOrder) {
    Prepare(3);
    const Image_record record = Random_image();
    Forward_pass(s, record, Stored_matrix{s});
    for (int j = 1; j <= 3; ++j) {
        // The straight loop the pass must agree with, one term at a time.
        double S = 0;
        for (int i = 0; i <= Y_max; ++i) S = static_cast<double>(static_cast<long double>(s.Y[i]) * s.W1[i][j] + S);
        const long double scaled =
            (static_cast<long double>(S) - s.Hidden_min[j]) / (static_cast<long double>(s.Hidden_max[j]) - s.Hidden_min[j]);
        EXPECT_EQ(Bits(s.Hidden[j]), Bits(static_cast<double>((scaled - 0.5L) - s.Hidden_mean[j])));
    }
    EXPECT_EQ(s.Hidden[0], 1.0);
}

TEST_F(Forward, NoHiddenNeuronsLeavesTheBiasOnly) {
    Prepare(1);
    s.P = 0;
    for (int k = 0; k <= N_max; ++k) s.W2[0][k] = 0.1 * k - 0.4;
    Forward_pass(s, Random_image(), Stored_matrix{s});
    EXPECT_EQ(s.Hidden[0], 1.0);
    for (int k = 0; k <= N_max; ++k) EXPECT_EQ(s.Output[k], Sigmoid(s.W2[0][k]));
}

TEST_F(Forward, AllZeroW2GivesHalfEverywhereAndPredictsOne) {
    Prepare(5);
    for (auto& row : s.W2) std::ranges::fill(row, 0.0);
    Forward_pass(s, Random_image(), Stored_matrix{s});
    for (int k = 0; k <= N_max; ++k) EXPECT_EQ(s.Output[k], 0.5);
    Predict_digit(s);
    EXPECT_EQ(s.Predicted, 1);
}

// The fh stage on a training set made here.
struct Fh : Forward {
    void Fill_training_set() {
        for (int n = 1; n <= N_train; ++n) s.Train_images[n] = Random_image();
    }
};

TEST_F(Fh, RangeAndMeanFollowTheirRules) {
    Prepare(9);
    Fill_training_set();
    s.Hidden_mean[9] = 123;
    Fh_activ_fun_parametersClick(h.program);
    for (int j = 1; j <= 9; ++j) {
        SCOPED_TRACE(j);
        EXPECT_GE(s.Hidden_max[j], 0.0);
        EXPECT_LE(s.Hidden_min[j], 100.0);
        EXPECT_GE(s.Hidden_mean[j], -0.5);  // identity table: every scaled value in [-0.5, 0.5]
        EXPECT_LE(s.Hidden_mean[j], 0.5);
    }
    EXPECT_EQ(s.Hidden_max[0], 1.0);
    EXPECT_EQ(s.Hidden_min[0], 1.0);

    // Neuron 3's mean, formed the straight way: images 1..1000, terms 0..784.
    double mean_sum = 0;
    for (int n = 1; n <= 1000; ++n) {
        To_input_vector(s.Train_images[n], s.Y);
        double S = 0;
        for (int i = 0; i <= Y_max; ++i) S = static_cast<double>(static_cast<long double>(s.Y[i]) * s.W1[i][3] + S);
        const double scaled = static_cast<double>((static_cast<long double>(S) - s.Hidden_min[3]) /
                                                      (static_cast<long double>(s.Hidden_max[3]) - s.Hidden_min[3]) -
                                                  0.5L);
        mean_sum = static_cast<double>(static_cast<long double>(mean_sum) + scaled);
    }
    EXPECT_EQ(Bits(s.Hidden_mean[3]), Bits(static_cast<double>(static_cast<long double>(mean_sum) / 1000)));
}

TEST_F(Fh, StartValuesTakePartAndOneImageCanSetBothBounds) {
    Prepare(2);
    // Neuron 1 sees a sum of 5 once and larger sums never; neuron 2 only negative sums.
    for (int i = 0; i <= Y_max; ++i) {
        s.W1[i][1] = 0;
        s.W1[i][2] = -1;
    }
    s.W1[0][1] = 5;  // bias weight: S = 5 for every image
    Fill_training_set();
    s.W1[1][1] = 1;  // image-dependent part for neuron 1 only from pixel 1
    for (int n = 1; n <= N_train; ++n) s.Train_images[n][1] = 0;
    s.Train_images[2][1] = 255;  // image 2: S = 6
    EXPECT_EQ(Error_of([&] { Fh_activ_fun_parametersClick(h.program); }), "");
    EXPECT_EQ(s.Hidden_max[1], 6.0);
    EXPECT_EQ(s.Hidden_min[1], 5.0);  // set by the first image together with the max
    EXPECT_EQ(s.Hidden_max[2], 0.0);  // all sums negative: keeps its start value
    EXPECT_LT(s.Hidden_min[2], -1.0);
}

TEST_F(Fh, OnlyTheFirstImageHoldsTheLowestSum) {
    Prepare(1);
    // S = 5 + pixel 1 / 255: image 1 alone at 5, image 2 at 6, the rest between.
    // Image 1 raises the max from its start of 0 and must set the min as well.
    for (int i = 0; i <= Y_max; ++i) s.W1[i][1] = i == 1 ? 1 : 0;
    s.W1[0][1] = 5;
    Fill_training_set();
    for (int n = 1; n <= N_train; ++n) s.Train_images[n][1] = 128;
    s.Train_images[1][1] = 0;
    s.Train_images[2][1] = 255;
    Fh_activ_fun_parametersClick(h.program);
    EXPECT_EQ(s.Hidden_max[1], 6.0);
    EXPECT_EQ(s.Hidden_min[1], 5.0);
}

TEST_F(Fh, EmptyRangeEndsTheMeanPass) {
    h.window.Set_text(Control::Edit5, "0");  // A = 0: neuron 1's weights are all 0
    Prepare(3);
    Fill_training_set();
    s.Hidden_mean[1] = 7;
    const Told_place empty = Place_of([&] { Fh_activ_fun_parametersClick(h.program); });
    EXPECT_EQ(empty.values, (std::vector<std::string>{"image=none", "neuron=1", "hidden_min=0", "hidden_max=0"}));
    EXPECT_EQ(empty.text, "in fh, neuron 1: Hidden_min = 0, Hidden_max = 0, a range of width 0");
    EXPECT_EQ(Error_of([&] { Fh_activ_fun_parametersClick(h.program); }), "Invalid floating point operation");
    EXPECT_EQ(s.Hidden_max[1], 0.0);
    EXPECT_EQ(s.Hidden_min[1], 0.0);
    EXPECT_EQ(s.Hidden_mean[1], 7.0);
    EXPECT_EQ(h.window.Font_color(Control::Label_Fh_activ_fun_parameters), Aqua);

    // The range is measured in stored order, the mean in T-pattern order: a neuron
    // that sees only 0 in the one and a non-zero sum in the other divides by zero.
    h.window.Set_text(Control::Edit5, "0,3");
    Prepare(1);
    for (int i = 0; i <= Y_max; ++i) s.W1[i][1] = i == 1 ? 1 : 0;
    for (int n = 1; n <= N_train; ++n) {
        s.Train_images[n][1] = 0;
        s.Train_images[n][2] = 255;
    }
    s.T_pattern[1] = {2, 1};  // input 1 takes record byte 2
    s.T_pattern[2] = {1, 1};
    EXPECT_EQ(Error_of([&] { Fh_activ_fun_parametersClick(h.program); }), "Floating point division by zero");
    EXPECT_EQ(Place_of([&] { Fh_activ_fun_parametersClick(h.program); }).values,
              (std::vector<std::string>{"image=none", "neuron=1", "hidden_min=0", "hidden_max=0"}));
}

TEST_F(Fh, ASumBeyondTheDoublesNamesItsImageAndNeuron) {
    // One neuron weighs inputs 1, 2 and 3 by +, + and - the double 1e308. Image
    // `odd` alone has pixels there, 1 and 2 in one case, 1 and 3 in the other:
    // the first overflows as the range pass adds them in stored order; the
    // second stays finite there, but the T-pattern swaps inputs 2 and 3, so it
    // overflows in the mean pass.
    constexpr int odd = 777;
    struct Case {
        const char* name;
        int neuron;
        int second_pixel;
        bool swapped;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"range pass, stored order", 2, 2, false, {"image=777", "neuron=2", "hidden_min=0", "hidden_max=inf"}},
        {"mean pass, T-pattern order", 1, 3, true, {"image=777", "neuron=1", "hidden_min=0", "hidden_max=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(3);
        for (int i = 0; i <= Y_max; ++i) s.W1[i][c.neuron] = 0;
        s.W1[1][c.neuron] = s.W1[2][c.neuron] = 1e308;
        s.W1[3][c.neuron] = -1e308;
        for (int n = 1; n <= N_train; ++n) {
            s.Train_images[n] = Image_record{};
            s.Train_images[n][0] = 1;
            s.Train_images[n][5] = static_cast<std::uint8_t>(n % 200);  // the other neurons see a range
        }
        s.Train_images[odd][1] = s.Train_images[odd][c.second_pixel] = 255;
        if (c.swapped) {
            s.T_pattern[2] = {3, 1};
            s.T_pattern[3] = {2, 1};
        }
        const Told_place place = Place_of([&] { Fh_activ_fun_parametersClick(h.program); });
        EXPECT_EQ(place.values, c.values);
        EXPECT_EQ(place.text.rfind("in fh at training image 777, neuron " + std::to_string(c.neuron) + ": ", 0), 0u)
            << place.text;
    }
}

TEST_F(Fh, RangePassPumpsByTime) {
    Prepare(1);
    Fill_training_set();
    int pumps = 0;
    h.window.On_pump = [&] { ++pumps; };
    // Every clock read moves 1 ms: the loop must pump about every 2001 reads.
    h.window.Clock = [&] {
        h.clock.Advance(1);
        return h.clock.Now();
    };
    Fh_activ_fun_parametersClick(h.program);
    EXPECT_GT(pumps, 20);
    EXPECT_LT(pumps, 40);
}

}  // namespace

// The device arithmetics: the three sources agree bit for bit, and the layers
// are those of the exported C's straight loops (neuron outer, inputs in order),
// written out here once more.
template <class T>
struct Portable_forward : Forward {
    void Prepare_in(int P) {
        h.program.options.Arithmetic = std::is_same_v<T, float> ? Arithmetic::Float : Arithmetic::Double;
        Prepare(P);
        // A T-pattern other than the identity: each source takes the inputs in its order.
        std::mt19937 order{3};
        for (int i = Y_max; i > 1; --i) std::swap(s.T_pattern[i], s.T_pattern[1 + static_cast<int>(order() % i)]);
        for (int j = 1; j <= P; ++j) s.Hidden_mean[j] = static_cast<T>(s.Hidden_mean[j]);
    }
    // The inputs of the image in T-pattern order, as doubles of T.
    std::vector<double> Inputs_of(const Image_record& image) {
        Image_record reordered;
        Apply_T_pattern(s, image, reordered);
        std::vector<double> inputs = {1.0};
        for (int i = 1; i <= Y_max; ++i) inputs.push_back(static_cast<T>(reordered[i]) / static_cast<T>(255));
        return inputs;
    }
    std::vector<double> Inputs_left() const { return {s.Y.begin(), s.Y.end()}; }
    // quorbel_classify's hidden layer and outputs, from the image in T-pattern order.
    Result Straight(const Image_record& image) {
        using M = Portable_math<T>;
        Image_record reordered;
        Apply_T_pattern(s, image, reordered);
        Result r;
        std::vector<T> hidden(static_cast<std::size_t>(s.P) + 1);
        hidden[0] = 1;
        for (int j = 1; j <= s.P; ++j) {
            T sum = 0;
            for (int i = 0; i <= Y_max; ++i) {
                T w = M::Seed(i, static_cast<T>(s.A), static_cast<T>(s.B));
                for (int t = 1; t < j; ++t) w = M::Step(w, static_cast<T>(s.r));
                const T y = i == 0 ? T(1) : static_cast<T>(reordered[i]) / static_cast<T>(255);
                sum = y * w + sum;
            }
            const T min = static_cast<T>(s.Hidden_min[j]);
            hidden[j] = ((sum - min) / (static_cast<T>(s.Hidden_max[j]) - min) - T(0.5)) - static_cast<T>(s.Hidden_mean[j]);
        }
        for (int j = 0; j <= s.P; ++j) r.hidden.push_back(Bits(static_cast<double>(hidden[j])));
        for (int k = 0; k <= N_max; ++k) {
            T sum = 0;
            for (int j = 0; j <= s.P; ++j) sum = hidden[j] * static_cast<T>(s.W2[j][k]) + sum;
            r.output.push_back(Bits(static_cast<double>(T(1) / (T(1) + M::Exp(-sum)))));
        }
        return r;
    }
};
using Device_types = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Portable_forward, Device_types);

TYPED_TEST(Portable_forward, FourSourcesGiveTheExportsLayersBitForBit) {
    using T = TypeParam;
    Network_state& s = this->s;
    for (int P : {1, 2, 17, 25}) {
        SCOPED_TRACE(P);
        this->Prepare_in(P);
        for (int i = 0; i <= Y_max; ++i)
            for (int j = 1; j <= P; ++j) ASSERT_EQ(static_cast<T>(s.W1[i][j]), s.W1[i][j]) << "W1 of type T";
        for (int j = 0; j <= P; ++j)
            for (int k = 0; k <= N_max; ++k) ASSERT_EQ(static_cast<T>(s.W2[j][k]), s.W2[j][k]) << "W2 of type T";
        for (int image = 0; image < 2; ++image) {
            Image_record record = this->Random_image();
            if (image == 0) record[Y_max] = 200;  // the last input, a tile of its own, counts
            const auto straight = this->Straight(record);
            // Each pass leaves the inputs in the T-pattern's order in s.Y, over what was there.
            const auto pass = [&](auto&& source, const char* name) {
                for (double& y : s.Y) y = -1;
                portable::Forward_pass<T>(s, record, source);
                EXPECT_EQ(this->Take(), straight) << name;
                EXPECT_EQ(this->Inputs_left(), this->Inputs_of(record)) << name;
            };
            pass(portable::Stored<T>{s}, "stored");
            pass(portable::Column<T>{s}, "column");
            pass(portable::Value<T>{s}, "value");
            pass(portable::Row<T>{s}, "row by row");
        }
    }
}
