// The C export on the host, end to end on the real MNIST: a network trained and
// saved by the runner, exported in each arithmetic and algorithm, built with the
// system's C compiler as strict C99 with every warning an error, and run on the
// 10000 test images. The long-double export must classify every image as the
// program does; the double and float exports must agree with themselves across
// the three algorithms, and what they give is reported. The cross-compilers of
// small devices, where installed, must build the exports that fit them without
// a warning, and refuse the one that does not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/export/c_export.h"
#include "app/runner/runner_main.h"
#include "frame/paths.h"
#include "net/forward_pass.h"
#include "net/portable_math.h"
#include "net/weight_sources.h"
#include "test_support.h"

#ifndef QUORBEL_C_COMPILER
#error "QUORBEL_C_COMPILER must name the system's C compiler"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* Strict = "-std=c99 -Wall -Wextra -pedantic -Werror -O2 -ffp-contract=off";

// Reads the test images file and prints the digit of each of the first N images.
constexpr const char* Harness = R"(#include <stdio.h>
#include <stdlib.h>
#include "quorbel_network.h"
int main(int argc, char** argv) {
    unsigned char header[16], pixels[784];
    int n;
    const int limit = argc == 3 ? atoi(argv[2]) : 0;
    FILE* f = argc == 3 ? fopen(argv[1], "rb") : NULL;
    if (!f || fread(header, 1, 16, f) != 16) return 1;
    for (n = 0; n < limit && fread(pixels, 1, 784, f) == 784; ++n) printf("%d\n", quorbel_classify(pixels));
    fclose(f);
    return 0;
}
)";

using test_support::Read;
using test_support::Shell;

bool Have(const std::string& program) { return Shell("command -v " + program + " >/dev/null 2>&1") == 0; }

// The trained network, its file, and the program's own predictions and labels.
class Saved_network {
public:
    explicit Saved_network(const std::string& arithmetic = "x87", const std::string& P = "25") {
        std::ostringstream out, err;
        const int status = runner::Runner_main(
            {"--workdir", dir_.Path().string(), "--no-pause", "--seed", "5", "--P", P, "--epochs", "1",
             "--algorithms", "3", "--save-network", File(), "--predictions", (dir_.Path() / "p.csv").string(),
             "--outputs", "--arithmetic", arithmetic},
            out, err, false);
        if (status != 0) throw std::runtime_error("the network was not trained: " + err.str());
        std::istringstream rows(Read(dir_.Path() / "p.csv"));
        std::string line;
        std::getline(rows, line);
        while (std::getline(rows, line)) {
            const std::size_t first = line.find(','), second = line.find(',', first + 1);
            labels.push_back(std::stoi(line.substr(first + 1, second - first - 1)));
            program.push_back(std::stoi(line.substr(second + 1)));
            program_outputs.push_back(line.substr(line.find(',', second + 1) + 1));
        }
        state = Make_network_state();
        network = Load_network(File(), *state);
    }
    std::string File() const { return (dir_.Path() / "net.json").string(); }
    fs::path Folder() const { return dir_.Path(); }

    std::vector<int> labels, program;
    std::vector<std::string> program_outputs;  // per image, the ten outputs as --outputs writes them
    std::unique_ptr<Network_state> state;
    Network_file network;

private:
    test_support::Linked_mnist_folder dir_;  // the data folder, which also holds the files made
};

const Saved_network& Network() {
    static const Saved_network saved;
    return saved;
}

const char* Name(Export_real real) {
    return real == Export_real::Long_double ? "long-double" : real == Export_real::Double ? "double" : "float";
}

// Networks trained in a device's arithmetic: P = 40 leaves the float W1 of an
// x87 network after about 30 columns, the double one not yet.
const Saved_network& Device_network(Export_real real) {
    static const Saved_network in_double("double", "40"), in_float("float", "40");
    return real == Export_real::Float ? in_float : in_double;
}

// Writes the export to its own folder; returns the folder.
fs::path Write_export(Export_real real, int algorithm, bool far_flash = false, const Saved_network& saved = Network()) {
    const fs::path folder =
        saved.Folder() / (std::string(Name(real)) + "-" + std::to_string(algorithm) + (far_flash ? "-far" : ""));
    fs::create_directories(folder);
    const Exported_c c = Export_c(saved.network, *saved.state, real, algorithm, "\"net.json\"", far_flash);
    test_support::Write_file(folder / Exported_header_name, c.Header);
    test_support::Write_file(folder / Exported_source_name, c.Source);
    return folder;
}

// Builds `harness` (the C text) with the .c file `source` of the export in
// `folder`, runs it on the first `count` test images and returns what it printed.
std::string Build_and_run(const fs::path& folder, const char* harness, const std::string& name,
                          const fs::path& source, int count) {
    test_support::Write_file(folder / (name + ".c"), harness);
    const std::string program = (folder / name).string();
    const std::string build = std::string(QUORBEL_C_COMPILER) + " " + Strict + " -I" + folder.string() + " " +
                              program + ".c " + source.string() + " -lm -o " + program;
    if (Shell(build) != 0) throw std::runtime_error("the export did not build: " + build);
    const fs::path images = fs::path(test_support::Real_mnist_folder()) / Test_images_file;
    if (Shell(program + " " + images.string() + " " + std::to_string(count) + " > " + program + ".txt") != 0)
        throw std::runtime_error("the export did not run");
    return Read(program + ".txt");
}

// Builds the export with the harness and returns its digits for the first `count` test images.
std::vector<int> Classify(Export_real real, int algorithm, int count, const Saved_network& saved = Network()) {
    const fs::path folder = Write_export(real, algorithm, false, saved);
    std::vector<int> digits;
    std::istringstream in(Build_and_run(folder, Harness, "harness", folder / Exported_source_name, count));
    for (int d; in >> d;) digits.push_back(d);
    return digits;
}

// Prints the ten outputs that quorbel_outputs gives for each of the first N
// images, as exact hexadecimal; fails where quorbel_classify gives another digit.
constexpr const char* Outputs_harness = R"(#include <stdio.h>
#include <stdlib.h>
#include "quorbel_network.h"
int main(int argc, char** argv) {
    unsigned char header[16], pixels[784];
    quorbel_output outputs[10];
    int n, k;
    const int limit = argc == 3 ? atoi(argv[2]) : 0;
    FILE* f = argc == 3 ? fopen(argv[1], "rb") : NULL;
    if (!f || fread(header, 1, 16, f) != 16) return 1;
    for (n = 0; n < limit && fread(pixels, 1, 784, f) == 784; ++n) {
        if (quorbel_outputs(pixels, outputs) != quorbel_classify(pixels)) return 3;
        for (k = 0; k < 10; ++k) printf("%a%c", (double)outputs[k], k < 9 ? ' ' : '\n');
    }
    fclose(f);
    return 0;
}
)";

// The ten outputs of the export in `folder` for the first `count` test images.
std::vector<double> Exported_outputs(const fs::path& folder, int count) {
    std::vector<double> outputs;
    std::istringstream in(Build_and_run(folder, Outputs_harness, "outputs", folder / Exported_source_name, count));
    for (std::string word; in >> word;) outputs.push_back(std::strtod(word.c_str(), nullptr));
    return outputs;
}

std::vector<double> Exported_outputs(Export_real real, int algorithm, int count) {
    return Exported_outputs(Write_export(real, algorithm), count);
}

// The first output of `a` whose bits differ from `b`'s, as a message; empty when none does.
std::string First_difference(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return std::to_string(a.size()) + " outputs against " + std::to_string(b.size());
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(double)) != 0) {
            std::ostringstream text;
            text << "output " << k % 10 << " of image " << k / 10 + 1 << " is " << std::hexfloat << a[k] << ", not "
                 << b[k];
            return text.str();
        }
    return "";
}

// The program's ten outputs for the first `count` test images, by its own
// forward pass on the network loaded from the file.
std::vector<double> Program_outputs(int count) {
    const auto s = Make_network_state();
    Load_network(Network().File(), *s);
    const std::string bytes =
        Read(fs::path(test_support::Real_mnist_folder()) / Test_images_file).substr(16, 784 * count);
    std::vector<double> outputs;
    for (int n = 0; n < count; ++n) {
        // As the loader places a file's image: byte 28 r + c at record byte 1 + 28 c + r.
        Image_record image{};
        image[0] = 1;
        for (int r = 0; r < Image_side; ++r)
            for (int c = 0; c < Image_side; ++c)
                image[1 + Image_side * c + r] = static_cast<std::uint8_t>(bytes[784 * n + Image_side * r + c]);
        Forward_pass(*s, image, Stored_matrix{*s});
        outputs.insert(outputs.end(), s->Output.begin(), s->Output.end());
    }
    return outputs;
}

int Agreeing(const std::vector<int>& a, const std::vector<int>& b) {
    int same = 0;
    for (std::size_t n = 0; n < a.size() && n < b.size(); ++n) same += a[n] == b[n];
    return same;
}

// Algorithm-1 regenerates every weight from its seed: its check takes the first images only.
constexpr int Algorithm_1_images = 400;

TEST(ExportHost, LongDoubleClassifiesEveryImageAsTheProgram) {
    const Saved_network& saved = Network();
    ASSERT_EQ(saved.program.size(), 10000u);
    for (int algorithm : {3, 2, 4}) {
        SCOPED_TRACE(algorithm);
        const std::vector<int> digits = Classify(Export_real::Long_double, algorithm, 10000);
        ASSERT_EQ(digits.size(), 10000u);
        EXPECT_EQ(Agreeing(digits, saved.program), 10000);
    }
    const std::vector<int> first = Classify(Export_real::Long_double, 1, Algorithm_1_images);
    EXPECT_EQ(Agreeing(first, saved.program), Algorithm_1_images);

    // Not only the digit: the ten outputs, bit for bit, of every algorithm. A
    // rounding in another place changes an output's last bit only now and then:
    // every image, but Algorithm-1's first.
    const std::vector<double> program = Program_outputs(10000);
    for (int algorithm : {3, 2, 1, 4}) {
        SCOPED_TRACE(algorithm);
        const int images = algorithm == 1 ? Algorithm_1_images : 10000;
        const std::vector<double> exported = Exported_outputs(Export_real::Long_double, algorithm, images);
        ASSERT_EQ(exported.size(), static_cast<std::size_t>(images) * 10);
        int differ = 0;
        std::size_t first = 0;
        for (std::size_t k = exported.size(); k-- > 0;)
            if (std::memcmp(&exported[k], &program[k], sizeof(double)) != 0) ++differ, first = k;
        EXPECT_EQ(differ, 0) << "of " << exported.size() << " outputs; the first, output " << first % 10
                             << " of image " << first / 10 + 1 << ", is " << std::hexfloat << exported[first]
                             << ", not " << program[first];
    }
}

// The ten outputs of the first `count` images as quorbel-run --outputs wrote them.
std::vector<double> Written_outputs(const Saved_network& saved, std::size_t count) {
    std::vector<double> written;
    for (std::size_t n = 0; n < count && n < saved.program_outputs.size(); ++n) {
        std::istringstream cells(saved.program_outputs[n]);
        for (std::string cell; std::getline(cells, cell, ',');) written.push_back(std::strtod(cell.c_str(), nullptr));
    }
    return written;
}

// The CSV of quorbel-run --predictions --outputs holds the program's outputs bit for bit.
TEST(ExportHost, TheOutputsColumnsAreTheProgramsOutputs) {
    const Saved_network& saved = Network();
    ASSERT_EQ(saved.program_outputs.size(), 10000u);
    EXPECT_EQ(First_difference(Written_outputs(saved, 10000), Program_outputs(10000)), "");
}

// W1 split into tables for far flash gives the unsplit export's outputs, in
// every arithmetic: float's 25 rows make three parts, double's five.
TEST(ExportHost, FarFlashSplitsW1WithoutChangingABit) {
    for (Export_real real : {Export_real::Long_double, Export_real::Double, Export_real::Float}) {
        SCOPED_TRACE(Name(real));
        const fs::path far = Write_export(real, 3, true);
        const std::string source = Read(far / Exported_source_name);
        // Each part as large as avr-gcc takes, 32767 bytes at the most, the last
        // holding the rest: float's 10 rows of 3140 bytes, double's 5 of 6280.
        const std::vector<int> rows = real == Export_real::Float ? std::vector<int>{10, 10, 5}
                                                                 : std::vector<int>{5, 5, 5, 5, 5};
        std::vector<int> found;
        const std::regex part(R"(quorbel_W1_part([0-9]+)\[([0-9]+)\]\[785\] = \{)");
        for (std::sregex_iterator k(source.begin(), source.end(), part), end; k != end; ++k) {
            EXPECT_EQ(std::stoi((*k)[1]), static_cast<int>(found.size()) + 1);
            found.push_back(std::stoi((*k)[2]));
        }
        EXPECT_EQ(found, rows);
        EXPECT_EQ(First_difference(Exported_outputs(far, 2000), Exported_outputs(real, 3, 2000)), "");
    }
    // Only Algorithm-3 has a W1 to split.
    EXPECT_EQ(Read(Write_export(Export_real::Float, 2, true) / Exported_source_name),
              Read(Write_export(Export_real::Float, 2) / Exported_source_name));
}

TEST(ExportHost, DoubleAndFloatAgreeWithThemselvesAndAreReported) {
    const Saved_network& saved = Network();
    for (Export_real real : {Export_real::Double, Export_real::Float}) {
        SCOPED_TRACE(Name(real));
        const std::vector<int> three = Classify(real, 3, 10000), two = Classify(real, 2, 10000);
        const std::vector<int> one = Classify(real, 1, Algorithm_1_images);
        ASSERT_EQ(three.size(), 10000u);
        EXPECT_EQ(Agreeing(two, three), 10000) << "the table and the regenerated columns give other weights";
        // Row by row, the outputs themselves, bit for bit.
        EXPECT_EQ(First_difference(Exported_outputs(real, 4, 2000), Exported_outputs(real, 3, 2000)), "")
            << "the table and the regenerated rows differ";
        EXPECT_EQ(Agreeing(one, three), Algorithm_1_images) << "the table and the regenerated weights differ";
        const int agree = Agreeing(three, saved.program), correct = Agreeing(three, saved.labels);
        const int program_correct = Agreeing(saved.program, saved.labels);
        std::cout << Name(real) << " export, P = 25, 1 epoch: " << agree << " of 10000 as the program, " << correct
                  << " correct (the program " << program_correct << ")\n";
        RecordProperty(std::string(Name(real)) + "_agree", agree);
        RecordProperty(std::string(Name(real)) + "_correct", correct);
        // The exports approximate the program; far from it they would be broken.
        EXPECT_GT(agree, 9000);
    }
}

// Trained in double or float, the network exported in its own type is the
// program's on every image, by every algorithm.
TEST(ExportHost, ADeviceArithmeticsNetworkClassifiesEveryImageAsTheProgram) {
    for (Export_real real : {Export_real::Double, Export_real::Float}) {
        SCOPED_TRACE(Name(real));
        const Saved_network& saved = Device_network(real);
        ASSERT_EQ(saved.program.size(), 10000u);
        EXPECT_EQ(Own_real(saved.network.Arithmetic), real);
        for (int algorithm : {3, 2, 4}) {
            SCOPED_TRACE(algorithm);
            EXPECT_EQ(Agreeing(Classify(real, algorithm, 10000, saved), saved.program), 10000);
        }
        EXPECT_EQ(Agreeing(Classify(real, 1, Algorithm_1_images, saved), saved.program), Algorithm_1_images);
        // Not only the digits: the ten outputs of the first images, bit for bit.
        for (int algorithm : {3, 2}) {
            SCOPED_TRACE(algorithm);
            EXPECT_EQ(First_difference(Exported_outputs(Write_export(real, algorithm, false, saved), 2000),
                                       Written_outputs(saved, 2000)),
                      "");
        }
    }
}

// An x87 network in float: refused, nothing written, the first column that
// differs named; with --approximate written, and how faithful it is said.
TEST(ExportHost, AnotherArithmeticIsRefusedUnlessAskedFor) {
    const test_support::Temp_dir dir;
    const std::string out = (dir.Path() / "out").string(), log = (dir.Path() / "log").string();
    const auto run = [&](const std::string& network, const std::string& args) {
        return Shell(std::string(QUORBEL_EXPORT_BINARY) + " " + network + " --out " + out + " " + args + " 2>" + log);
    };
    EXPECT_EQ(run(Network().File(), "--real float"), 1);
    EXPECT_EQ(Read(log), "quorbel-export: the network was trained in x87; regenerated in float, its W1 first differs "
                         "from the trained W1 in column 1, so the export would not classify as the network does. Train "
                         "it with quorbel-run --arithmetic float for an exact export, or give --approximate to write "
                         "this one anyway.\n");
    EXPECT_FALSE(fs::exists(out)) << "nothing written";
    EXPECT_EQ(run(Device_network(Export_real::Float).File(), "--real double"), 1);
    EXPECT_NE(Read(log).find("trained in float; regenerated in double"), std::string::npos) << Read(log);
    EXPECT_FALSE(fs::exists(out));

    // Faithful: the first columns whose every weight is within 2^-10 of the trained
    // one, counted here from the float formulas themselves; exact: bit for bit.
    const Network_file& n = Network().network;
    int faithful_columns = 0, exact_columns = 0;
    {
        std::vector<float> column(Y_max + 1);
        bool faithful = true, exact = true;
        for (int j = 1; j <= n.P && faithful; ++j) {
            for (int i = 0; i <= Y_max; ++i) {
                float& w = column[static_cast<std::size_t>(i)];
                w = j == 1 ? Portable_math<float>::Seed(i, static_cast<float>(n.A), static_cast<float>(n.B))
                           : Portable_math<float>::Step(w, static_cast<float>(n.r));
                const double trained = Network().state->W1[i][j];
                faithful = faithful && std::fabs(w - trained) <= 1.0 / 1024;
                exact = exact && w == trained;
            }
            faithful_columns += faithful;
            exact_columns += exact;
        }
    }
    const W1_comparison w1 = Compare_W1(n, *Network().state, Export_real::Float);
    EXPECT_EQ(w1.Faithful_columns, faithful_columns);
    EXPECT_EQ(w1.Exact_columns, exact_columns);
    EXPECT_GT(w1.Faithful_columns, 5);
    EXPECT_LT(w1.Faithful_columns, 25);
    EXPECT_EQ(run(Network().File(), "--real float --approximate"), 0) << Read(log);
    const std::string faithful = std::to_string(w1.Faithful_columns);
    EXPECT_NE(Read(log).find("in float W1 is faithful in " + faithful + " of its 25 columns"), std::string::npos)
        << Read(log);
    EXPECT_NE(Read(fs::path(out) / Exported_header_name).find("W1 is faithful in its first " + faithful + " of 25"),
              std::string::npos);
    // The network's own type needs no option and carries no such note.
    fs::remove_all(out);
    EXPECT_EQ(run(Device_network(Export_real::Float).File(), ""), 0) << Read(log);
    const std::string header = Read(fs::path(out) / Exported_header_name);
    EXPECT_NE(header.find("Algorithm-3, float."), std::string::npos);
    EXPECT_EQ(header.find("APPROXIMATE"), std::string::npos);
}

TEST(ExportHost, CrossCompilersBuildWhatFitsTheirDevices) {
    struct Target {
        const char* compiler;
        const char* flags;
        Export_real real;
        int algorithm;
        bool builds;
    };
    const char* const Avr_flash =
        "-mmcu=atmega2560 -Os -include avr/pgmspace.h \"-DQUORBEL_CONST=const PROGMEM\" "
        "-DQUORBEL_READ_REAL=pgm_read_float -DQUORBEL_READ_INDEX=pgm_read_word";
    const Target targets[] = {
        {"avr-gcc", "-mmcu=atmega2560 -Os", Export_real::Float, 1, true},
        {"avr-gcc", Avr_flash, Export_real::Float, 2, true},
        {"avr-gcc", "-mmcu=atmega328p -Os", Export_real::Float, 4, true},
        {"avr-gcc", "-mmcu=atmega2560 -Os", Export_real::Double, 1, false},  // its double has 24 bits
        {"arm-none-eabi-gcc", "-mcpu=cortex-m4 -mthumb -O2", Export_real::Double, 3, true},
        {"arm-none-eabi-gcc", "-mcpu=cortex-m4 -mthumb -O2", Export_real::Float, 1, true},
        {"arm-none-eabi-gcc", "-mcpu=cortex-m0 -mthumb -Os", Export_real::Float, 2, true},
        {"arm-none-eabi-gcc", "-mcpu=cortex-m4 -mthumb -O2", Export_real::Long_double, 3, false},
    };
    int tried = 0;
    for (const Target& t : targets) {
        if (!Have(t.compiler)) continue;
        SCOPED_TRACE(std::string(t.compiler) + " " + t.flags + " " + Name(t.real));
        ++tried;
        const fs::path folder = Write_export(t.real, t.algorithm);
        const std::string build = std::string(t.compiler) + " -std=c99 -Wall -Wextra -pedantic -Werror " + t.flags +
                                  " -c " + (folder / Exported_source_name).string() + " -o " +
                                  (folder / "device.o").string() + " 2>" + (folder / "device.txt").string();
        EXPECT_EQ(Shell(build) == 0, t.builds) << Read(folder / "device.txt");
        if (!t.builds) {
            EXPECT_NE(Read(folder / "device.txt").find("#error"), std::string::npos);
        }
    }
    if (tried == 0) GTEST_SKIP() << "no cross-compiler installed";
}

// The read-only memory the header states is what the compiled tables take: the
// object's .rodata holds them, each aligned, and nothing else of size.
TEST(ExportHost, TheHeaderStatesTheTablesTheCodeHolds) {
    if (!Have("size")) GTEST_SKIP() << "no size(1)";
    for (Export_real real : {Export_real::Long_double, Export_real::Double, Export_real::Float})
        for (int algorithm : {1, 2, 3, 4}) {
            SCOPED_TRACE(std::string(Name(real)) + " " + std::to_string(algorithm));
            const fs::path folder = Write_export(real, algorithm);
            const Export_memory memory = Memory_of(25, real, algorithm);
            const std::string header = Read(folder / Exported_header_name);
            EXPECT_NE(header.find("RAM: " + std::to_string(memory.Ram_bytes) + " bytes"), std::string::npos);
            EXPECT_NE(header.find("Read-only memory: " + std::to_string(memory.Rom_bytes) + " bytes"), std::string::npos);
            const std::string object = (folder / "tables.o").string(), sizes = (folder / "sizes.txt").string();
            ASSERT_EQ(Shell(std::string(QUORBEL_C_COMPILER) + " " + Strict + " -c " +
                            (folder / Exported_source_name).string() + " -o " + object + " && size -A " + object +
                            " > " + sizes),
                      0);
            std::istringstream lines(Read(sizes));
            long rodata = -1;
            for (std::string section, bytes, rest; lines >> section >> bytes && std::getline(lines, rest);)
                if (section == ".rodata") rodata = std::stol(bytes);
            // A compiler may fold the small constants into the code: r, A and B, and
            // the ten parts of the argument reductions.
            const long S = real == Export_real::Float ? 4 : 8;
            const long small = (algorithm == 3 ? 0 : 3 * S) + (real == Export_real::Long_double ? 0 : 10 * S);
            EXPECT_GE(rodata, memory.Rom_bytes - small);
            EXPECT_LE(rodata, memory.Rom_bytes + 256) << "more in the tables than the header says";
        }
}

// The built program: what it writes, what it refuses, and its statuses.
TEST(ExportHost, TheCommandWritesOrRefusesWithItsStatus) {
    const test_support::Temp_dir dir;
    const std::string out = (dir.Path() / "out").string(), log = (dir.Path() / "log").string();
    fs::create_directories(out);
    const std::string cut = (dir.Path() / "cut.json").string();
    test_support::Write_file(cut, Read(Network().File()).substr(0, 100));
    const auto run = [&](const std::string& args) {
        return Shell(std::string(QUORBEL_EXPORT_BINARY) + " " + args + " 2>" + log);
    };
    EXPECT_EQ(run(Network().File() + " --out " + out + " --real float --algorithm 1 --approximate"), 0) << Read(log);
    const std::string header = Read(fs::path(out) / Exported_header_name);
    EXPECT_EQ(header.rfind("/* quorbel_network.h: the Quorbel-784:25:10 network of \"net.json\",", 0), 0u);
    EXPECT_NE(header.find("RAM: 144 bytes"), std::string::npos) << "26 hidden values and 10 outputs of 4 bytes";
    EXPECT_NE(header.find("Read-only memory: 3984 bytes"), std::string::npos) << "with 1024 of pixel values";
    EXPECT_NE(header.find("Algorithm-1 keeps no W1"), std::string::npos);
    EXPECT_EQ(run(Network().File() + " --out " + out + " --real float --algorithm 4 --approximate"), 0) << Read(log);
    EXPECT_NE(Read(fs::path(out) / Exported_header_name).find("RAM: 144 bytes"), std::string::npos)
        << "Algorithm-4 keeps its sums in the hidden values";
    EXPECT_NE(Read(fs::path(out) / Exported_header_name).find("Algorithm-4 keeps one weight"), std::string::npos);

    fs::remove_all(out);
    fs::create_directories(out);
    EXPECT_EQ(run(cut + " --out " + out), 1);
    EXPECT_EQ(Read(log), "The network file \"" + cut +
                             "\" is cut short: its JSON ends after 100 bytes, before it is complete\n");
    EXPECT_TRUE(fs::is_empty(out)) << "nothing written";

    // A file the reader or the install refuses: its message, and nothing written,
    // whatever the export asked for.
    struct Refused {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        std::string message;  // after "The network file \"PATH\""
    };
    const std::vector<Refused> refused = {
        {"a pair's x beyond 28", [](nlohmann::json& j) { j["tpattern_pairs"][783][0] = 29; },
         ": T-pattern entry 784 x is 29; it must be 1 to 28"},
        {"a pair's y 0", [](nlohmann::json& j) { j["tpattern_pairs"][0][1] = 0; },
         ": T-pattern entry 1 y is 0; it must be 1 to 28"},
        {"W2 a row long", [](nlohmann::json& j) { j["W2"].push_back(j["W2"][0]); },
         ": W2 (P = 25) holds 27 rows; it must hold 26"},
        {"Hidden_max one short", [](nlohmann::json& j) { j["Hidden_max"].erase(24); },
         ": Hidden_max (P = 25) holds 24 numbers; it must hold 25"},
        {"P beyond its lists", [](nlohmann::json& j) { j["P"] = 26; },
         ": Hidden_max (P = 26) holds 25 numbers; it must hold 26"},
    };
    const nlohmann::json saved = nlohmann::json::parse(Read(Network().File()));
    for (const Refused& r : refused)
        for (const char* options : {" --real long-double --algorithm 3", " --real float --algorithm 1"}) {
            SCOPED_TRACE(std::string(r.name) + options);
            nlohmann::json edited = saved;
            r.edit(edited);
            const std::string file = (dir.Path() / "edited.json").string();
            test_support::Write_file(file, edited.dump());
            EXPECT_EQ(run(file + " --out " + out + options), 1);
            EXPECT_EQ(Read(log), "The network file \"" + file + "\"" + r.message + "\n");
            EXPECT_TRUE(fs::is_empty(out)) << "nothing written";
        }
    nlohmann::json changed = saved;  // read, then refused by its fingerprint
    changed["Hidden_mean"][0] = changed["Hidden_mean"][0].get<double>() + 1e-6;
    test_support::Write_file(dir.Path() / "changed.json", changed.dump());
    EXPECT_EQ(run((dir.Path() / "changed.json").string() + " --out " + out), 1);
    EXPECT_NE(Read(log).find("; the file was changed after it was saved"), std::string::npos) << Read(log);
    EXPECT_TRUE(fs::is_empty(out)) << "nothing written";

    EXPECT_EQ(run(Network().File() + " --out " + out + " --algorithm 5"), 2);
    EXPECT_EQ(Read(log).rfind("quorbel-export: --algorithm takes 1, 2, 3 or 4, not '5'\n", 0), 0u) << Read(log);
    EXPECT_EQ(run(Network().File() + " --out " + out + " --real half"), 2);
    EXPECT_EQ(Read(log).substr(0, 60), "quorbel-export: --real takes long-double, double or float, n");
    EXPECT_EQ(run(Network().File()), 2);
    EXPECT_TRUE(fs::is_empty(out));
}

// --out names a folder that is made when it is not there, as "device/" in the
// README's example; a path that is not a folder, or cannot become one, is refused.
TEST(ExportHost, TheOutputFolderIsMadeOrRefused) {
    const test_support::Temp_dir dir;
    const std::string log = (dir.Path() / "log").string();
    const auto run = [&](const std::string& out) {
        return Shell(std::string(QUORBEL_EXPORT_BINARY) + " " + Network().File() + " --out " + out + " 2>" + log);
    };
    const fs::path made = dir.Path() / "new" / "device";
    EXPECT_EQ(run(made.string() + "/"), 0) << Read(log);
    EXPECT_TRUE(fs::is_regular_file(made / Exported_header_name));
    EXPECT_TRUE(fs::is_regular_file(made / Exported_source_name));
    EXPECT_EQ(run(made.string()), 0) << "an existing folder is written to again: " << Read(log);

    const std::string file = (dir.Path() / "a-file").string();
    test_support::Write_file(file, "x");
    EXPECT_EQ(run(file), 1);
    EXPECT_EQ(Read(log), "quorbel-export: \"" + file + "\" is not a folder\n");
    EXPECT_EQ(Read(file), "x");
    EXPECT_EQ(run(file + "/sub"), 1);
    EXPECT_EQ(Read(log), "quorbel-export: the folder \"" + file + "/sub\" cannot be made (Not a directory)\n");

    const std::string cut = (dir.Path() / "cut.json").string();
    test_support::Write_file(cut, Read(Network().File()).substr(0, 100));
    EXPECT_EQ(Shell(std::string(QUORBEL_EXPORT_BINARY) + " " + cut + " --out " + (dir.Path() / "unmade").string() +
                    " 2>" + log),
              1);
    EXPECT_FALSE(fs::exists(dir.Path() / "unmade")) << "a refused network makes no folder";
}

// Text from the network file in the C: a T-pattern name that would end the header's
// comment, inject code or splice a line is shown escaped, and what is written
// compiles strictly. The export compiles the C itself before writing it: without
// a compiler it says that it did not, and a compiler that refuses the C leaves
// nothing written.
TEST(ExportHost, TextFromTheFileIsEscapedAndTheCIsCompiledFirst) {
    const test_support::Temp_dir dir;
    const std::string log = (dir.Path() / "log").string();
    const fs::path no_compiler = dir.Path() / "no-compiler", refusing = dir.Path() / "refusing";
    fs::create_directories(no_compiler);
    fs::create_directories(refusing);
    test_support::Write_file(refusing / "cc", "#!/bin/sh\necho 'quorbel_network.c:1:1: error: refused by the test' >&2\nexit 1\n");
    fs::permissions(refusing / "cc", fs::perms::owner_all);
    const std::string compiler = [] {
        for (const char* name : {"cc", "gcc"})
            for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin"})
                if (::access((std::string(folder) + "/" + name).c_str(), X_OK) == 0)
                    return std::string(folder) + "/" + name;
        return std::string();
    }();

    struct Row {
        const char* name;
        std::string tpattern;  // the name in the file
        std::string path;      // PATH for the export, empty for the test's own
        int status;
        std::string shown;     // how the header shows the name; empty when nothing is written
        std::string said;      // the end of the export's line
    };
    const std::string compiled = "; they compile with " + compiler + "\n";
    const std::vector<Row> rows = {
        {"the comment's end in the name", "a */ b", "", 0, "a *\\x2F b", compiled},
        {"code after the comment's end", "x */ int evil(void) { return 1; } /* y", "", 0,
         "x *\\x2F int evil(void) { return 1; } /\\x2A y", compiled},
        {"a line end and a backslash", "line\n#error planted\\", "", 0, "line\\x0A#error planted\\x5C", compiled},
        {"a trigraph", "end?" "?/", "", 0, "end?\\x3F/", compiled},
        {"a name in UTF-8", "M\xC3\xBCster", "", 0, "M\\xC3\\xBCster", compiled},
        {"no C compiler on PATH", "Plain", no_compiler.string(), 0, "Plain",
         "; not compiled, since no C compiler (cc or gcc) is on PATH\n"},
        {"a compiler that refuses the C", "Plain", refusing.string(), 1, "",
         " does not compile with " + (refusing / "cc").string() +
             ", so nothing was written: quorbel_network.c:1:1: error: refused by the test\n"},
    };
    ASSERT_FALSE(compiler.empty());
    int k = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        nlohmann::json j = nlohmann::json::parse(Read(Network().File()));
        j["tpattern"] = row.tpattern;
        const fs::path file = dir.Path() / ("net-" + std::to_string(k) + ".json");
        const fs::path out = dir.Path() / ("out-" + std::to_string(k++));
        test_support::Write_file(file, j.dump(1));
        // The T-pattern's pairs are as saved, so the file still loads.
        const std::string path = row.path.empty() ? std::string() : "PATH=" + row.path + " ";
        EXPECT_EQ(Shell(path + QUORBEL_EXPORT_BINARY + " " + file.string() + " --out " + out.string() + " --real float --approximate 2>" + log),
                  row.status);
        const std::string said = Read(log);
        EXPECT_EQ(said.substr(said.size() - std::min(said.size(), row.said.size())), row.said) << said;
        if (row.shown.empty()) {
            EXPECT_FALSE(fs::exists(out)) << "nothing written";
            continue;
        }
        const std::string header = Read(out / Exported_header_name);
        EXPECT_NE(header.find(" * T-pattern \"" + row.shown + "\", 1 epochs"), std::string::npos) << header;
        test_support::Write_file(out / "harness.c", Harness);
        EXPECT_EQ(Shell(compiler + " " + Strict + " -c -I" + out.string() + " " + (out / Exported_source_name).string() +
                        " -o " + (out / "network.o").string()),
                  0);
    }
}

}  // namespace
