/*
 * Turns the command line's words into an Options value, or throws Usage_error with the text to
 * show. Parse_options walks the words once from left to right, and each value is checked as it is
 * met; rules that join two options wait until the loop has ended, since options may come in any
 * order. The table Edit_options serves three uses: parsing the options that fill window fields,
 * naming them when a loaded network excludes them, and listing them in Help_text.
 */
#include "app/runner/options.h"

#include <array>
#include <utility>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "frame/quorbel_error.h"
#include "frame/text_number.h"
#include "net/vector_path.h"
#include "net/w1_filling.h"

namespace runner {

namespace {

// One option whose text goes into a window edit. The views refer to string literals, which live as
// long as the program; a view of a temporary string would dangle.
struct Edit_option {
    std::string_view name;
    Control edit;
    std::string_view meaning;
};

// The rows appear in the help in this order. The count must match them: a larger one would compile
// and leave a row with an empty name, which an empty argument on the command line would then
// match.
constexpr std::array<Edit_option, 6> Edit_options{{
    {"--P", Control::P_number, "P, the number of hidden neurons, 1 to 200"},
    {"--epochs", Control::Epoch_number, "the number of training epochs"},
    {"--r", Control::Edit26, "r, the parameter of the logistic recurrence of W1"},
    {"--A", Control::Edit5, "A, the amplitude of W1's sine seed column"},
    {"--B", Control::Edit28, "B, the divisor of the seed column's angle"},
    {"--tpattern", Control::Edit3, "the T-pattern's name: the table is VMproect/NAME.VM"},
}};

// The text of an edit option read as its stage will read it, so that a typing
// error is refused before anything is loaded rather than after the stages before
// it have run. P keeps the window's rule: any text, the run taking 25 for one that
// is not a whole number from 1 to 200; a T-pattern name is any name.
void Check_edit_text(const Edit_option& option, const std::string& text) {
    const std::string name(option.name);
    try {
        switch (option.edit) {
            // The number read is dropped: what matters here is whether reading throws.
            // Parse_options keeps the text itself, and the stage reads it again.
            case Control::Epoch_number: Text_to_int(text); break;
            case Control::Edit26:
            case Control::Edit5:
            case Control::Edit28: Read_parameter(text, '.'); break;  // "." and "," alike, as in the window
            default: return;
        }
    } catch (const Quorbel_error&) {
        // Only the epochs and the three parameters can get here, so two wordings are enough. The
        // reader's error is replaced by a Usage_error that names the option and quotes the text.
        const std::string rule = option.edit == Control::Epoch_number
                                     ? "a whole number of 32 bits (0 or less: until stopped)"
                                     : "a number within the range of a double, with \".\" or \",\" as the decimal "
                                       "separator";
        throw Usage_error(name + " takes " + rule + ", not '" + text + "'");
    }
}

// True for one or more ASCII digits and nothing else, so signs, spaces and an empty text are
// refused. Parse_seed relies on this when it subtracts '0', and Parse_repeats when it calls
// std::stoi. Leading zeros pass.
bool All_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whether two paths, read from the folder the command was given in, name one file:
// the same path written differently, or a link to the other.
bool Same_file(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    // This compares the files themselves and so sees through links, but it needs files that exist.
    // An output not yet written falls through to the comparison of names below.
    if (fs::equivalent(a, b, error) && !error) return true;
    std::error_code error_a, error_b;
    // The part of the path that exists is resolved and the rest is tidied as text. With "out" an
    // ordinary folder, "out/../net.json" and "net.json" become equal even before net.json is
    // written.
    const fs::path full_a = fs::weakly_canonical(fs::absolute(a, error_a), error_a);
    const fs::path full_b = fs::weakly_canonical(fs::absolute(b, error_b), error_b);
    // Paths count as one only when both were resolved; an error on either side gives false, and no
    // usage error follows from it.
    return !error_a && !error_b && full_a == full_b;
}

// One file named by two of the file options would be written over what the other
// reads or writes: a saved network lost to the predictions' CSV.
void Refuse_one_file_twice(const Options& options) {
    const std::array<std::pair<const char*, const std::optional<std::string>*>, 3> files{{
        {"--load-network", &options.Load_network},
        {"--save-network", &options.Save_network},
        {"--predictions", &options.Predictions},
    }};
    // Starting j after i takes each pair once and never compares a file with itself: load with
    // save, load with predictions, save with predictions.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            const std::optional<std::string>& first = *files[i].second;
            const std::optional<std::string>& second = *files[j].second;
            // An option that was not given has no path and so clashes with nothing.
            if (first && second && Same_file(*first, *second))
                throw Usage_error(std::string(files[i].first) + " \"" + *first + "\" and " + files[j].first + " \"" +
                                  *second + "\" name the same file; give each its own");
        }
}

}  // namespace

// Reads the seed in 64 bits, so that a value above the 32-bit limit is seen as too large rather
// than wrapped to another seed.
std::uint32_t Parse_seed(const std::string& text) {
    const std::string why = "--seed takes a whole number from 0 to 4294967295 in decimal digits, not '" + text + "'";
    if (!All_digits(text)) throw Usage_error(why);
    std::uint64_t value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after every digit, not once at the end: value is at most 4294967295 before each
        // step, so ten times it plus 9 fits in 64 bits however long the text is. For "4294967296"
        // the first nine digits give 429496729, and the last gives 4294967296, which is refused.
        if (value > 0xFFFFFFFFull) throw Usage_error(why);
    }
    return static_cast<std::uint32_t>(value);
}

int Parse_repeats(const std::string& text) {
    const std::string why = "--repeats takes a whole number from 1 to 1000 in decimal digits, not '" + text + "'";
    // Four digits are enough for 1000, and the length limit keeps std::stoi from throwing its own
    // exception on a long text. So "0005" is taken as 5, while "00005" is refused.
    if (!All_digits(text) || text.size() > 4) throw Usage_error(why);
    const int value = std::stoi(text);
    if (value < 1 || value > 1000) throw Usage_error(why);
    return value;
}

::Arithmetic Parse_arithmetic(const std::string& text) {
    // Only the name is judged here. Whether the build has that arithmetic is left to the end of
    // Parse_options, because it depends on other options too.
    if (const auto arithmetic = Arithmetic_of_name(text)) return *arithmetic;
    throw Usage_error(std::string("--arithmetic takes ") + Arithmetic_names + ", not '" + text + "'");
}

// Sets all four algorithm switches from the list, turning off those it does not name. The options
// are not touched until the whole list has been accepted.
void Parse_algorithms(const std::string& text, Options& options) {
    const std::string why =
        "--algorithms takes a comma-separated list of 3, 2, 1 and 4, each at most once (for example 3,2), not '" +
        text + "'";
    // Indexed by the algorithm's own digit, so element 0 stays unused.
    bool seen[5] = {false, false, false, false, false};
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // For "3,2" the first comma is at 1, so the item is "3" and start becomes 2; no further
        // comma is found, the item is "2" and the loop ends.
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The size test also refuses empty items and spaces, so "", "3,", ",3" and "3, 2" all
        // fail. After a last comma, start equals the text's length, which substr accepts and
        // answers with an empty item.
        if (item.size() != 1 || item[0] < '1' || item[0] > '4') throw Usage_error(why);
        const int number = item[0] - '0';
        if (seen[number]) throw Usage_error(why);
        seen[number] = true;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    options.Algorithm_3 = seen[3];
    options.Algorithm_2 = seen[2];
    options.Algorithm_1 = seen[1];
    options.Algorithm_4 = seen[4];
}

// For an option given twice the later value replaces the earlier. Edits are appended instead, but
// Run_experiment types them in order, so there too the last one stays in the field.
Options Parse_options(const std::vector<std::string>& args, bool x87_in_build) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        std::optional<std::string> attached;  // the value of "--name=value"
        // Only words that begin with two dashes are split, and at the first equals sign:
        // "--tpattern=a=b" has the value "a=b". "--P=" has an empty value, which is not the same
        // as having none.
        if (arg.rfind("--", 0) == 0) {
            if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
                name = arg.substr(0, equals);
                attached = arg.substr(equals + 1);
            }
        }
        // Called by options that stand alone; even an empty attached value, as in "--json=", is
        // refused.
        auto flag = [&] {
            if (attached) throw Usage_error(name + " takes no value");
        };
        // Without an attached value the next word is taken whatever it looks like, which lets
        // "--epochs -1" through but also makes "--workdir --json" name a folder. It moves i past
        // that word, so a branch must call it once only.
        auto value = [&]() -> std::string {
            if (attached) return *attached;
            if (i + 1 >= args.size()) throw Usage_error(name + " needs a value");
            return args[++i];
        };

        // Asking for help does not end the parsing, so a mistake elsewhere on the line is still
        // reported.
        if (name == "--help" || name == "-h") {
            flag();
            options.Help = true;
        } else if (name == "--version") {
            flag();
            options.Version = true;
        } else if (name == "--no-pause") {
            flag();
            options.Pauses = false;
        } else if (name == "--scalar") {
            flag();
            options.Scalar = true;
        } else if (name == "--json") {
            flag();
            options.Json = true;
        } else if (name == "--curve") {
            flag();
            options.Curve = true;
        } else if (name == "--repeats") {
            options.Repeats = Parse_repeats(value());
        } else if (name == "--workdir") {
            options.Workdir = value();
        } else if (name == "--seed") {
            options.Seed = Parse_seed(value());
        } else if (name == "--arithmetic") {
            options.Arithmetic = Parse_arithmetic(value());
        } else if (name == "--algorithms") {
            Parse_algorithms(value(), options);
        } else if (name == "--save-network") {
            options.Save_network = value();
        } else if (name == "--load-network") {
            options.Load_network = value();
        } else if (name == "--predictions") {
            options.Predictions = value();
        } else if (name == "--outputs") {
            flag();
            options.Outputs = true;
        } else {
            bool known = false;
            for (const Edit_option& edit : Edit_options)
                if (name == edit.name) {
                    const std::string text = value();
                    Check_edit_text(edit, text);
                    // The text is stored as given, not as a number, because Run_experiment types
                    // it into the window's edit. It is stored after the check, so a refused text
                    // never reaches Edits.
                    options.Edits.push_back({edit.edit, text});
                    known = true;
                    break;
                }
            if (!known) {
                // A word with a leading dash is taken for a mistyped option and reported without
                // its attached value; anything else is a stray argument.
                if (arg.rfind("-", 0) == 0) throw Usage_error("unknown option '" + name + "'");
                throw Usage_error("unexpected argument '" + arg + "'");
            }
        }
    }
    // A loaded network brings its own parameters, T-pattern and W2; it is not trained.
    if (options.Load_network) {
        const auto refuse = [](const std::string& option) {
            throw Usage_error(option + " cannot be given with --load-network: the network file holds what it sets");
        };
        // Edits holds controls rather than option names, so the table is searched back for the
        // name to show. Since the table is also where they came from, any entry leads to a
        // refusal.
        for (const Edit_text& given : options.Edits)
            for (const Edit_option& edit : Edit_options)
                if (given.edit == edit.edit) refuse(std::string(edit.name));
        // Seed and Arithmetic are optional values so that one given can be told from one left out:
        // "--seed 0" is refused here too.
        if (options.Seed) refuse("--seed");
        if (options.Arithmetic) refuse("--arithmetic");
        if (options.Save_network) refuse("--save-network");
        if (options.Curve)
            throw Usage_error("--curve cannot be given with --load-network: a loaded network is not trained");
    }
    if (options.Outputs && !options.Predictions)
        throw Usage_error("--outputs adds columns to the --predictions file: give --predictions FILE too");
    Refuse_one_file_twice(options);
    // A loaded network's arithmetic is checked with the file.
    const ::Arithmetic arithmetic = options.Arithmetic.value_or(::Arithmetic::X87);
    // Help and version must work in a build without x87, so they skip this test. Without
    // --arithmetic such a build refuses the run, and the message adds that x87 is the default,
    // since the user never named it.
    if (!options.Help && !options.Version && !options.Load_network && !Arithmetic_in_build(arithmetic, x87_in_build))
        throw Usage_error(Arithmetic_not_in_build(arithmetic) + (options.Arithmetic ? "" : ", and x87 is the default") +
                          ": give --arithmetic double or --arithmetic float");
    return options;
}

// Built at each call, because parts of it depend on the table's captions, on the arithmetics in
// this build and on the processor's vector unit.
std::string Help_text() {
    std::string text =
        "Usage: quorbel-run [OPTION]...\n"
        "Runs one Quorbel experiment as the window's Start button runs it - loading MNIST,\n"
        "the T-pattern, W1 and W2, the fh parameters, training, and the tests - and prints\n"
        "the results: what the window shows at the end, the memory and the work of each\n"
        "test per image, the confusion matrix, the time of every stage and where the run\n"
        "comes from. Progress and the window's messages go to stderr.\n"
        "\n"
        "The data folder holds Mnist/ (the four MNIST files) and VMproect/ (the T-pattern\n"
        "tables); by default it is the working directory.\n"
        "  --workdir DIR      change into DIR first\n"
        "\n"
        "The experiment's parameters, each taken as the text typed into the window's field\n"
        "and read by the window's rules. A text for the epochs, r, A or B that its stage\n"
        "would refuse is refused at once (status 2); a P that is not a whole number from 1\n"
        "to 200 is replaced by 25 with the window's message. r, A and B take \".\" or \",\"\n"
        "as the decimal separator.\n";
    for (const Edit_option& edit : Edit_options) {
        std::string line = "  " + std::string(edit.name) + (edit.edit == Control::Edit3 ? " NAME" : " TEXT");
        // Pads the name column so that the meanings line up: "  --tpattern NAME" has 17 characters
        // and gains four spaces. A name part longer than 21 would be cut short here.
        line.resize(21, ' ');
        text += line + std::string(edit.meaning) + " (default \"" + std::string(Info(edit.edit).caption) + "\")\n";
    }
    // The limits, defaults and exit statuses below are plain text, repeated from the parsers and
    // from Exit_status among others; a change there must be made here by hand.
    text +=
        "\n"
        "Run settings:\n"
        "  --seed N           seed of the W2 start values, 0 to 4294967295 (default: the clock,\n"
        "                     as in the window; the seed used is reported)\n"
        "  --arithmetic NAME  what the network is computed in: x87 (default: the x87\n"
        "                     extended format with double stored, as the window), double or\n"
        "                     float (every value and operation of that type, as a device\n"
        "                     running the exported network computes it, bit for bit); this\n"
        "                     build has " + Arithmetic_names_in_build() + "\n"
        "  --scalar           compute double and float one value at a time, as a device\n"
        "                     without a vector unit does (default: this processor's widest\n"
        "                     vector unit, " + vector_path::Level_name(vector_path::Best_level()) + ", with the same bits); x87 is always\n"
        "                     scalar\n"
        "  --no-pause         skip the one-second pause with which six stages begin\n"
        "                     (default: keep it, so that the total time is the window's)\n"
        "  --algorithms LIST  the tests to run, for example 3,2 (default 3,2,1,4); they run in\n"
        "                     the window's order 3, 2, 1, then 4, whatever the order of the\n"
        "                     list. 4 is Algorithm-4, row by row (each input's P weights\n"
        "                     from its seed, into P running sums), which the window has not\n"
        "  --repeats N        run each test N times, 1 to 1000 (default 1), for the spread of\n"
        "                     its time per image; every run must give the same outputs\n"
        "  --curve            after every epoch, record the training error and the test\n"
        "                     accuracy by Algorithm-3 (slower: one test pass per epoch)\n"
        "  --save-network FILE  write the trained network to FILE after training (JSON;\n"
        "                     written whole or not at all)\n"
        "  --load-network FILE  test the network in FILE instead of training one: W1 is\n"
        "                     regenerated from its r, A and B and checked, the T-pattern, fh\n"
        "                     and W2 come from the file; --P, --epochs, --r, --A, --B,\n"
        "                     --tpattern, --seed, --arithmetic and --curve cannot be given\n"
        "                     with it (the file holds its arithmetic)\n"
        "  --predictions FILE   write a CSV row per test image after the tests: image,\n"
        "                     label, and the digit each test predicted\n"
        "  --outputs          with --predictions: after those columns, each test's ten\n"
        "                     outputs, \"Algorithm-3 output 0\" to \"... output 9\", exact, as\n"
        "                     C99 hexadecimal constants (%a: 0x1.8p-2 is 0.375)\n"
        "  --json             print one JSON object on stdout instead of the text report;\n"
        "                     a run that fails or ends early prints its record too\n"
        "  --help             print this help and exit\n"
        "  --version          print the version, the compiler and its flags, and exit\n"
        "\n"
        "Ctrl-C (SIGINT) or SIGTERM is the window's Stop button: training ends after the\n"
        "epoch in progress and the tests run; with --epochs 0 or less that is the way to\n"
        "end training. A second signal ends the program at once. The first is answered on\n"
        "stderr with what it will do (after training: nothing, the tests run to the end).\n"
        "\n"
        "Exit status: 0 the run completed; 1 it did not (a missing MNIST file, \"No File\",\n"
        "an unusable T-pattern, a conversion or floating-point error, a network file that\n"
        "cannot be used or written) or the repeats of a test gave different outputs; 2 the\n"
        "command line was not accepted (also x87 in a build without it); 3 the run completed with P = 25 because the P given\n"
        "was not a whole number from 1 to 200; 4 the run completed but its report could not\n"
        "be written to stdout, and went to stderr; 5 the run completed and its report was\n"
        "written, but the network or the predictions could not be written.\n";
    return text;
}

}  // namespace runner
