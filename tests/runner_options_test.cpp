// The runner's command line: what each option sets, the texts of the ones it
// refuses, and the exit status and stderr of a refused command line.
#include <gtest/gtest.h>

#include <sstream>

#include "app/build_info.h"
#include "app/runner/options.h"
#include "app/runner/runner_main.h"

namespace {

using runner::Options;
using runner::Parse_options;
using Args = std::vector<std::string>;

// Checks how Parse_options turns a command line into Options or into a Usage_error, whose text is
// compared in full. Tables of cases carry most of the tests: each case is parsed on its own, and
// SCOPED_TRACE names it when it fails. The RunnerMain tests then go through runner::Runner_main
// and look at the exit status, both output streams and whether a window was made. Nothing in these
// tests trains a network.
TEST(RunnerOptions, DefaultsAreTheWindowsRun) {
    const Options o = Parse_options({});
    EXPECT_FALSE(o.Workdir);
    // The list holds only texts given on the command line, so an option left out leaves its edit
    // alone.
    EXPECT_TRUE(o.Edits.empty());
    EXPECT_FALSE(o.Seed);
    EXPECT_TRUE(o.Pauses);
    EXPECT_TRUE(o.Algorithm_3 && o.Algorithm_2 && o.Algorithm_1);
    EXPECT_FALSE(o.Json);
    EXPECT_FALSE(o.Help);
    EXPECT_EQ(o.Repeats, 1);
    EXPECT_FALSE(o.Curve);
}

// The text reaches the edit as typed, neither trimmed nor converted: " 5,9 " keeps its spaces and
// "0x1F" stays four characters. Options that are checked at parsing still store the original text.
TEST(RunnerOptions, EachEditOptionTypesItsTextIntoItsEdit) {
    struct Case {
        Args args;
        Control edit;
        std::string text;
    };
    // Both spellings, "--P 40" and "--P=0x1F", are covered. --P takes even an empty text, whereas
    // an empty --B is among the refused command lines below.
    const Case cases[] = {
        {{"--P", "40"}, Control::P_number, "40"},
        {{"--P=0x1F"}, Control::P_number, "0x1F"},
        {{"--P", "-3"}, Control::P_number, "-3"},  // a value may start with "-"
        {{"--P", ""}, Control::P_number, ""},
        {{"--epochs", "3"}, Control::Epoch_number, "3"},
        {{"--r", "1.885"}, Control::Edit26, "1.885"},
        {{"--A=0,25"}, Control::Edit5, "0,25"},
        {{"--B", " 5,9 "}, Control::Edit28, " 5,9 "},
        {{"--tpattern", "T-pattern-1"}, Control::Edit3, "T-pattern-1"},
        {{"--tpattern=a=b"}, Control::Edit3, "a=b"},  // only the first "=" separates
        {{"--epochs", "-5"}, Control::Epoch_number, "-5"},   // until stopped
        {{"--epochs", " $1F"}, Control::Epoch_number, " $1F"},
        {{"--B", "-2e-3"}, Control::Edit28, "-2e-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Options o = Parse_options(c.args);
        // Exactly one edit for one option; the ASSERT also guards the index 0 that follows.
        ASSERT_EQ(o.Edits.size(), 1u);
        EXPECT_EQ(o.Edits[0].edit, c.edit);
        EXPECT_EQ(o.Edits[0].text, c.text);
    }
}

TEST(RunnerOptions, RunSettings) {
    const Options o = Parse_options(
        {"--workdir", "/data/q", "--seed", "4294967295", "--no-pause", "--json", "--algorithms", "2,3"});
    EXPECT_EQ(o.Workdir, "/data/q");
    // The greatest value of 32 unsigned bits; the next number, 4294967296, is refused below.
    EXPECT_EQ(o.Seed, 4294967295u);
    EXPECT_FALSE(o.Pauses);
    EXPECT_TRUE(o.Json);
    EXPECT_TRUE(o.Algorithm_3);
    EXPECT_TRUE(o.Algorithm_2);
    // A given list replaces the default of all the algorithms instead of adding to it, and "2,3"
    // sets the same flags as "3,2" would.
    EXPECT_FALSE(o.Algorithm_1);
    EXPECT_EQ(Parse_options({"--seed=0"}).Seed, 0u);
    EXPECT_TRUE(Parse_options({"--help"}).Help);
    EXPECT_TRUE(Parse_options({"-h"}).Help);
    EXPECT_TRUE(Parse_options({"--version"}).Version);
    EXPECT_FALSE(Parse_options({"--help"}).Version);
    EXPECT_TRUE(Parse_options({"--curve"}).Curve);
    EXPECT_EQ(Parse_options({"--repeats", "7"}).Repeats, 7);
    EXPECT_EQ(Parse_options({"--repeats=1000"}).Repeats, 1000);
    // Leading zeros do not make the number octal: "0012" is 12, not 10.
    EXPECT_EQ(Parse_options({"--repeats", "0012"}).Repeats, 12);
    // An arithmetic left out stays distinct from an x87 asked for: a build without x87 words its
    // refusal differently for the two.
    EXPECT_EQ(Parse_options({}).Arithmetic, std::nullopt);
    EXPECT_EQ(Parse_options({"--arithmetic", "x87"}).Arithmetic, Arithmetic::X87);
    EXPECT_EQ(Parse_options({"--arithmetic", "double"}).Arithmetic, Arithmetic::Double);
    EXPECT_EQ(Parse_options({"--arithmetic=float"}).Arithmetic, Arithmetic::Float);
}

TEST(RunnerOptions, AlgorithmLists) {
    struct Case {
        std::string list;
        // The order is 3, 2, 1, 4, not ascending, and each row below follows it: "4,2" reads
        // false, true, false, true.
        bool a3, a2, a1, a4;
    };
    const Case cases[] = {
        {"3", true, false, false, false},   {"1", false, false, true, false},    {"3,2", true, true, false, false},
        {"1,3", true, false, true, false},  {"1,2,3", true, true, true, false},  {"4", false, false, false, true},
        {"4,2", false, true, false, true},  {"3,2,1,4", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const Options o = Parse_options({"--algorithms", c.list});
        EXPECT_EQ(o.Algorithm_3, c.a3);
        EXPECT_EQ(o.Algorithm_2, c.a2);
        EXPECT_EQ(o.Algorithm_1, c.a1);
        EXPECT_EQ(o.Algorithm_4, c.a4);
    }
    const Options all = Parse_options({});
    EXPECT_TRUE(all.Algorithm_3 && all.Algorithm_2 && all.Algorithm_1 && all.Algorithm_4) << "the default: all four";
}

TEST(RunnerOptions, RefusedCommandLinesSayWhy) {
    // Each rule ends with an opening quote, and a case adds the refused text and the closing one:
    // seed_rule + "-1'" ends in "not '-1'".
    const std::string seed_rule = "--seed takes a whole number from 0 to 4294967295 in decimal digits, not '";
    const std::string repeats_rule = "--repeats takes a whole number from 1 to 1000 in decimal digits, not '";
    const std::string list_rule =
        "--algorithms takes a comma-separated list of 3, 2, 1 and 4, each at most once (for example 3,2), not '";
    const std::string epochs_rule = "--epochs takes a whole number of 32 bits (0 or less: until stopped), not '";
    // --r, --A and --B share this rule, so it has no option name in it; the cases put "--r takes "
    // or the like before it.
    const std::string number_rule =
        "a number within the range of a double, with \".\" or \",\" as the decimal separator, not '";
    struct Case {
        Args args;
        std::string message;
    };
    // The cases sit close to the limits. 4294967296 is one above the greatest seed,
    // 99999999999999999999 does not fit even 64 bits and must not wrap round to a valid one, and
    // 2147483648 is one above the greatest signed 32-bit number. An --epochs text may start with a
    // space, as " $1F" does above, but "2 " with one at its end is refused. A comma is a decimal
    // separator in "0,25", so "1,000.5" has two separators and is no number.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--frobnicate=1"}, "unknown option '--frobnicate'"},
        {{"-P", "5"}, "unknown option '-P'"},
        {{"--p", "5"}, "unknown option '--p'"},  // the names are the edits' letters, case and all
        {{"results.json"}, "unexpected argument 'results.json'"},
        {{"--P"}, "--P needs a value"},
        {{"--epochs", "2", "--seed"}, "--seed needs a value"},
        {{"--json=yes"}, "--json takes no value"},
        {{"--no-pause=1"}, "--no-pause takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--seed", "-1"}, seed_rule + "-1'"},
        {{"--seed", "4294967296"}, seed_rule + "4294967296'"},
        {{"--seed", "99999999999999999999"}, seed_rule + "99999999999999999999'"},
        {{"--seed", "0x10"}, seed_rule + "0x10'"},
        {{"--seed", "+5"}, seed_rule + "+5'"},
        {{"--seed", " 5"}, seed_rule + " 5'"},
        {{"--seed", "1.0"}, seed_rule + "1.0'"},
        {{"--seed="}, seed_rule + "'"},
        {{"--algorithms", "5"}, list_rule + "5'"},
        {{"--algorithms", "0"}, list_rule + "0'"},
        {{"--algorithms", "4,4"}, list_rule + "4,4'"},
        {{"--algorithms", "3,3"}, list_rule + "3,3'"},
        {{"--algorithms", "3,,2"}, list_rule + "3,,2'"},
        {{"--algorithms", "3,2,"}, list_rule + "3,2,'"},
        {{"--algorithms", "32"}, list_rule + "32'"},
        {{"--algorithms", ""}, list_rule + "'"},
        {{"--repeats", "0"}, repeats_rule + "0'"},
        {{"--repeats", "1001"}, repeats_rule + "1001'"},
        {{"--repeats", "-2"}, repeats_rule + "-2'"},
        {{"--repeats", "2.5"}, repeats_rule + "2.5'"},
        {{"--repeats", "99999999999"}, repeats_rule + "99999999999'"},
        {{"--repeats"}, "--repeats needs a value"},
        {{"--curve=1"}, "--curve takes no value"},
        // The texts the epochs and W1 stages would refuse, refused before anything runs.
        {{"--epochs", "abc"}, epochs_rule + "abc'"},
        {{"--epochs", "2 "}, epochs_rule + "2 '"},
        {{"--epochs=7.0"}, epochs_rule + "7.0'"},
        {{"--epochs", "2147483648"}, epochs_rule + "2147483648'"},
        {{"--r", "1,000.5"}, "--r takes " + number_rule + "1,000.5'"},
        {{"--A", "x"}, "--A takes " + number_rule + "x'"},
        {{"--B", ""}, "--B takes " + number_rule + "'"},
        {{"--r", "1e400"}, "--r takes " + number_rule + "1e400'"},
        {{"--r", "1.885", "--r", "1..8"}, "--r takes " + number_rule + "1..8'"},  // each text given is read
        {{"--arithmetic", "single"}, "--arithmetic takes x87, double or float, not 'single'"},
        {{"--arithmetic", "Double"}, "--arithmetic takes x87, double or float, not 'Double'"},
        {{"--arithmetic="}, "--arithmetic takes x87, double or float, not ''"},
        {{"--arithmetic"}, "--arithmetic needs a value"},
    };
    for (const Case& c : cases) {
        // The trace shows the option with its first value, as many cases differ in that value
        // only.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        try {
            Parse_options(c.args);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const runner::Usage_error& error) {
            // The expected side is a std::string, so the characters are compared and not the
            // pointers.
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// A build whose long double is not x87 (ARM64) has double and float only: x87,
// asked for or the default, is refused with what the build has; help, the
// version and a loaded network (its file is checked when loaded) still pass.
TEST(RunnerOptions, ABuildWithoutX87RefusesItAndNamesWhatItHas) {
    // Passed as the second argument of Parse_options, it replaces the answer of the real build, so
    // the refusal can be tested on a machine that does have x87.
    const bool without_x87 = false;
    // The part common to all the refusals. Without --arithmetic the remark that x87 is the default
    // goes between it and the hint; with x87 asked for, the hint follows directly.
    const std::string refused =
        "the x87 arithmetic is not in this build (its long double is not the x87 extended format); it computes in "
        "double or float";
    const std::string hint = ": give --arithmetic double or --arithmetic float";
    const std::pair<Args, std::string> cases[] = {
        {{"--P", "5"}, refused + ", and x87 is the default" + hint},
        {{"--arithmetic", "x87"}, refused + hint},
        {{"--arithmetic=x87", "--seed", "1"}, refused + hint},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args[0]);
        try {
            Parse_options(args, without_x87);
            ADD_FAILURE() << "accepted";
        } catch (const runner::Usage_error& error) {
            EXPECT_EQ(error.what(), message);
        }
        // The same arguments without the second parameter must pass, which shows that the missing
        // x87 alone caused the refusal.
        EXPECT_NO_THROW(Parse_options(args)) << "this build has x87";
    }
    for (const Args& accepted : {Args{"--arithmetic", "double"}, Args{"--arithmetic", "float"}, Args{"--help"},
                                 Args{"--version"}, Args{"--load-network", "net.json"}}) {
        SCOPED_TRACE(accepted[0]);
        EXPECT_NO_THROW(Parse_options(accepted, without_x87));
    }
    EXPECT_EQ(Arithmetic_names_in_build(without_x87), "double or float");
    EXPECT_EQ(Arithmetic_names_in_build(true), "x87, double or float");
    // This one asks about the real build, so the test holds only where long double is the x87
    // format.
    EXPECT_TRUE(Arithmetic_in_build(Arithmetic::X87)) << "x86-64 Linux: long double is x87";
}

TEST(RunnerMain, ARefusedCommandLineExitsWithTwoAndRunsNothing) {
    std::ostringstream out, err;
    // Runner_main hands its window to the callback, so a flag still false at the end shows that it
    // returned before the callback was ever called.
    bool window_made = false;
    const int status = runner::Runner_main({"--seed", "x1"}, out, err, false,
                                           [&](Headless_window&) { window_made = true; });
    EXPECT_EQ(status, runner::Exit_usage);
    EXPECT_EQ(out.str(), "");
    // The message of the Usage_error comes after the program's name, followed by a pointer to the
    // help. Standard output stays empty, so a reader of results finds nothing there.
    EXPECT_EQ(err.str(),
              "quorbel-run: --seed takes a whole number from 0 to 4294967295 in decimal digits, not 'x1'\n"
              "Try 'quorbel-run --help'.\n");
    EXPECT_FALSE(window_made);
}

TEST(RunnerMain, HelpListsEveryOptionAndRunsNothing) {
    std::ostringstream out, err;
    bool window_made = false;
    // --help stands after a valid --P and still wins: the run is not started and the status is
    // that of a complete one.
    EXPECT_EQ(runner::Runner_main({"--P", "7", "--help"}, out, err, false,
                                  [&](Headless_window&) { window_made = true; }),
              runner::Exit_complete);
    EXPECT_FALSE(window_made);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), runner::Help_text());
    // The options are searched for with the name of their value, as the help prints them; an
    // option new to the runner needs its entry added here.
    for (const char* option : {"--workdir DIR", "--P TEXT", "--epochs TEXT", "--r TEXT", "--A TEXT", "--B TEXT",
                               "--tpattern NAME", "--seed N", "--no-pause", "--algorithms LIST", "--repeats N",
                               "--curve", "--json", "--help", "--version"})
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    // It speaks of r, A, B, P, epochs and the T-pattern, not of the form's controls.
    for (const Control_info& control : All_controls())
        EXPECT_EQ(out.str().find(std::string(control.name)), std::string::npos) << control.name;
    // The defaults it names are the window's.
    for (const char* text : {"\"25\"", "\"20\"", "\"1,885\"", "\"0,3\"", "\"5,9\"", "\"T-pattern-3\""})
        EXPECT_NE(out.str().find(text), std::string::npos) << text;
}

TEST(RunnerMain, VersionNamesTheBuildAndRunsNothing) {
    std::ostringstream out, err;
    bool window_made = false;
    EXPECT_EQ(runner::Runner_main({"--version"}, out, err, false, [&](Headless_window&) { window_made = true; }),
              runner::Exit_complete);
    EXPECT_FALSE(window_made);
    EXPECT_EQ(err.str(), "");
    const Build_information& info = Build_info();
    EXPECT_FALSE(info.Version.empty());
    // rfind with position 0 can match only at the very start, so the result is 0 when the output
    // begins with this line and npos otherwise.
    EXPECT_EQ(out.str().rfind("quorbel-run " + info.Version + " (Quorbel " + info.Project_version + ")\n", 0), 0u)
        << out.str();
#if defined(__GNUC__) && !defined(__clang__)
    // The compiler named is the one that compiled this test.
    const std::string compiler = "Compiler: GNU " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) +
                                 "." + std::to_string(__GNUC_PATCHLEVEL__) + "\n";
    // The line break is part of the text, so patch level 1 does not match a 10. Clang defines
    // __GNUC__ too, with a number that is not its own version, and is therefore excluded above.
    EXPECT_NE(out.str().find(compiler), std::string::npos) << out.str();
#endif
    // The flags that fix the arithmetic are among those named.
    EXPECT_NE(out.str().find("C++ flags: "), std::string::npos) << out.str();
    // Contraction would let the compiler join a product and a sum into one operation with a single
    // rounding, which can change the last bits of a result and with them the fingerprints.
    EXPECT_NE(info.Cxx_flags.find("-ffp-contract=off"), std::string::npos) << info.Cxx_flags;
    // -ffast-math allows sums to be reordered, so equal inputs could give other bits in another
    // build.
    EXPECT_EQ(info.Cxx_flags.find("-ffast-math"), std::string::npos) << info.Cxx_flags;
}

}  // namespace
