// quorbel-export: a saved network as self-contained C99 for small devices.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/build_info.h"
#include "app/export/arduino_library.h"
#include "app/export/c_export.h"
#include "app/export/compile_check.h"
#include "frame/atomic_file.h"
#include "frame/quorbel_error.h"

namespace {

// Printed after a refused command line as well as by --help, while Help appears only on request. A
// new option needs an entry in both texts and a branch in the loop of main.
const char* const Usage =
    "Usage: quorbel-export NETWORK --out DIR [--real long-double|double|float] [--algorithm 1|2|3|4] [--far-flash]\n"
    "                      [--approximate]\n"
    "       quorbel-export NETWORK --arduino DIR [--data DIR] [--images N] [--real float|double] [--algorithm 1|2|3|4]\n"
    "                      [--approximate]\n";

// The figures here are plain text: the default of 4 images and the limit of 40 have to be kept in
// step by hand with the "4" passed to Arduino_image_count and with Arduino_images_max.
const char* const Help =
    "Writes the network saved by quorbel-run --save-network as self-contained C99:\n"
    "DIR/quorbel_network.h with the constants and DIR/quorbel_network.c with\n"
    "int quorbel_classify(const unsigned char pixels[784]), the pixels row by row as in\n"
    "the MNIST files. The network file is checked as quorbel-run --load-network checks it.\n"
    "\n"
    "  --out DIR          the folder to write the two files to (made if it is not there)\n"
    "  --real TYPE        the network's own arithmetic by default: long-double for a\n"
    "                     network trained in x87 (sinl and expl, exactly as quorbel-run\n"
    "                     on this host), double or float for one trained with\n"
    "                     quorbel-run --arithmetic double or float (that type throughout,\n"
    "                     with the export's own sine and exponential: the program's bits\n"
    "                     on every IEEE machine); long-double only where long double is\n"
    "                     the x87 format (not on ARM64)\n"
    "  --approximate      export in a --real other than the network's own although W1,\n"
    "                     regenerated in it, is not the trained one; the header and\n"
    "                     stderr say in how many columns it is faithful\n"
    "  --algorithm N      3 (default): W1 as constant data; 2: one column of W1 in RAM;\n"
    "                     1: no W1, every weight regenerated when used; 4: row by row,\n"
    "                     each input's weights from its seed into the P sums (Algorithm-2's\n"
    "                     operations in Algorithm-1's memory)\n"
    "  --far-flash        Algorithm-3's W1 in tables of at most 32767 bytes, the most\n"
    "                     avr-gcc takes in one object, for AVRs with more than 64 KiB\n"
    "                     of flash (the ATmega2560); the header says how to build it\n"
    "  --arduino DIR      write an Arduino library instead: DIR/library.properties, DIR/src/\n"
    "                     with the two files, and the example DIR/examples/Classify, which\n"
    "                     prints the digit and the time of test images held in flash; the\n"
    "                     library's name is DIR's. The network's own arithmetic by default,\n"
    "                     float or double (an x87 network needs --real float and\n"
    "                     --approximate: no board has the x87 long double); a library\n"
    "                     this program wrote in DIR before is replaced whole, other files\n"
    "                     are refused\n"
    "  --data DIR         with --arduino: the folder whose Mnist/ holds the test images, as\n"
    "                     quorbel-run reads it (default: the current folder)\n"
    "  --images N         with --arduino: the first N test images, 1 to 40 (default 4)\n"
    "  --help, --version\n"
    "\n"
    "The header's first comment gives the RAM and read-only memory the choice needs.\n"
    "Before writing, the C is compiled with the system's C compiler (cc or gcc on\n"
    "PATH) to see that it compiles; without one, the files are written unchecked.\n"
    "Exit status: 0 written; 1 the network file was refused, the export would not\n"
    "compute as the network does (without --approximate), the C did not compile or a\n"
    "file was not written;\n"
    "2 the command line was not accepted.\n";

// Kept apart from std::exception so that a bad command line reaches its own handler, which adds
// the usage text and exits with 2, while failures of the work itself exit with 1.
struct Usage_error {
    std::string message;
};

}  // namespace

// Works in two stages. The first try block reads the whole command line and refuses bad
// combinations before the network is opened; the second loads, checks and writes. Usage_error is
// handled only by the first, so it must not be thrown from the second.
int main(int argc, char** argv) {
    // Optionals tell an option that was not given from one given with its default value: --data .
    // without --arduino is still refused, although "." is what a missing --data comes to mean.
    std::optional<std::string> network, out, arduino, data, images;
    // Stays empty without --real, because the default depends on the arithmetic stored in the
    // network file, which is not known until that file is loaded.
    std::optional<Export_real> real_given;
    int algorithm = 3;
    bool far_flash = false;
    bool approximate = false;
    try {
        for (int k = 1; k < argc; ++k) {
            const std::string arg = argv[k];
            // Captures k by reference and moves it on, so the loop does not see the value again as
            // an argument. The next argument is taken whatever it looks like: in "--out --real",
            // the folder is named "--real".
            auto value = [&]() -> std::string {
                if (k + 1 >= argc) throw Usage_error{arg + " needs a value"};
                return argv[++k];
            };
            // Acts as soon as it is reached: a mistake earlier on the line is reported instead,
            // and whatever follows is not looked at.
            if (arg == "--help" || arg == "-h") {
                std::cout << Usage << Help;
                return 0;
            } else if (arg == "--version") {
                std::cout << Version_text("quorbel-export");
                return 0;
            } else if (arg == "--out") {
                out = value();
            } else if (arg == "--arduino") {
                arduino = value();
            } else if (arg == "--data") {
                data = value();
            } else if (arg == "--images") {
                images = value();
            } else if (arg == "--approximate") {
                approximate = true;
            } else if (arg == "--real") {
                const std::string v = value();
                if (v == "long-double") real_given = Export_real::Long_double;
                else if (v == "double") real_given = Export_real::Double;
                else if (v == "float") real_given = Export_real::Float;
                else throw Usage_error{"--real takes long-double, double or float, not '" + v + "'"};
            } else if (arg == "--algorithm") {
                const std::string v = value();
                // Comparing the whole string refuses "12" or "3x" and leaves exactly one digit,
                // which the subtraction below relies on: '3' - '0' is 3.
                if (v != "1" && v != "2" && v != "3" && v != "4")
                    throw Usage_error{"--algorithm takes 1, 2, 3 or 4, not '" + v + "'"};
                algorithm = v[0] - '0';
            } else if (arg == "--far-flash") {
                far_flash = true;
            } else if (arg.rfind("-", 0) == 0 && arg != "-") {
                // Reached by anything starting with "-" that no branch above matched. A lone "-"
                // is let through and taken as the network's name.
                throw Usage_error{"unknown option '" + arg + "'"};
            } else if (network) {
                // A repeated option simply replaces its earlier value, but a second plain argument
                // is refused rather than replacing the first.
                throw Usage_error{"unexpected argument '" + arg + "'"};
            } else {
                network = arg;
            }
        }
        // The combinations are checked after the loop, so the options may come in any order. From
        // here on network holds a value, and exactly one of out and arduino does once the next two
        // checks have passed.
        if (!network) throw Usage_error{"the network file is missing"};
        if (!out && !arduino) throw Usage_error{"--out DIR is missing"};
        if (out && arduino) throw Usage_error{"--out and --arduino cannot be given together"};
        if (!arduino && (data || images)) throw Usage_error{"--data and --images go with --arduino"};
        // Arduino boards have float, some double, none the x87 long double.
        if (arduino && real_given == Export_real::Long_double)
            throw Usage_error{"--arduino takes --real float or double: no Arduino board has the x87 long double"};
        // The count is tested here so that a bad one exits with 2 before any file is read; the
        // same text is converted again when the library is written.
        if (images && !Arduino_image_count(*images))
            throw Usage_error{"--images takes a whole number from 1 to " + std::to_string(Arduino_images_max) +
                              ", not '" + *images + "'"};
    } catch (const Usage_error& error) {
        std::cerr << "quorbel-export: " << error.message << "\n" << Usage << "Try 'quorbel-export --help'.\n";
        return 2;
    }

    try {
        std::error_code error;
        // The Arduino export is handed over whole and returns here, so none of the steps below run
        // for it. real_given is passed on still optional, which leaves the choice of a default
        // type to the callee.
        if (arduino) {
            std::cerr << Export_arduino_library(*network, *arduino, data.value_or("."),
                                                Arduino_image_count(images.value_or("4")), real_given, approximate,
                                                algorithm);
            return 0;
        }
        // A plain file in the folder's place is refused before the network is loaded. A path that
        // does not exist passes, and so does one whose status cannot be read, since exists then
        // gives false; create_directories reports the trouble later.
        if (std::filesystem::exists(*out, error) && !std::filesystem::is_directory(*out, error))
            throw Quorbel_error("quorbel-export: \"" + *out + "\" is not a folder");
        // Load_network has to come before Approximation_check and Export_c, which both expect the
        // network to be installed in this state.
        const auto state = Make_network_state();
        const Network_file file = Load_network(*network, *state);
        // The note is only a warning: it goes to stderr and the export continues.
        if (const std::string note = Unchecked_pairs_note(file, Network_source(*network)); !note.empty())
            std::cerr << note << "\n";
        // Without --real this is the network's own type, for which Approximation_check returns an
        // empty text.
        const Export_real real = real_given.value_or(Own_real(file.Arithmetic));
        // W1's long-double literals are the x87 format's: another long double gives other ones.
        if (real == Export_real::Long_double && !Long_double_is_x87)
            throw Quorbel_error("quorbel-export: --real long-double needs the x87 arithmetic, and " +
                                Arithmetic_not_in_build(Arithmetic::X87) + ": give --real double or float");
        // Without --approximate this throws when W1 would differ, before any C is made. Otherwise
        // the text is held back until the files are written, so a later failure does not print it.
        const std::string approximation = Approximation_check(file, *state, real, approximate);
        const Exported_c c =
            Export_c(file, *state, real, algorithm, "\"" + std::filesystem::path(*network).filename().string() + "\"", far_flash);
        // Throws if the compiler refuses the C, and so has to stay ahead of the folder and both
        // writes. Having no compiler is not a failure; the returned text then says so.
        const std::string checked = Checked_before_writing(c, *network);
        // create_directories returns false both for a folder that already exists and for a
        // failure, so error has to be tested too to tell them apart.
        const std::filesystem::path folder(*out);
        // Made only once the network is accepted: a refused one leaves nothing behind.
        if (!std::filesystem::create_directories(folder, error) && error)
            throw Quorbel_error("quorbel-export: the folder \"" + *out + "\" cannot be made (" + error.message() + ")");
        // Reached only when loading, the W1 comparison and the compile check have all passed, so a
        // refusal by any of them leaves the files of an earlier export as they were.
        Write_file_atomically((folder / Exported_header_name).string(), c.Header);
        Write_file_atomically((folder / Exported_source_name).string(), c.Source);
        // Takes the same real and algorithm as Export_c did, so that the figures printed belong to
        // the files just written.
        const Export_memory memory = Memory_of(file.P, real, algorithm);
        // The checked text starts with "; " because it continues this sentence. The report goes to
        // stderr; stdout carries only the help and version texts.
        std::cerr << approximation << "quorbel-export: wrote " << (folder / Exported_header_name).string() << " and "
                  << Exported_source_name << " (RAM " << memory.Ram_bytes << " bytes, read-only "
                  << memory.Rom_bytes << " bytes)" << checked << "\n";
        return 0;
    } catch (const std::exception& error) {
        // The messages thrown in this block already begin with the program's name, so no prefix is
        // added here as it is for a Usage_error.
        std::cerr << error.what() << "\n";
        return 1;
    }
}
