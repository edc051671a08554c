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
