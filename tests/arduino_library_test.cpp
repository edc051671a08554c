// quorbel-export --arduino on the host: the library it writes (its properties,
// the test images the example holds, the sketch run against a stand-in for the
// Arduino core and compiled as C++ against the C source, as the IDE builds it),
// the AVR build's tables kept out of RAM where avr-gcc is installed, and the
// bad inputs, each of which leaves nothing written. The real toolchain and
// simavr are scripts/arduino-check.sh's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "app/export/arduino_library.h"
#include "app/runner/runner_main.h"
#include "frame/paths.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using test_support::Read;
using test_support::Shell;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Just enough of the Arduino core for the example on the host: the serial port
// prints to stdout, micros() advances 1000 per call, flash is plain memory.
constexpr const char* Fake_arduino = R"(#include <stdio.h>
#include <string.h>
#define PROGMEM
#define F(text) text
inline void* memcpy_P(void* to, const void* from, size_t n) { return memcpy(to, from, n); }
inline unsigned char pgm_read_byte(const void* at) { return *static_cast<const unsigned char*>(at); }
inline unsigned long micros() { static unsigned long now = 0; return now += 1000; }
struct Fake_serial {
    void begin(long) {}
    void print(const char* text) { fputs(text, stdout); }
    void print(int value) { printf("%d", value); }
    void print(unsigned long value) { printf("%lu", value); }
    void println(const char* text) { printf("%s\r\n", text); }
};
static Fake_serial Serial;
void setup();
void loop();
int main() { setup(); loop(); return 0; }
)";

// The plain export's digits for the first images, from the IDX file.
constexpr const char* Harness = R"(#include <stdio.h>
#include <stdlib.h>
#include "quorbel_network.h"
int main(int argc, char** argv) {
    unsigned char header[16], pixels[784];
    int n;
    FILE* f = fopen(argv[1], "rb");
    if (!f || fread(header, 1, 16, f) != 16) return 1;
    for (n = 0; n < atoi(argv[2]) && fread(pixels, 1, 784, f) == 784; ++n) printf("%d\n", quorbel_classify(pixels));
    return 0;
}
)";

// A P = 5 network trained for one epoch on the real MNIST in `arithmetic`, saved in a data folder of its own.
class Saved_network {
public:
    explicit Saved_network(const std::string& arithmetic) {
        std::ostringstream out, err;
        const int status = runner::Runner_main({"--workdir", dir_.Path().string(), "--no-pause", "--seed", "3", "--P",
                                                "5", "--epochs", "1", "--algorithms", "3", "--arithmetic", arithmetic,
                                                "--save-network", File()},
                                               out, err, false);
        if (status != 0) throw std::runtime_error("the network was not trained: " + err.str());
        state = Make_network_state();
        network = Load_network(File(), *state);
    }
    std::string File() const { return (dir_.Path() / "net.json").string(); }
    fs::path Data() const { return dir_.Path(); }

    std::unique_ptr<Network_state> state;
    Network_file network;

private:
    test_support::Linked_mnist_folder dir_;
};

// The network of a library that classifies as the program does: trained in float.
const Saved_network& Network() {
    static const Saved_network saved("float");
    return saved;
}
const Saved_network& Network_in(const std::string& arithmetic) {
    static std::map<std::string, Saved_network> saved;
    return saved.try_emplace(arithmetic, arithmetic).first->second;
}

struct Exported {
    int status;
    std::string err;
};

Exported Export(const std::string& arguments, const fs::path& scratch) {
    const fs::path err = scratch / "stderr.txt";
    const int status = Shell(std::string(QUORBEL_EXPORT_BINARY) + " " + arguments + " 2> " + Quoted(err));
    return {status, Read(err)};
}

// The network as the library `lib`, with test images from its own data folder.
Exported Export_library(const fs::path& lib, const std::string& options, const fs::path& scratch) {
    return Export(Network().File() + " --arduino " + Quoted(lib) + " --data " + Quoted(Network().Data()) + " " + options,
                  scratch);
}

// Every entry of `folder`, with its bytes: what a refused export must leave as it was.
std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? Read(entry.path()) : "";
    return entries;
}

// The numbers from the end of `after` in `text` to the next closing brace.
std::vector<int> Numbers_after(const std::string& text, const std::string& after) {
    const std::size_t start = text.find(after);
    if (start == std::string::npos) return {};
    const std::size_t from = start + after.size();
    const std::string body = text.substr(from, text.find('}', from) - from);
    std::vector<int> numbers;
    const std::regex number("[0-9]+");
    for (std::sregex_iterator k(body.begin(), body.end(), number), end; k != end; ++k)
        numbers.push_back(std::stoi(k->str()));
    return numbers;
}

class Arduino_library_test : public ::testing::Test {
protected:
    test_support::Temp_dir scratch_;
};

TEST_F(Arduino_library_test, The_example_holds_the_test_images_and_prints_the_exports_digits) {
    const fs::path mnist = Network().Data();
    const std::string images_file = Read(mnist / Test_images_file), labels_file = Read(mnist / Test_labels_file);
    for (const auto& [algorithm, count] : {std::pair{1, 3}, std::pair{3, 5}}) {
        SCOPED_TRACE("Algorithm-" + std::to_string(algorithm));
        const fs::path lib = scratch_.Path() / ("Digits_" + std::to_string(algorithm));
        const Exported run =
            Export(Network().File() + " --arduino " + Quoted(lib) + " --data " + Quoted(mnist) + " --images " +
                       std::to_string(count) + " --algorithm " + std::to_string(algorithm),
                   scratch_.Path());
        ASSERT_EQ(run.status, 0) << run.err;

        // The properties the IDE requires, the library named after its folder.
        const std::string properties = Read(lib / "library.properties");
        EXPECT_EQ(properties.rfind(std::string(Arduino_library_mark) + "\n", 0), 0u);
        for (const std::string& line :
             {"name=Digits_" + std::to_string(algorithm), std::string("version=1.0.0"), std::string("author="),
              std::string("maintainer="), std::string("sentence="), std::string("paragraph="), std::string("url="),
              std::string("architectures=*"), std::string("includes=quorbel_network.h")})
            EXPECT_NE(properties.find("\n" + line), std::string::npos) << line;

        // The images and labels the example holds are the first of the test files.
        const std::string held = Read(lib / "examples/Classify/test_images.h");
        std::vector<int> labels = Numbers_after(held, "quorbel_test_labels[QUORBEL_TEST_IMAGES] PROGMEM = {");
        ASSERT_EQ(labels.size(), static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(labels[k], static_cast<unsigned char>(labels_file[8 + k]));
            const std::vector<int> pixels =
                Numbers_after(held, "/* image " + std::to_string(k + 1) + ", a " + std::to_string(labels[k]) + " */");
            ASSERT_EQ(pixels.size(), 784u);
            for (int p = 0; p < 784; ++p)
                ASSERT_EQ(pixels[p], static_cast<unsigned char>(images_file[16 + 784 * k + p])) << k << " " << p;
        }

        // The plain export's digits, strict C99 as its header asks.
        const fs::path plain = scratch_.Path() / ("plain-" + std::to_string(algorithm));
        ASSERT_EQ(Export(Network().File() + " --out " + Quoted(plain) + " --algorithm " +
                             std::to_string(algorithm),
                         scratch_.Path())
                      .status,
                  0);
        test_support::Write_file(plain / "harness.c", Harness);
        ASSERT_EQ(Shell(std::string(QUORBEL_C_COMPILER) + " -std=c99 -O2 -ffp-contract=off -I" + Quoted(plain) + " " +
                        Quoted(plain / "harness.c") + " " + Quoted(plain / "quorbel_network.c") + " -o " +
                        Quoted(plain / "harness") + " && " + Quoted(plain / "harness") + " " +
                        Quoted(mnist / Test_images_file) + " " + std::to_string(count) + " > " +
                        Quoted(plain / "digits.txt")),
                  0);
        std::istringstream digits(Read(plain / "digits.txt"));

        // The sketch as the IDE builds it: the library's C in GNU C with no flags,
        // the .ino as C++ calling it.
        const fs::path sketch = lib / "examples/Classify";
        test_support::Write_file(scratch_.Path() / "Arduino.h", Fake_arduino);
        const fs::path program = scratch_.Path() / ("classify-" + std::to_string(algorithm));
        ASSERT_EQ(Shell(std::string(QUORBEL_C_COMPILER) + " -std=gnu11 -O2 -c " +
                        Quoted(lib / "src/quorbel_network.c") + " -o " + Quoted(program.string() + ".o") + " && " +
                        QUORBEL_CXX_COMPILER + " -std=gnu++11 -Wall -Werror -include " +
                        Quoted(scratch_.Path() / "Arduino.h") + " -I" + Quoted(lib / "src") + " -x c++ " +
                        Quoted(sketch / "Classify.ino") + " -x none " + Quoted(program.string() + ".o") + " -o " +
                        Quoted(program) + " && " + Quoted(program) + " > " + Quoted(program.string() + ".txt")),
                  0);
        std::istringstream serial(Read(program.string() + ".txt"));
        std::string line;
        std::getline(serial, line);
        EXPECT_EQ(line, "Quorbel-784:5:10, Algorithm-" + std::to_string(algorithm) +
                            ", float: " + std::to_string(count) + " test images\r");
        int right = 0;
        for (int k = 1; k <= count; ++k) {
            int digit = -1;
            digits >> digit;
            const int label = labels[k - 1];
            right += digit == label;
            std::getline(serial, line);
            EXPECT_EQ(line, "image " + std::to_string(k) + ": digit " + std::to_string(digit) + ", label " +
                                std::to_string(label) + ", 1000 us\r");
        }
        std::getline(serial, line);
        EXPECT_EQ(line, std::to_string(right) + " of " + std::to_string(count) + " correct\r");
    }
}

TEST_F(Arduino_library_test, On_an_AVR_the_tables_stay_out_of_RAM) {
    if (Shell("command -v avr-gcc > /dev/null 2>&1") != 0) GTEST_SKIP() << "no avr-gcc";
    const fs::path lib = scratch_.Path() / "Avr";
    const Exported made = Export_library(lib, "--algorithm 3 --images 1", scratch_.Path());
    ASSERT_EQ(made.status, 0) << made.err;
    // As the Arduino IDE compiles it: GNU C, no flags of the export's own.
    const fs::path object = scratch_.Path() / "network.o";
    ASSERT_EQ(
        Shell("avr-gcc -std=gnu11 -Os -mmcu=atmega328p -c " + Quoted(lib / "src/quorbel_network.c") + " -o " +
              Quoted(object) + " && avr-size -A " + Quoted(object) + " > " + Quoted(scratch_.Path() / "size.txt")),
        0);
    const std::string sizes = Read(scratch_.Path() / "size.txt");
    std::smatch data, progmem;
    // Algorithm-3 at P = 5 in float: 15700 bytes of W1 alone, all in flash.
    ASSERT_TRUE(std::regex_search(sizes, progmem, std::regex(R"(\.progmem\.data\s+([0-9]+))"))) << sizes;
    EXPECT_GT(std::stol(progmem[1]), 5 * 785 * 4);
    for (const char* in_ram : {R"(\.data\s+([0-9]+))", R"(\.rodata\s+([0-9]+))"}) {
        if (std::regex_search(sizes, data, std::regex(in_ram))) {
            EXPECT_EQ(std::stol(data[1]), 0) << sizes;
        }
    }
}

// The IDE compiles the library in GNU C, where GCC fuses a multiplication and an
// addition wherever the target has the instruction. The library's source turns
// that off itself: built for an x86-64 with FMA as the IDE would build it, it
// holds no fused instruction, where the same source without its pragma does.
TEST_F(Arduino_library_test, The_library_is_not_fused_where_the_board_could_fuse) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the check builds for an x86-64 with FMA";
#endif
    if (Shell("command -v objdump > /dev/null 2>&1") != 0) GTEST_SKIP() << "no objdump";
    const fs::path lib = scratch_.Path() / "Fused";
    const Exported made = Export_library(lib, "--algorithm 3 --images 1", scratch_.Path());
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string source = Read(lib / "src/quorbel_network.c");
    const std::string pragma = "#pragma GCC optimize(\"fp-contract=off\")";
    ASSERT_NE(source.find(pragma), std::string::npos);
    std::string unguarded = source;
    unguarded.replace(unguarded.find(pragma), pragma.size(), "");
    test_support::Write_file(lib / "src/unguarded.c", unguarded);
    const auto fused = [&](const std::string& name) {
        const fs::path object = scratch_.Path() / (name + ".o");
        const int built = Shell(std::string(QUORBEL_C_COMPILER) + " -std=gnu11 -O2 -mfma -c " +
                                Quoted(lib / "src" / (name + ".c")) + " -o " + Quoted(object));
        EXPECT_EQ(built, 0);
        return Shell("objdump -d " + Quoted(object) + " | grep -q -E 'vf(n)?m(add|sub)[0-9]{3}'") == 0;
    };
    EXPECT_TRUE(fused("unguarded")) << "this compiler fuses in GNU C: the check can tell";
    EXPECT_FALSE(fused("quorbel_network"));
}

// The limits themselves are taken: a name of 63 characters with every kind the
// IDE allows, 40 test images, and the labels up to 9.
TEST_F(Arduino_library_test, The_largest_name_and_image_count_are_taken) {
    const fs::path data = scratch_.Path() / "forty";
    test_support::Write_idx_images(data / Test_images_file, 40, [](int k, int p) { return std::uint8_t(k + p); });
    test_support::Write_idx_labels(data / Test_labels_file, 40, [](int k) { return std::uint8_t((k - 1) % 10); });
    const std::string name = "Quorbel 9_digits.v1-" + std::string(63 - 20, 'x');
    ASSERT_EQ(name.size(), 63u);
    const fs::path lib = scratch_.Path() / name;
    const Exported run = Export(
        Network().File() + " --arduino " + Quoted(lib) + " --data " + Quoted(data) + " --images 40 --algorithm 1",
        scratch_.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(Read(lib / "library.properties").find("\nname=" + name + "\n"), std::string::npos);
    const std::string held = Read(lib / "examples/Classify/test_images.h");
    std::vector<int> labels = Numbers_after(held, "quorbel_test_labels[QUORBEL_TEST_IMAGES] PROGMEM = {");
    ASSERT_EQ(labels.size(), 40u);
    for (int k = 0; k < 40; ++k) EXPECT_EQ(labels[k], k % 10);
}

TEST_F(Arduino_library_test, A_new_export_replaces_its_own_library_whole) {
    const fs::path lib = scratch_.Path() / "libraries" / "Digits";
    const std::string common = Network().File() + " --arduino " + Quoted(lib) + " --data " + Quoted(Network().Data());
    ASSERT_EQ(Export(common + " --images 4", scratch_.Path()).status, 0);
    test_support::Write_file(lib / "examples/Classify/notes.txt", "left from before");
    const Exported again = Export(common + " --images 2 --algorithm 2", scratch_.Path());
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(fs::exists(lib / "examples/Classify/notes.txt"));
    EXPECT_NE(Read(lib / "examples/Classify/test_images.h").find("#define QUORBEL_TEST_IMAGES 2\n"), std::string::npos);
    EXPECT_NE(Read(lib / "src/quorbel_network.h").find("#define QUORBEL_ALGORITHM 2\n"), std::string::npos);
    // Nothing of the swap is left beside it.
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(lib.parent_path())) beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"Digits"});

    // Through a link, named with a slash at the end: the library it leads to is replaced, the link stays.
    const fs::path link = scratch_.Path() / "Linked";
    fs::create_directory_symlink(lib, link);
    const Exported through = Export(Network().File() + " --arduino " + Quoted(link.string() + "/") + " --data " +
                                        Quoted(Network().Data()) + " --images 3",
                                    scratch_.Path());
    ASSERT_EQ(through.status, 0) << through.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(Read(lib / "examples/Classify/test_images.h").find("#define QUORBEL_TEST_IMAGES 3\n"), std::string::npos);
    EXPECT_NE(Read(lib / "library.properties").find("\nname=Linked\n"), std::string::npos);
}

// The library's arithmetic follows the plain export's rule: the network's own,
// another only with --approximate, and x87, which no board has, never by itself.
TEST_F(Arduino_library_test, The_arithmetic_is_the_networks_own_and_an_approximation_is_asked_for) {
    struct Case {
        std::string arithmetic, options;
        int status;
        std::string real, message;  // the library's type, or what the refusal says
    };
    const std::vector<Case> cases = {
        {"float", "", 0, "float", ""},
        {"double", "", 0, "double", ""},
        {"x87", "", 1, "", "the network was trained in the x87 arithmetic, which no Arduino board has"},
        {"x87", " --real float", 1, "", "give --approximate to write this one anyway"},
        {"double", " --real float", 1, "", "give --approximate to write this one anyway"},
        {"x87", " --real float --approximate", 0, "float", "approximate: the network was trained in x87"},
        {"float", " --real double --approximate", 0, "double", "approximate: the network was trained in float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arithmetic + c.options);
        const Saved_network& network = Network_in(c.arithmetic);
        const fs::path lib = scratch_.Path() / "Lib";
        fs::remove_all(lib);
        const Exported run = Export(network.File() + " --arduino " + Quoted(lib) + " --data " +
                                        Quoted(network.Data()) + " --images 1" + c.options,
                                    scratch_.Path());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(lib));
            continue;
        }
        EXPECT_NE(Read(lib / "library.properties").find("Algorithm-3 in " + c.real + ".\n"), std::string::npos);
        const std::string header = Read(lib / "src/quorbel_network.h");
        EXPECT_NE(header.find("typedef " + c.real + " quorbel_output;"), std::string::npos);
        EXPECT_EQ(header.find("APPROXIMATE") != std::string::npos, c.arithmetic != c.real);
    }
}

TEST_F(Arduino_library_test, Bad_input_is_refused_and_nothing_is_written) {
    const fs::path root = scratch_.Path() / "out";
    fs::create_directories(root / "Mine");
    test_support::Write_file(root / "Mine" / "sketch.ino", "// a user's own");
    test_support::Write_file(root / "plain-file", "not a folder");
    // Data folders whose test files are short or wrong.
    const fs::path two = scratch_.Path() / "two", bad_label = scratch_.Path() / "label";
    test_support::Write_idx_images(two / Test_images_file, 2, [](int k, int p) { return std::uint8_t(k + p); });
    test_support::Write_idx_labels(two / Test_labels_file, 2, [](int k) { return std::uint8_t(k); });
    test_support::Write_idx_images(bad_label / Test_images_file, 4, [](int k, int p) { return std::uint8_t(k * p); });
    test_support::Write_idx_labels(bad_label / Test_labels_file, 4,
                                   [](int k) { return std::uint8_t(k == 3 ? 12 : k); });
    const std::string data = " --data " + Quoted(Network().Data());
    const std::string net = Network().File();
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {net + " --arduino " + Quoted(root / "my lib!") + data, 1, "cannot name an Arduino library"},
        {net + " --arduino " + Quoted(root / "-Lib") + data, 1, "cannot name an Arduino library"},
        {net + " --arduino " + Quoted(root / std::string(64, 'L')) + data, 1, "cannot name an Arduino library"},
        {net + " --arduino " + Quoted(root / "Lib") + data + " --real long-double", 2, "no Arduino board has the x87"},
        {net + " --arduino " + Quoted(root / "Lib") + data + " --images 0", 2, "from 1 to 40, not '0'"},
        {net + " --arduino " + Quoted(root / "Lib") + data + " --images 41", 2, "from 1 to 40, not '41'"},
        {net + " --arduino " + Quoted(root / "Lib") + data + " --images 2x", 2, "from 1 to 40, not '2x'"},
        {net + " --arduino " + Quoted(root / "Lib") + " --out " + Quoted(root / "c"), 2, "cannot be given together"},
        {net + " --out " + Quoted(root / "c") + " --images 3", 2, "go with --arduino"},
        {net + " --arduino " + Quoted(root / "Lib") + " --data " + Quoted(root), 1, "cannot open the test file"},
        {net + " --arduino " + Quoted(root / "Lib") + " --data " + Quoted(two) + " --images 3", 1,
         "holds 2 images, fewer than the 3 asked for"},
        {net + " --arduino " + Quoted(root / "Lib") + " --data " + Quoted(bad_label), 1,
         "gives label 3 as 12, which names no digit"},
        {net + " --arduino " + Quoted(root / "Mine") + data, 1, "holds files that are not a library written by"},
        {net + " --arduino " + Quoted(root / "plain-file") + data, 1, "is not a folder"},
        {Quoted(root / "plain-file") + " --arduino " + Quoted(root / "Lib") + data, 1, ""},
    };
    const auto before = Listing(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Exported run = Export(c.arguments, scratch_.Path());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(Listing(root), before);
    }
}

}  // namespace
