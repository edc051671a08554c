// Saved networks through the runner on the real MNIST: a network saved after
// training and tested again from its file gives the counts, the fingerprints and
// the predictions of the run that saved it, with its own T-pattern; and the
// options that a loaded network brings itself are refused beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/record/network_file.h"
#include "app/runner/options.h"
#include "app/runner/runner_main.h"
#include "data/t_pattern_tables.h"
#include "frame/paths.h"
#include "frame/sha256.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using nlohmann::json;

using Data_folder = test_support::Linked_mnist_folder;

// Runs the runner inside the test process through runner::Runner_main: one run trains and saves a
// network, a second loads it, and their JSON reports and CSV files are compared. Run_runner turns
// a command line into a Ran, Expect_same_results compares two reports and Read fetches the files
// left on disk. The saving run has to come first in each of these tests, since the loading run
// reads the file it writes. The last two tests only parse command lines and train nothing.
struct Ran {
    int status;
    json report;
    std::string err;
};

// Status, report and stderr come back together, so that a test can assert the status first and
// print the runner's own words when it fails.
Ran Run_runner(const Args& args) {
    std::ostringstream out, err;
    const int status = runner::Runner_main(args, out, err, false);
    // With exceptions turned off in the parser, output that is not JSON gives a discarded value
    // instead of a throw; the runs without --json below look at the status alone.
    return {status, json::parse(out.str(), nullptr, false), err.str()};
}

// Binary mode keeps the bytes as they are on disk, so two files compare equal only byte for byte.
// A file that cannot be opened reads as an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What a loaded network must give as the run that saved it gave.
void Expect_same_results(const json& saved, const json& loaded) {
    // Both reports are const, so operator[] cannot add a missing key and requires it to be there:
    // a key named here must be in the saved and the loaded report alike.
    for (const char* key : {"network", "P", "epochs_run", "seed", "r", "A", "B", "tpattern"})
        EXPECT_EQ(loaded[key], saved[key]) << key;
    // The loop below indexes the loaded list by the length of the saved one, so the lengths must
    // agree first. A failed ASSERT returns from this helper only, not from the test that called
    // it.
    ASSERT_EQ(loaded["algorithms"].size(), saved["algorithms"].size());
    // Entries are matched by position, not by name, so both runs must report their algorithms in
    // the same order.
    for (std::size_t a = 0; a < saved["algorithms"].size(); ++a)
        for (const char* key : {"name", "correct", "accuracy"})
            EXPECT_EQ(loaded["algorithms"][a][key], saved["algorithms"][a][key]) << a << " " << key;
    // w2_start is left out on purpose: a loaded network was not trained in that run and reports
    // null for it.
    for (const char* print : {"w1", "fh", "w2", "outputs"})
        EXPECT_EQ(loaded["fingerprints"][print], saved["fingerprints"][print]) << print;
}

// The loading run gets no seed, P, epochs or T-pattern on its command line, and its folder has no
// T-pattern to read. Values equal to those of the saving run can therefore only come from the
// network file.
TEST(RunnerNetwork, ALoadedNetworkTestsAsTheRunThatSavedIt) {
    const test_support::Temp_dir files;
    const Data_folder training, testing(false);  // the second has no T-pattern at all
    // A table under a name of the test's own: --tpattern Shuffled picks it, and the provenance
    // must list it as VMproect/Shuffled.VM for the saving run only.
    training.Write_table("Shuffled", T_pattern_text(Make_T_pattern(T_pattern_order::Random, 99)));
    const std::string network = (files.Path() / "net.json").string();

    const Ran saved = Run_runner({"--workdir", training.Path(), "--json", "--no-pause", "--seed", "7", "--P", "25",
                           "--epochs", "1", "--tpattern", "Shuffled", "--algorithms", "3,2", "--save-network",
                           network, "--predictions", (files.Path() / "saved.csv").string()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const Ran loaded = Run_runner({"--workdir", testing.Path(), "--json", "--no-pause", "--algorithms", "3,2",
                            "--load-network", network, "--predictions", (files.Path() / "loaded.csv").string()});
    ASSERT_EQ(loaded.status, 0) << loaded.err;

    EXPECT_EQ(saved.report["tpattern"], "Shuffled");
    // The list "3,2" puts Algorithm-3 at index 0 and Algorithm-2 at index 1. Their totals must
    // agree here, and their digits row by row further down.
    EXPECT_EQ(saved.report["algorithms"][0]["correct"], saved.report["algorithms"][1]["correct"]);
    Expect_same_results(saved.report, loaded.report);
    // The loaded run names its file; its W2 start is not in it.
    EXPECT_TRUE(saved.report["provenance"]["network_file"].is_null());
    EXPECT_EQ(saved.report["fingerprints"]["w2_start"].get<std::string>().size(), 16u);
    // The whole object is compared, so a field too many fails as well as a wrong one.
    EXPECT_EQ(loaded.report["provenance"]["network_file"],
              (json{{"path", network}, {"sha256", Sha256_hex_of_file(network)}, {"training_files_match", true}}));
    // It read the four MNIST files and no T-pattern file.
    EXPECT_EQ(loaded.report["provenance"]["sha256"].size(), 4u) << loaded.report["provenance"]["sha256"];
    EXPECT_FALSE(loaded.report["provenance"]["sha256"].contains("VMproect/Shuffled.VM"));
    EXPECT_TRUE(saved.report["provenance"]["sha256"].contains("VMproect/Shuffled.VM"));
    EXPECT_TRUE(loaded.report["fingerprints"]["w2_start"].is_null());
    const std::string predictions = Read(files.Path() / "saved.csv");
    EXPECT_EQ(Read(files.Path() / "loaded.csv"), predictions);

    // The file names the training files by their digests, and the runner said where it went.
    const json file = json::parse(Read(network));
    // The digests are taken from the real MNIST folder, not from the work folder the run was
    // given, so the file must identify the data by content and not by place.
    const fs::path mnist = fs::path(test_support::Real_mnist_folder());
    EXPECT_EQ(file["training_files"]["train-images.idx3-ubyte"], Sha256_hex_of_file((mnist / Train_images_file).string()));
    EXPECT_EQ(file["training_files"]["train-labels.idx1-ubyte"], Sha256_hex_of_file((mnist / Train_labels_file).string()));
    EXPECT_NE(saved.err.find("network saved to " + network + "\n"), std::string::npos) << saved.err;
    // The three are net.json, saved.csv and loaded.csv; a temporary file that outlived a save
    // would make it four.
    EXPECT_EQ(std::distance(fs::directory_iterator(files.Path()), fs::directory_iterator()), 3) << "no file left over";

    // One row per test image: its number, its label, and each test's digit; the
    // first test image of MNIST is a 7, the last a 6.
    std::istringstream rows(predictions);
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    // A header and 10000 images make 10001 lines. This has to be an ASSERT, as lines[10000] is
    // read below.
    ASSERT_EQ(lines.size(), 10001u);
    EXPECT_EQ(lines[0], "image,label,Algorithm-3,Algorithm-2");
    // The closing comma belongs to the comparison: it shows that the label is 7 and not a longer
    // text that begins with 7.
    EXPECT_EQ(lines[1].substr(0, 4), "1,7,");
    EXPECT_EQ(lines[10000].substr(0, 8), "10000,6,");
    int correct = 0;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::istringstream row(lines[n]);
        std::string image, label, three, two;
        std::getline(row, image, ',');
        std::getline(row, label, ',');
        std::getline(row, three, ',');
        std::getline(row, two, ',');
        EXPECT_EQ(three, two) << lines[n];
        // The comparison adds 1 for each row whose label equals the digit of Algorithm-3, which
        // rebuilds the report's count from the CSV alone.
        correct += label == three;
    }
    EXPECT_EQ(correct, saved.report["algorithms"][0]["correct"]);
}

// Neither run names --algorithms, so both fall back on the default of all four.
TEST(RunnerNetwork, AllFourTestsOfASmallLoadedNetwork) {
    const test_support::Temp_dir files;
    const Data_folder data;
    const std::string network = (files.Path() / "small.json").string();
    const Ran saved = Run_runner({"--workdir", data.Path(), "--json", "--no-pause", "--seed", "3", "--P", "3", "--epochs",
                           "2", "--save-network", network});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const Ran loaded = Run_runner({"--workdir", data.Path(), "--json", "--no-pause", "--load-network", network});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    ASSERT_EQ(loaded.report["algorithms"].size(), 4u);
    Expect_same_results(saved.report, loaded.report);
    // Checked against the numbers given to the saving run as well, because two reports could agree
    // with each other and both be wrong.
    EXPECT_EQ(loaded.report["epochs_run"], 2);
    EXPECT_EQ(loaded.report["seed"], 3);
}

// --outputs adds each test's ten outputs after the columns a CSV has without it,
// exact: read back, they give each test's digit.
TEST(RunnerNetwork, PredictionsWithOutputsKeepTheirColumnsAndAddExactOutputs) {
    const test_support::Temp_dir files;
    const Data_folder data;
    const std::string network = (files.Path() / "small.json").string();
    const std::string plain = (files.Path() / "plain.csv").string(), with = (files.Path() / "with.csv").string();
    ASSERT_EQ(Run_runner({"--workdir", data.Path(), "--no-pause", "--seed", "3", "--P", "4", "--epochs", "1",
                          "--algorithms", "3", "--save-network", network})
                  .status,
              0);
    // This run and the next differ only in --outputs and the file they write, so plain.csv is the
    // reference for the old columns.
    ASSERT_EQ(Run_runner({"--workdir", data.Path(), "--no-pause", "--algorithms", "3,2", "--load-network", network,
                          "--predictions", plain})
                  .status,
              0);
    ASSERT_EQ(Run_runner({"--workdir", data.Path(), "--no-pause", "--algorithms", "3,2", "--load-network", network,
                          "--predictions", with, "--outputs"})
                  .status,
              0);
    std::istringstream plain_rows(Read(plain)), with_rows(Read(with));
    std::string header;
    std::getline(with_rows, header);
    std::string expected = "image,label,Algorithm-3,Algorithm-2";
    for (const char* test : {"Algorithm-3", "Algorithm-2"})
        for (int k = 0; k < 10; ++k) expected += std::string(",") + test + " output " + std::to_string(k);
    EXPECT_EQ(header, expected);
    // Skips the header of plain.csv; the one of with.csv is already consumed, so both streams now
    // stand at the first image.
    std::getline(plain_rows, header);
    int rows = 0;
    // The loop ends with the shorter file, hence the count of 10000 after it.
    for (std::string old_row, row; std::getline(plain_rows, old_row) && std::getline(with_rows, row); ++rows) {
        // One character more than the old row is compared, so its last field must end where it
        // ended before: a 7 does not match a longer field starting with 7.
        ASSERT_EQ(row.substr(0, old_row.size() + 1), old_row + ",") << "the old columns stay as they were";
        std::vector<std::string> fields;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
        // Image, label, two digits and 2 * 10 outputs make 24 fields; the indexes below rely on
        // it.
        ASSERT_EQ(fields.size(), 24u) << row;
        for (int test = 0; test < 2; ++test) {
            double outputs[10];
            for (int k = 0; k < 10; ++k) {
                // The outputs start at field 4, ten for each test: output 3 of the second test is
                // field 4 + 10 + 3 = 17.
                const std::string& text = fields[4 + 10 * test + k];
                char* end = nullptr;
                outputs[k] = std::strtod(text.c_str(), &end);
                // strtod must stop at the terminator, so the whole cell was a number with nothing
                // after it.
                ASSERT_EQ(*end, '\0') << text;
                char again[40];
                std::snprintf(again, sizeof again, "%a", outputs[k]);
                // "%a" writes a double in hexadecimal without rounding, so getting the same text
                // again shows that no bit was lost on the way through the file.
                ASSERT_EQ(text, again) << "not exact";
            }
            // The search starts at 1 and moves only to a strictly greater output. If outputs 0 and
            // 1 tie for the greatest, the digit is 1, where a start at 0 would give 0.
            int digit = 1;
            for (int k = 0; k < 10; ++k)
                if (outputs[k] > outputs[digit]) digit = k;
            ASSERT_EQ(std::to_string(digit), fields[2 + test]) << row;
        }
        EXPECT_EQ(std::vector<std::string>(fields.begin() + 4, fields.begin() + 14),
                  std::vector<std::string>(fields.begin() + 14, fields.end()))
            << "the two tests give the same outputs";
    }
    EXPECT_EQ(rows, 10000);
    try {
        runner::Parse_options({"--load-network", "net.json", "--outputs"});
        ADD_FAILURE() << "--outputs accepted without --predictions";
    } catch (const runner::Usage_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "--outputs adds columns to the --predictions file: give --predictions FILE too");
    }
}

TEST(RunnerNetwork, OptionsALoadedNetworkBringsItselfAreRefused) {
    for (const char* option : {"--P", "--epochs", "--r", "--A", "--B", "--tpattern", "--seed", "--save-network"}) {
        SCOPED_TRACE(option);
        // "3" is a valid value for the numeric options, and other.json is not the loaded file, so
        // what gets refused is the combination and not the value.
        const std::string value = std::string(option) == "--save-network" ? "other.json" : "3";
        try {
            runner::Parse_options({"--load-network", "net.json", option, value});
            ADD_FAILURE() << "accepted";
        } catch (const runner::Usage_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string(option) + " cannot be given with --load-network: the network file holds what it sets");
        }
    }
    // A flag without a value has its own message. It also stands before --load-network here, so
    // the refusal does not depend on the order.
    try {
        runner::Parse_options({"--curve", "--load-network", "net.json"});
        ADD_FAILURE() << "--curve accepted";
    } catch (const runner::Usage_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "--curve cannot be given with --load-network: a loaded network is not trained");
    }
    const runner::Options options =
        runner::Parse_options({"--load-network", "net.json", "--algorithms", "1", "--predictions", "p.csv"});
    EXPECT_EQ(options.Load_network, "net.json");
    EXPECT_EQ(options.Predictions, "p.csv");
}

// One file named by two file options would lose what one of them holds: the
// paths are compared as files, from where the command was given.
TEST(RunnerNetwork, OneFileForTwoFileOptionsIsRefused) {
    const test_support::Temp_dir dir;
    const std::string net = (dir.Path() / "net.json").string();
    // The file has to exist for the symbolic link to lead to it, and the folder sub for the path
    // that goes through it and back.
    test_support::Write_file(net, "{}");
    fs::create_symlink(net, dir.Path() / "link.json");
    fs::create_directory(dir.Path() / "sub");
    const std::string here = fs::relative(net, fs::current_path()).string();
    struct Same {
        const char* name;
        Args args;
        std::string message;
    };
    // The message quotes each path as it was typed, not as resolved. It names --load-network first
    // even where --predictions was given first.
    const std::vector<Same> refused = {
        {"one spelling", {"--load-network", net, "--predictions", net},
         "--load-network \"" + net + "\" and --predictions \"" + net + "\" name the same file; give each its own"},
        {"relative and absolute", {"--load-network", here, "--predictions", net},
         "--load-network \"" + here + "\" and --predictions \"" + net + "\" name the same file; give each its own"},
        {"through a folder and back", {"--predictions", (dir.Path() / "sub/../net.json").string(), "--load-network", net},
         "--load-network \"" + net + "\" and --predictions \"" + (dir.Path() / "sub/../net.json").string() +
             "\" name the same file; give each its own"},
        {"a link to it", {"--load-network", net, "--predictions", (dir.Path() / "link.json").string()},
         "--load-network \"" + net + "\" and --predictions \"" + (dir.Path() / "link.json").string() +
             "\" name the same file; give each its own"},
        {"two files not there yet", {"--save-network", (dir.Path() / "new.json").string(), "--predictions",
                                     (dir.Path() / "./new.json").string()},
         "--save-network \"" + (dir.Path() / "new.json").string() + "\" and --predictions \"" +
             (dir.Path() / "./new.json").string() + "\" name the same file; give each its own"},
    };
    for (const Same& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            runner::Parse_options(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const runner::Usage_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // The same name in two folders is two files.
    const runner::Options apart = runner::Parse_options(
        {"--save-network", (dir.Path() / "net.json").string(), "--predictions", (dir.Path() / "sub/net.json").string()});
    // Both values are set, so only whole paths were compared and not the last name in them.
    EXPECT_TRUE(apart.Save_network && apart.Predictions);
}

}  // namespace
