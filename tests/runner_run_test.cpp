// Whole runs of the runner on the real MNIST files: how each kind of failure ends
// (its message on stderr, its exit status), the pauses, the seed's report, and a
// complete run checked against itself, against a run on the headless window
// driven directly, and through the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "frame/handlers.h"
#include <nlohmann/json.hpp>

#include "app/build_info.h"
#include "app/record/fingerprint.h"
#include "app/record/provenance.h"
#include "app/runner/interrupt.h"
#include "app/runner/runner_main.h"
#include "frame/text_number.h"
#include "test_support.h"

#ifndef QUORBEL_RUN_BINARY
#error "QUORBEL_RUN_BINARY must name the built quorbel-run"
#endif

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using nlohmann::json;

using Data_folder = test_support::Linked_mnist_folder;

// What one run leaves behind: its exit status and the full text of both streams. The text is split
// into lines only when asked for, and only at '\n', so a count redrawn with '\r' would stay inside
// one long line.
struct Ran {
    int status;
    std::string out, err;
    // Splits err afresh at each call. A final newline adds no empty last line: "a\nb\n" gives two
    // lines. An empty line in the middle is kept as an empty string.
    std::vector<std::string> Err_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Compares whole lines, so "seed 7" does not match a line "seed 7 (from the clock)". With
    // as_prefix, rfind starting at position 0 can only match at the start of the line, which makes
    // it a starts-with test.
    bool Err_has_line(const std::string& line, bool as_prefix = false) const {
        for (const std::string& l : Err_lines())
            if (as_prefix ? l.rfind(line, 0) == 0 : l == line) return true;
        return false;
    }
    // Gives an empty string when nothing was written, because back() on an empty vector is
    // undefined. The result is a copy, since the vector it comes from is a temporary that dies
    // with the expression.
    std::string Last_err_line() const { return Err_lines().empty() ? "" : Err_lines().back(); }
};

// Runs the runner inside the test process, with string streams for stdout and stderr. The fourth
// argument is false, so progress takes the form used away from a terminal. prepare receives the
// headless window, which lets a test put its own Clock or Pause in place before they are used.
// args leaves out the program's name.
Ran Run_runner(const Args& args, const std::function<void(Headless_window&)>& prepare = {}) {
    std::ostringstream out, err;
    const int status = runner::Runner_main(args, out, err, false, prepare);
    return {status, out.str(), err.str()};
}

// Takes a by value, so the caller's list stays as it was. The order matters: b's options come
// after a's, so an option given in both appears twice, with b's value last.
Args Concat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RunnerRun, EachFailureEndsWithTheWindowsTextAndStatusOne) {
    const Data_folder data;
    // "Short" announces 3 and then gives three pairs, so entry 4 is the first one without data;
    // the case below expects the message to name it as (0, 0). "Letters" has a good first line and
    // fails at the first value that is not a number.
    data.Write_table("Short", "3\n1 1\n2 1\n3 1\n");
    data.Write_table("Letters", "784\nx y\n");
    test_support::Temp_dir empty;
    test_support::Temp_dir three_files;
    // Links three of the four real files and leaves out t10k-labels, so one missing file must stop
    // the run just as four do. Calling create_directories again for a folder that exists is not an
    // error, so it can stay in the loop.
    for (const char* file : {"train-images.idx3-ubyte", "train-labels.idx1-ubyte", "t10k-images.idx3-ubyte"}) {
        fs::create_directories(three_files.Path() / "Mnist");
        fs::create_symlink(fs::path(test_support::Real_mnist_folder()) / "Mnist" / file,
                           three_files.Path() / "Mnist" / file);
    }
    const std::string start_up = "Please download Mnist-10 database, see \"Operations_manual.pdf\"";

    // A message box is a line of stderr (the run may print more after it, as the
    // stage ends); an error box is the last line, or the one before the line
    // that names the file or the place. A run that began writes its record with
    // --json, with the stage it stopped in; one that never began writes nothing.
    enum Kind { Message, Message_prefix, Error };
    // One failure and what it must leave: line is the text of the box, kind says how strictly its
    // place on stderr is checked, and outcome and stage are the values expected in the JSON
    // record. Both are null for a run that never began.
    struct Case {
        std::string name;
        std::string folder;
        Args args;
        Kind kind;
        std::string line;
        const char* outcome;  // null: the run never began
        const char* stage;
    };
    const Case cases[] = {
        {"no MNIST files", empty.Path().string(), {}, Message, start_up, nullptr, nullptr},
        {"one MNIST file missing", three_files.Path().string(), {}, Message, start_up, nullptr, nullptr},
        {"no data folder", (empty.Path() / "absent").string(), {}, Error,
         "quorbel-run: cannot change into the data folder '" + (empty.Path() / "absent").string() +
             "': No such file or directory",
         nullptr, nullptr},
        {"no T-pattern file", data.Path(), {"--tpattern", "T-pattern-9"}, Message, "No File", "ended", "tpattern"},
        {"a short T-pattern", data.Path(), {"--tpattern", "Short"}, Message_prefix, "T-pattern entry 4 is (0, 0)",
         "ended", "tpattern"},
        {"letters in the T-pattern", data.Path(), {"--tpattern", "Letters"}, Message, "Invalid numeric input.",
         "failed", "tpattern"},
        {"B zero", data.Path(), {"--B", "0"}, Error, "Invalid floating point operation.", "failed", "w1_w2"},
        {"an element beyond the doubles", data.Path(), {"--P", "200", "--r", "2,5"}, Error,
         "Floating point overflow.", "failed", "w1_w2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The common options come first and the case's own after them. The overflow case relies on
        // this: it gives --P 200 after the common --P 1.
        const Ran ran =
            Run_runner(Concat({"--workdir", c.folder, "--seed", "1", "--no-pause", "--P", "1", "--json"}, c.args));
        EXPECT_EQ(ran.status, runner::Exit_incomplete);
        // The line expected at the very end of stderr. It starts as the box's own text and is
        // replaced below when the record says where the failure happened.
        std::string last = c.line;
        if (!c.outcome) {
            EXPECT_EQ(ran.out, "");
        } else {
            // With exceptions turned off, text that is not JSON gives a discarded value, which is
            // not an object. The ASSERT then prints the output and ends the test instead of
            // letting a parse error escape. As report is const, operator[] needs each key read
            // here to be present, even if its value is null.
            const nlohmann::json report = nlohmann::json::parse(ran.out, nullptr, false);
            ASSERT_TRUE(report.is_object()) << ran.out;
            EXPECT_EQ(report["outcome"], c.outcome);
            EXPECT_EQ(report["stage"], c.stage);
            if (c.kind == Error) {
                EXPECT_EQ(report["error"], c.line);
            }
            if (report["place_text"].is_string()) last = "quorbel-run: " + report["place_text"].get<std::string>();
        }
        // An error box is checked twice: the last line must be the place, or the box itself if no
        // place was given, and the box's text must also stand on a line of its own. A message box
        // may be followed by other lines, so only its presence is checked.
        if (c.kind == Error) {
            EXPECT_EQ(ran.Last_err_line(), last) << ran.err;
            EXPECT_TRUE(ran.Err_has_line(c.line)) << ran.err;
        } else {
            EXPECT_TRUE(ran.Err_has_line(c.line, c.kind == Message_prefix)) << ran.err;
        }
    }
}

// Start-up's message, then the folder, the files looked for and how to fill it.
TEST(RunnerRun, AStartUpFailureRunsNoStageAndSaysWhereItLooked) {
    const std::string all = "Mnist/train-images.idx3-ubyte, Mnist/train-labels.idx1-ubyte, "
                            "Mnist/t10k-images.idx3-ubyte, Mnist/t10k-labels.idx1-ubyte";
    struct Case {
        std::vector<const char*> present;
        std::string says;
    };
    const Case cases[] = {
        {{}, "has none of the four MNIST files it looks for, " + all},
        {{"train-images.idx3-ubyte", "t10k-images.idx3-ubyte", "t10k-labels.idx1-ubyte"},
         "lacks Mnist/train-labels.idx1-ubyte of the four MNIST files it looks for, " + all},
        {{"train-images.idx3-ubyte", "train-labels.idx1-ubyte"},
         "lacks Mnist/t10k-images.idx3-ubyte, Mnist/t10k-labels.idx1-ubyte of the four MNIST files it looks for, " +
             all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        test_support::Temp_dir folder;
        fs::create_directories(folder.Path() / "Mnist");
        // Creates an empty file and closes it at once. The expected texts count such a file as
        // present, so this start-up message depends on which files exist and not on what they
        // hold.
        for (const char* file : c.present) std::ofstream(folder.Path() / "Mnist" / file);
        // The message shows the folder's resolved path. If the temporary folder lies behind a
        // symbolic link, the path as given would differ from the one printed.
        const std::string path = fs::canonical(folder.Path()).string();
        const Ran ran = Run_runner({"--workdir", folder.Path().string()});
        EXPECT_EQ(ran.status, runner::Exit_incomplete);
        // Compares the whole of stderr, not one line of it. Any progress from a stage would make
        // the texts differ, and that is how the test shows that no stage ran.
        EXPECT_EQ(ran.err, "Please download Mnist-10 database, see \"Operations_manual.pdf\"\n"
                           "quorbel-run: the data folder " + path + " " + c.says +
                               "; prepare it with 'bash scripts/get-mnist.sh " + path +
                               "' in the project folder, or name another with --workdir\n");
    }
}

TEST(RunnerRun, TheRunnerLeavesTheWorkingDirectoryAsItWas) {
    const Data_folder data;
    const fs::path before = fs::current_path();
    // The T-pattern named here does not exist, so the run stops early, but after the data folder
    // has been entered. The working directory must be restored on this path too, not only after a
    // complete run.
    Run_runner({"--workdir", data.Path(), "--no-pause", "--tpattern", "T-pattern-9"});
    EXPECT_EQ(fs::current_path(), before);
}

TEST(RunnerRun, ThePausesAreKeptUnlessTurnedOff) {
    const Data_folder data;
    for (const bool pauses : {true, false}) {
        SCOPED_TRACE(pauses);
        std::vector<int> paused;
        Args args{"--workdir", data.Path(), "--tpattern", "T-pattern-9"};
        if (!pauses) args.push_back("--no-pause");
        // Replaces the window's Pause with one that only notes the length asked for, so the test
        // does not wait. With --no-pause the list must stay empty: a call with 0 ms would also
        // fail.
        const Ran ran = Run_runner(args, [&](Headless_window& w) { w.Pause = [&](int ms) { paused.push_back(ms); }; });
        // Shows that the run got as far as the T-pattern reader. Without this check, a run that
        // failed earlier would also give the empty list expected with --no-pause.
        EXPECT_TRUE(ran.Err_has_line("No File"));
        // Of the stages before "No File", only the T-pattern reader pauses.
        EXPECT_EQ(paused, pauses ? std::vector<int>{1000} : std::vector<int>{});
    }
}

TEST(RunnerRun, TheSeedUsedIsReported) {
    const Data_folder data;
    struct Case {
        Args seed;
        std::string line;
    };
    // The clock stands at 123456 ms after midnight: the window seeds with that.
    const Case cases[] = {{{}, "seed 123456 (from the clock)"}, {{"--seed", "7"}, "seed 7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A = 0 ends the run in the fh stage, after the seed has been drawn.
        const Ran ran = Run_runner(Concat({"--workdir", data.Path(), "--no-pause", "--P", "1", "--A", "0"}, c.seed),
                            [](Headless_window& w) { w.Clock = [] { return 123456 / 86400000.0; }; });
        EXPECT_EQ(ran.status, runner::Exit_incomplete);
        EXPECT_TRUE(ran.Err_has_line(c.line)) << ran.err;
    }
}

TEST(RunnerRun, APOutsideTheRangeIsNotedAndTheRunGoesOnWithTwentyFive) {
    const Data_folder data;
    // A = 0 ends the run in the fh stage, before training.
    const Ran ran = Run_runner({"--workdir", data.Path(), "--no-pause", "--P", "201", "--A", "0"});
    EXPECT_TRUE(ran.Err_has_line(
        "quorbel-run: P_number '201' is not a whole number from 1 to 200; the run uses P = 25 as the window does"))
        << ran.err;
    EXPECT_TRUE(ran.Err_has_line("Invalid floating point operation.")) << ran.err;
    // The place comes after the error box's text, as the last line. With A = 0 both limits of
    // neuron 1 are 0, which leaves a range of width 0.
    EXPECT_EQ(ran.Last_err_line(), "quorbel-run: in fh, neuron 1: Hidden_min = 0, Hidden_max = 0, a range of width 0");
}

TEST(RunnerRun, APThatIsNotANumberGivesTheWindowsMessageAndStatusThree) {
    const Data_folder data;
    const Ran ran =
        Run_runner({"--workdir", data.Path(), "--seed", "1", "--no-pause", "--P", "abc", "--epochs", "1", "--algorithms", "3",
             "--json"});
    // The run goes on to its end with P = 25, yet its status is Exit_corrected and not
    // Exit_complete, so a script can tell that the P it gave was not the one used.
    EXPECT_EQ(ran.status, runner::Exit_corrected);
    EXPECT_TRUE(ran.Err_has_line("'abc' is not a valid integer value")) << ran.err;  // a message box: no "."
    const json report = json::parse(ran.out);
    EXPECT_EQ(report["P"], 25);
    EXPECT_EQ(report["p_replaced"], true);
    // The middle number is the P in use, so the name must follow the replaced value and not the
    // text given.
    EXPECT_EQ(report["network"], "Quorbel-784:25:10");
}

// The progress of a whole run, with a clock that moves 0.6 s at every reading, so
// that each count is due: the tests' repeats named, the fh stage's and training's
// passes over the training images counted, and on a terminal the epochs asked for
// and the time left.
TEST(RunnerRun, TheProgressNamesTheRepeatsAndCountsTheLongPasses) {
    const Data_folder data;
    const Args args{"--workdir", data.Path(), "--seed", "1", "--no-pause", "--P", "1", "--epochs", "2",
                    "--algorithms", "3", "--repeats", "2"};
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        // Declared inside the loop, so both modes start from the same time and see the same
        // readings.
        long long ms = 0;
        std::ostringstream out, err;
        const int status = runner::Runner_main(args, out, err, terminal, [&](Headless_window& w) {
            // Adds 600 ms at each reading and returns the sum as a fraction of a day. The time
            // seen by the run depends only on how often it asks, not on the speed of the machine.
            w.Clock = [&] { return (ms += 600) / 86400000.0; };
        });
        ASSERT_EQ(status, runner::Exit_complete) << err.str();
        std::string progress = err.str();
        // On a terminal a count is redrawn in place after '\r'. Turning each '\r' into '\n' makes
        // every redraw a line of its own, which the patterns below can match whole.
        for (char& c : progress)
            if (c == '\r') c = '\n';
        // regex_match must cover the entire line, so text that may follow has to be allowed for: "
        // *" accepts spaces at the end of the time left, and ".*" accepts whatever comes after the
        // count of hidden values.
        const std::pair<const char*, std::regex> kinds[] = {
            {"fh count", std::regex("Calculating Parameters of Function fh: image [0-9]+ of 60000")},
            {"hidden values count", std::regex("Network Training: epoch 1, hidden values: image [0-9]+ of 60000.*")},
            {"epochs with time left",
             std::regex("Network Training: epoch 2 of 2, (about [0-9]+ s|less than a second) left *")},
            {"repeat 1", std::regex("Test \\(Algorithm-3\\), repeat 1 of 2: started")},
            {"repeat 2", std::regex("Test \\(Algorithm-3\\), repeat 2 of 2: started")},
        };
        // A kind is added only if it differs from the last one added, so a hundred fh counts in a
        // row give one entry. A kind that came back after another would be added again and break
        // the comparison, so the order of the stages is checked as well.
        std::vector<std::string> seen;  // the kinds of line of interest, in order, once each
        std::istringstream in(progress);
        for (std::string line; std::getline(in, line);)
            for (const auto& [kind, pattern] : kinds)
                if (std::regex_match(line, pattern) && (seen.empty() || seen.back() != kind)) seen.push_back(kind);
        std::vector<std::string> expected{"fh count", "hidden values count"};
        if (terminal) expected.push_back("epochs with time left");  // a log has the window's epoch lines
        expected.push_back("repeat 1");
        expected.push_back("repeat 2");
        EXPECT_EQ(seen, expected) << err.str();
    }
}

// The quick experiment of the end-to-end checks: P = 5, one epoch, no pauses.
Args Quick(const std::string& folder) {
    return {"--workdir", folder, "--seed", "1", "--epochs", "1", "--no-pause", "--P", "5", "--algorithms", "3,2",
            "--json"};
}

TEST(RunnerRun, AnInterruptStopsTrainingAfterTheEpochInProgress) {
    // 0 epochs trains until Stop; the first Ctrl-C is the runner's Stop.
    const Data_folder data;
    // The handler must be in place before the signal is raised, as SIGINT's default action would
    // end the whole test program. The request is then already waiting when the run starts, and the
    // run must still finish one epoch before it obeys.
    runner::Install_stop_on_interrupt();
    std::raise(SIGINT);
    const Ran ran = Run_runner({"--workdir", data.Path(), "--seed", "1", "--no-pause", "--json", "--P", "1",
                                "--epochs", "0", "--algorithms", "3"});
    // A training stopped in this way counts as a success: the tests still follow and the status is
    // 0.
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(json::parse(ran.out)["epochs_run"], 1);
    EXPECT_TRUE(ran.Err_has_line("stop requested", true) || ran.err.find("stop requested") != std::string::npos);
    // Puts the default action back, so that Ctrl-C ends the test program again during the tests
    // that follow.
    std::signal(SIGINT, SIG_DFL);
}

TEST(RunnerRun, ACompleteRunIsReproducibleAndIsTheWindowsRun) {
    const std::string folder = test_support::Real_mnist_folder();
    const Ran first = Run_runner(Quick(folder));
    const Ran second = Run_runner(Quick(folder));
    ASSERT_EQ(first.status, runner::Exit_complete) << first.err;
    ASSERT_EQ(second.status, runner::Exit_complete) << second.err;
    const json a = json::parse(first.out);
    const json b = json::parse(second.out);

    EXPECT_EQ(a["network"], "Quorbel-784:5:10");
    EXPECT_EQ(a["P"], 5);
    EXPECT_EQ(a["epochs_run"], 1);
    EXPECT_EQ(a["seed"], 1);
    EXPECT_EQ(a["tpattern"], "T-pattern-3");
    ASSERT_EQ(a["algorithms"].size(), 2u);
    EXPECT_EQ(a["algorithms"][0]["name"], "Algorithm-3");
    EXPECT_EQ(a["algorithms"][1]["name"], "Algorithm-2");
    for (const json& algorithm : a["algorithms"]) {
        EXPECT_TRUE(algorithm["correct"].is_number_integer());
        EXPECT_TRUE(algorithm["all_t_ms"].is_number());
        // The accuracy is a percentage of the 10000 test images, so correct / 100: 9000 correct
        // gives 90.0. Both sides do the same division, so they can be compared exactly.
        EXPECT_EQ(algorithm["accuracy"].get<double>(), algorithm["correct"].get<int>() / 100.0);
        EXPECT_DOUBLE_EQ(algorithm["t_per_image_ms"].get<double>(), algorithm["all_t_ms"].get<double>() / 10000);
        // The true length, against the window's whole milliseconds.
        const std::string& name = algorithm["name"].get<std::string>();
        // Drops the ten characters of "All_t[ms]=" and leaves the number. Whole milliseconds can
        // be off from the true length by up to about 1, hence the tolerance of 1.5.
        const std::string window_ms = a["labels"][name]["all_t"].get<std::string>().substr(10);
        EXPECT_NEAR(algorithm["all_t_ms"].get<double>(), std::stod(window_ms), 1.5) << window_ms;
        EXPECT_EQ(algorithm["timed_ms"].size(), 1u);
    }
    // Both algorithms test the same trained network, so they must get the same number of images
    // right; only their times may differ.
    EXPECT_EQ(a["algorithms"][0]["correct"], a["algorithms"][1]["correct"]);
    EXPECT_EQ(a["algorithms"][0]["accuracy"], a["algorithms"][1]["accuracy"]);
    EXPECT_TRUE(a["total"]["min"].is_number_integer());
    EXPECT_TRUE(a["total"]["s"].is_number_integer());
    for (const char* key : {"w1", "fh", "w2_start", "w2", "outputs"}) {
        ASSERT_TRUE(a["fingerprints"][key].is_string()) << key;
        EXPECT_EQ(a["fingerprints"][key].get<std::string>().size(), 16u) << key;
    }
    // Trained W2 differs from its start.
    EXPECT_NE(a["fingerprints"]["w2"], a["fingerprints"]["w2_start"]);

    // Twice the same command: the same network, the same results.
    EXPECT_EQ(a["fingerprints"], b["fingerprints"]);
    EXPECT_EQ(a["algorithms"][0]["correct"], b["algorithms"][0]["correct"]);
    EXPECT_EQ(a["r"], b["r"]);

    // The same run on the headless window, driven as the window is: start-up,
    // the texts typed, Start.
    auto state = Make_network_state();
    auto cache = std::make_unique<Hidden_cache>();
    Headless_window window;
    window.Record_calls = false;
    Program program(*state, window, *cache);
    // The labels are compared below as text, so both runs must write their numbers with the same
    // decimal separator.
    program.Decimal_separator = Locale_decimal_separator();
    // These three options stand for Quick's --seed 1, --no-pause and --algorithms 3,2. A change to
    // Quick must be repeated here and in the texts typed below, or the two runs will no longer be
    // the same.
    program.options.Fixed_seed = 1;
    program.options.Pauses = false;
    program.options.Run_algorithm_1 = false;
    {
        // The data files are found from the working directory, so start-up and Start both run
        // inside the data folder; the block keeps the change to these calls.
        const test_support::Working_directory here(folder);
        FormCreate(program);
        window.Set_text(Control::P_number, "5");
        window.Set_text(Control::Epoch_number, "1");
        Start_buttonClick(program);
    }
    const Network_state& s = *state;
    EXPECT_TRUE(window.Messages().empty());
    EXPECT_EQ(a["labels"]["Algorithm-3"]["accuracy"], window.Text(Control::Label7));
    EXPECT_EQ(a["labels"]["Algorithm-2"]["accuracy"], window.Text(Control::Label13));
    EXPECT_EQ(a["labels"]["Algorithm-2"]["all_t"].get<std::string>().substr(0, 10), "All_t[ms]=");
    EXPECT_EQ(a["labels"]["Algorithm-2"]["per_image"].get<std::string>().substr(0, 10), "talg2[ms]=");
    // The state holds a single count, compared here with Algorithm-2's. The check above has
    // already found it equal to Algorithm-3's.
    EXPECT_EQ(a["algorithms"][1]["correct"], s.Correct_count);
    EXPECT_EQ(a["network"], window.Text(Control::Label_name));
    // Compared for exact equality, so the record must write these doubles with enough digits to
    // read back as the same values.
    EXPECT_EQ(a["r"].get<double>(), s.r);
    EXPECT_EQ(a["A"].get<double>(), s.A);
    EXPECT_EQ(a["B"].get<double>(), s.B);
    EXPECT_EQ(a["fingerprints"]["w1"], Hex_16(W1_fingerprint(s)));
    EXPECT_EQ(a["fingerprints"]["fh"], Hex_16(Fh_fingerprint(s)));
    EXPECT_EQ(a["fingerprints"]["w2"], Hex_16(W2_fingerprint(s)));
}

// Repeats and the learning curve add to a run and change none of its results:
// the same network, the same outputs every time.
TEST(RunnerRun, RepeatsAndTheCurveChangeNoResult) {
    const std::string folder = test_support::Real_mnist_folder();
    const Args plain_args{"--workdir", folder, "--seed", "1", "--epochs", "2", "--no-pause", "--P", "5",
                          "--algorithms", "3", "--json"};
    const Ran plain = Run_runner(plain_args);
    // Must live until the predictions have been read back further down, since its folder holds the
    // CSV file.
    const test_support::Temp_dir predictions;
    const std::string predictions_csv = (predictions.Path() / "p.csv").string();
    const Ran more = Run_runner(Concat(plain_args, {"--repeats", "3", "--curve", "--predictions", predictions_csv}));
    ASSERT_EQ(plain.status, runner::Exit_complete) << plain.err;
    ASSERT_EQ(more.status, runner::Exit_complete) << more.err;
    const json a = json::parse(plain.out);
    const json b = json::parse(more.out);
    EXPECT_EQ(a["fingerprints"], b["fingerprints"]);
    EXPECT_EQ(a["algorithms"][0]["correct"], b["algorithms"][0]["correct"]);
    EXPECT_TRUE(a["curve"].is_null());
    EXPECT_EQ(a["repeats"], 1);

    const json& test = b["algorithms"][0];
    EXPECT_EQ(b["repeats"], 3);
    ASSERT_EQ(test["timed_ms"].size(), 3u);
    EXPECT_EQ(test["repeats_agree"], true);
    EXPECT_EQ(b["outputs_agree"], true);
    const double least = std::min({test["timed_ms"][0].get<double>(), test["timed_ms"][1].get<double>(),
                                   test["timed_ms"][2].get<double>()});
    // Milliseconds for the whole test become microseconds per image: 250 ms * 1000 / 10000 images
    // = 25.
    EXPECT_DOUBLE_EQ(test["t_per_image_us"]["min"].get<double>(), least * 1000 / 10000);
    EXPECT_LE(test["t_per_image_us"]["min"].get<double>(), test["t_per_image_us"]["median"].get<double>());
    EXPECT_LE(test["t_per_image_us"]["median"].get<double>(), test["t_per_image_us"]["max"].get<double>());

    // One point per epoch; after the last, Algorithm-3 finds what the test finds.
    const json& curve = b["curve"];
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_EQ(curve[0]["epoch"], 1);
    EXPECT_EQ(curve[1]["epoch"], 2);
    EXPECT_EQ(curve[1]["test_correct"], test["correct"]);
    EXPECT_GT(curve[0]["training_mse"].get<double>(), 0.0);
    EXPECT_LT(curve[0]["training_mse"].get<double>(), 1.0);
    EXPECT_LT(curve[1]["training_mse"].get<double>(), curve[0]["training_mse"].get<double>());
    EXPECT_TRUE(b["stage_ms"].contains("training"));

    // The confusion matrix and the accuracy of each digit, counted again from the
    // predictions: row the true digit, column the one predicted.
    std::array<std::array<int, 10>, 10> counted{};
    std::ifstream rows(predictions_csv);
    std::string line;
    // Reads the header first, so the loop below meets only rows of three numbers.
    std::getline(rows, line);
    EXPECT_EQ(line, "image,label,Algorithm-3");
    for (int image, label, predicted; std::getline(rows, line);) {
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%d", &image, &label, &predicted), 3) << line;
        ++counted[static_cast<std::size_t>(label)][static_cast<std::size_t>(predicted)];
    }
    int off_diagonal_asymmetric = 0;
    for (int row = 0; row < 10; ++row) {
        int total = 0;
        for (int column = 0; column < 10; ++column) {
            EXPECT_EQ(test["confusion"][row][column], counted[row][column]) << row << ", " << column;
            // Adds 1 for each cell that differs from its mirror image across the diagonal, so an
            // unequal pair such as 3 and 5 adds 2. If the sum were 0, a matrix with rows and
            // columns swapped would pass the checks above.
            off_diagonal_asymmetric += row != column && counted[row][column] != counted[column][row];
            total += counted[row][column];
        }
        // The row's total is the number of images that truly show this digit: 900 on the diagonal
        // out of 1000 gives 90.0.
        EXPECT_DOUBLE_EQ(test["class_accuracy"][row].get<double>(), counted[row][row] * 100.0 / total) << row;
    }
    EXPECT_GT(off_diagonal_asymmetric, 0) << "a matrix that reads the same both ways cannot show its orientation";
}

TEST(RunnerRun, TheProvenanceNamesTheBuildTheDataAndTheCommand) {
    const std::string folder = test_support::Real_mnist_folder();
    const Args args{"--workdir", folder, "--seed", "1", "--epochs", "1", "--no-pause", "--P", "1",
                    "--algorithms", "3", "--json"};
    const Ran ran = Run_runner(args);
    ASSERT_EQ(ran.status, runner::Exit_complete) << ran.err;
    const json origin = json::parse(ran.out)["provenance"];
    EXPECT_EQ(origin["version"], Build_info().Version);
    EXPECT_EQ(origin["compiler"], Build_info().Compiler);
    EXPECT_FALSE(origin["host"].get<std::string>().empty());
    EXPECT_FALSE(origin["cpu_model"].get<std::string>().empty());
    EXPECT_GT(origin["cpu_mhz"].get<double>(), 0.0);
    ASSERT_EQ(origin["load_average"].size(), 3u);
    EXPECT_TRUE(std::regex_match(origin["start_time"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << origin["start_time"];
    // The recorded command begins with the program's name, although the arguments passed to the
    // runner do not include it.
    EXPECT_EQ(origin["command_line"], Concat({"quorbel-run"}, args));
    // x87 results depend on the C library's sinl and expl: this build's is glibc.
    EXPECT_TRUE(std::regex_match(origin["x87_math_library"].get<std::string>(), std::regex(R"(glibc \d+\.\d+)")))
        << origin["x87_math_library"];

    // The MNIST files' hashes are those published with the data set (its
    // SHA256SUMS, of the decompressed files).
    const std::pair<const char*, const char*> files[] = {
        {"Mnist/train-images.idx3-ubyte", "ba891046e6505d7aadcbbe25680a0738ad16aec93bde7f9b65e87a2fc25776db"},
        {"Mnist/train-labels.idx1-ubyte", "65a50cbbf4e906d70832878ad85ccda5333a97f0f4c3dd2ef09a8a9eef7101c5"},
        {"Mnist/t10k-images.idx3-ubyte", "0fa7898d509279e482958e8ce81c8e77db3f2f8254e26661ceb7762c4d494ce7"},
        {"Mnist/t10k-labels.idx1-ubyte", "ff7bcfd416de33731a308c3f266cc351222c34898ecbeaf847f06e48f7ec33f2"},
    };
    for (const auto& [path, hash] : files) EXPECT_EQ(origin["sha256"][path], hash) << path;
    // The default T-pattern is hashed too, though the command does not name it. Only the length is
    // checked: 64 hexadecimal digits, the size of a SHA-256.
    EXPECT_EQ(origin["sha256"]["VMproect/T-pattern-3.VM"].get<std::string>().size(), 64u);
}

TEST(RunnerProvenance, AnUnreadableFileHasNoHashAndTheTimeHasItsZone) {
    const test_support::Temp_dir dir;
    EXPECT_FALSE(record::Sha256_of_file((dir.Path() / "absent").string()));
    // A separate case from the missing file: on Linux a folder can be opened for reading, and the
    // failure comes only with the read.
    EXPECT_FALSE(record::Sha256_of_file(dir.Path().string()));  // a folder

    const char* before = std::getenv("TZ");
    // Copies the text, because the pointer from getenv may no longer be valid after setenv. An
    // empty optional records that TZ was not set at all, which is not the same as being set to an
    // empty string.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    struct Case {
        const char* zone;
        std::string time;
    };
    // POSIX zones count west of Greenwich as positive.
    const Case cases[] = {{"UTC0", "1970-01-02T00:00:00+00:00"},
                          {"IST-05:30", "1970-01-02T05:30:00+05:30"},
                          {"BRT+03", "1970-01-01T21:00:00-03:00"}};
    for (const Case& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        // 86400 s is exactly one day after the epoch, so UTC shows midnight on 2 January. Five and
        // a half hours east is 05:30 the same day, and three hours west is 21:00 the day before.
        EXPECT_EQ(record::Iso_8601_local(86400), c.time) << c.zone;
    }
    if (saved) ::setenv("TZ", saved->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

// The built program: its exit status, its stdout and its stderr.
Ran Spawn(const Args& args) {
    const test_support::Temp_dir files;
    std::string command = "'" QUORBEL_RUN_BINARY "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    const fs::path out = files.Path() / "out", err = files.Path() / "err";
    command += " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    // system returns a wait status and not the exit status, so it has to be decoded below; -1
    // stands for a shell that did not end normally.
    const int raw = std::system(command.c_str());
    auto slurp = [](const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Both files are read before the temporary folder is destroyed at the end of the function.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

TEST(RunnerProgram, ExitStatusesAndTheSameResultsAsInProcess) {
    test_support::Temp_dir empty;
    EXPECT_EQ(Spawn({"--frobnicate"}).status, runner::Exit_usage);
    const Ran missing = Spawn({"--workdir", empty.Path().string()});
    EXPECT_EQ(missing.status, runner::Exit_incomplete);
    // Checks only the start of stderr, as the folder's path follows and changes from run to run.
    EXPECT_EQ(missing.err.rfind("Please download Mnist-10 database, see \"Operations_manual.pdf\"\n"
                                "quorbel-run: the data folder ",
                                0),
              0u)
        << missing.err;

    // All three tests, at the quick settings: their counts agree, and the
    // fingerprints are those of the run in this process.
    const std::string folder = test_support::Real_mnist_folder();
    Args all = Quick(folder);
    // The last element but one of Quick's list is the value of --algorithms.
    all[all.size() - 2] = "3,2,1";
    const Ran spawned = Spawn(all);
    ASSERT_EQ(spawned.status, runner::Exit_complete) << spawned.err;
    const json report = json::parse(spawned.out);
    ASSERT_EQ(report["algorithms"].size(), 3u);
    EXPECT_EQ(report["algorithms"][2]["name"], "Algorithm-1");
    EXPECT_EQ(report["algorithms"][0]["correct"], report["algorithms"][1]["correct"]);
    EXPECT_EQ(report["algorithms"][0]["correct"], report["algorithms"][2]["correct"]);
    // Stderr is not a terminal here: plain lines, no carriage returns.
    EXPECT_EQ(spawned.err.find('\r'), std::string::npos);
    EXPECT_NE(spawned.err.find("Test (Algorithm-1): done in "), std::string::npos);

    const Ran in_process = Run_runner(Quick(folder));
    ASSERT_EQ(in_process.status, runner::Exit_complete);
    // The run in this process leaves out Algorithm-1, yet the fingerprints must match: an added
    // test must change neither the network nor its outputs.
    EXPECT_EQ(report["fingerprints"], json::parse(in_process.out)["fingerprints"]);
}

}  // namespace
