// Complete runs on the real MNIST through the runner, pinned to the counts and
// fingerprints of this program, whose results were checked against an
// independent implementation. Any change of arithmetic, order or image range
// shows here even when the three tests still agree with each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "app/runner/experiment.h"
#include "app/record/fingerprint.h"
#include "test_support.h"

namespace {


struct Golden {
    const char* name;
    std::vector<std::string> args;  // after --workdir, --seed, --no-pause
    bool shuffled_table;            // T-pattern-3 is the permutation below, not the identity
    int epochs_run;
    std::vector<int> correct;  // per test, in the order run
    const char *w1, *fh, *w2_start, *w2, *outputs;
};
void PrintTo(const Golden& g, std::ostream* out) { *out << g.name; }

// Entry i takes pixel ((i - 1) * 333) mod 784: 333 is prime to 784, so every pixel
// once, and neighbours in the table lie far apart in the image.
std::string Shuffled_table() {
    std::string text = "784\n";
    for (int i = 1; i <= 784; ++i) {
        const int q = (i - 1) * 333 % 784;
        text += std::to_string(q % 28 + 1) + " " + std::to_string(q / 28 + 1) + "\n";
    }
    return text;
}

const Golden Runs[] = {
    {"P1_ThreeEpochs_AllThreeTests", {"--P", "1", "--epochs", "3", "--algorithms", "3,2,1"}, false, 3,
     {2149, 2149, 2149},
     "0c9a8669f6b3f01f", "56672a3acef871ec", "c2fd3838b32cc18f", "17f46b6974ae4ffb", "b0f95ac536190157"},
    {"P25_ThreeEpochs", {"--P", "25", "--epochs", "3", "--algorithms", "3,2"}, false, 3, {6739, 6739},
     "36fee820a21ca7dd", "cd441a58e4943418", "ee1884788b732f94", "f0a9a0e34cae7750", "dc6850e4fb94fb4e"},
    {"P200_ThreeEpochs", {"--P", "200", "--epochs", "3", "--algorithms", "3"}, false, 3, {8816},
     "4ed727fe97f84b8e", "8cc1d0755a5d28c4", "983ff7a0baf659c9", "b05edb815540abc3", "c08fae32edf4a64b"},
    {"P7_OneEpoch_ShuffledTable_OwnRAB",
     {"--P", "7", "--epochs", "1", "--algorithms", "3,2,1", "--r", "1,95", "--A", "0.8", "--B", "3,5", "--seed", "7"},
     true, 1, {2923, 2923, 2923},
     "505bdddae5932130", "284df51865166f71", "8b4797bbdf87c78d", "abdf997f28a7e59d", "c7a2d579723cb4fe"},
    // A device's arithmetic: every build on every machine gives these bits, and
    // so does every device running the network exported.
    {"P1_Double_ThreeEpochs_AllThreeTests",
     {"--P", "1", "--epochs", "3", "--algorithms", "3,2,1", "--arithmetic", "double"}, false, 3, {2149, 2149, 2149},
     "90f991bc53fc8be8", "70e385f102f237d2", "c2fd3838b32cc18f", "59cedb14d663e74f", "e88f10acfffdf9ea"},
    {"P25_Double_ThreeEpochs", {"--P", "25", "--epochs", "3", "--algorithms", "3,2", "--arithmetic", "double"}, false,
     3, {6739, 6739},
     "f556b925145cc83f", "2b1d31bee19a6920", "ee1884788b732f94", "49c566a3188d50c0", "97072a6e94a13af0"},
    {"P200_Double_ThreeEpochs", {"--P", "200", "--epochs", "3", "--algorithms", "3", "--arithmetic", "double"}, false,
     3, {8836},
     "fdf0921a2b137a37", "385cb07ea0f88438", "983ff7a0baf659c9", "422a2450446a9670", "f9e632b361f55c5a"},
    {"P1_Float_ThreeEpochs_AllThreeTests",
     {"--P", "1", "--epochs", "3", "--algorithms", "3,2,1", "--arithmetic", "float"}, false, 3, {2149, 2149, 2149},
     "9b1d3569444ec20d", "039f9a7a54845586", "0278d484e3959e5c", "55591375163cacd3", "b255ffa8a8520f5b"},
    {"P25_Float_ThreeEpochs", {"--P", "25", "--epochs", "3", "--algorithms", "3,2", "--arithmetic", "float"}, false,
     3, {6730, 6730},
     "42ae1e81d9d5da3e", "0e75de0b907d0417", "78af9997981e66ce", "99df425674c421f1", "141d0289a10c929a"},
    {"P200_Float_ThreeEpochs", {"--P", "200", "--epochs", "3", "--algorithms", "3", "--arithmetic", "float"}, false,
     3, {8832},
     "68330636ee9e8295", "6ae68c34dc0eece8", "a3eb87a6be64b899", "3de5cbbea81100e4", "d0989ec84ed5e4e6"},
};

class GoldenRun : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenRun, CountsAndFingerprints) {
    const Golden& g = GetParam();
    std::optional<test_support::Linked_mnist_folder> own;
    std::string folder = test_support::Real_mnist_folder();
    if (g.shuffled_table) {
        own.emplace(false);
        own->Write_table("T-pattern-3", Shuffled_table());
        folder = own->Path().string();
    }
    std::vector<std::string> args{"--workdir", folder, "--seed", "1", "--no-pause"};
    args.insert(args.end(), g.args.begin(), g.args.end());  // a later --seed wins

    std::ostringstream progress;
    const record::Run_result run = runner::Run_experiment(runner::Parse_options(args), {progress, false, ',', {}});
    ASSERT_EQ(run.Result, record::Outcome::Complete) << run.Error << "\n" << progress.str();
    EXPECT_EQ(run.Epochs_run, g.epochs_run);
    std::vector<int> correct;
    for (const record::Algorithm_result& test : run.Algorithms) correct.push_back(test.Correct);
    EXPECT_EQ(correct, g.correct);
    EXPECT_EQ(Hex_16(run.Prints.W1), g.w1);
    EXPECT_EQ(Hex_16(run.Prints.Fh), g.fh);
    EXPECT_EQ(Hex_16(run.Prints.W2_start), g.w2_start);
    EXPECT_EQ(Hex_16(run.Prints.W2), g.w2);
    EXPECT_EQ(Hex_16(run.Prints.Outputs), g.outputs);
}

INSTANTIATE_TEST_SUITE_P(RealMnist, GoldenRun, ::testing::ValuesIn(Runs),
                         [](const ::testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

}  // namespace
