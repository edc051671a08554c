// quorbel-tpattern: writes a T-pattern table for the "VMproect" folder.
//
//   quorbel-tpattern identity|rows|random [--seed N] [-o FILE]
//
// identity: x running fastest (the network sees the image column by column);
// rows: y running fastest (row by row); random: a permutation drawn from the seed
// (default 1). Without -o the table goes to standard output; with -o it is written
// as the program writes every file, whole or not at all (frame/atomic_file.h).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "data/t_pattern_tables.h"
#include "frame/atomic_file.h"
#include "frame/quorbel_error.h"

namespace {

const char* const Usage_line = "usage: quorbel-tpattern identity|rows|random [--seed N] [-o FILE]\n";

// The text goes to standard error, so a table redirected from standard output never contains it.
// Status 2 marks a wrong command line, while 1 is left for output that failed.
int Usage(const char* message) {
    std::cerr << "quorbel-tpattern: " << message << "\n" << Usage_line << "Try 'quorbel-tpattern --help'.\n";
    return 2;
}

const char* const Help_text =
    "Writes a T-pattern table, the order in which the network reads an image's 784\n"
    "pixels, in the form of the window's VMproect/NAME.VM files: the count 784, then\n"
    "one pair x y (1 to 28) a line.\n"
    "  identity     x running fastest: the image column by column\n"
    "  rows         y running fastest: row by row\n"
    "  random       a permutation drawn from the seed\n"
    "  --seed N     the seed of the random table, 0 to 4294967295 (default 1)\n"
    "  -o FILE      write FILE (through FILE.tmp, renamed when complete) instead of\n"
    "               standard output\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n";

// Accepts a decimal number only when it fills the text to its end and fits 32 bits; on failure
// seed keeps its earlier value.
bool Parse_seed(const char* text, std::uint32_t& seed) {
    // strtoull sets errno on overflow but never clears it, so an older error would otherwise
    // refuse a good seed.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // No digits leave end at text, and "12x" leaves it at the x. The sign needs its own test
    // because strtoull negates without an error: -18446744073709551615 would come back as 1.
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFull) return false;
    seed = static_cast<std::uint32_t>(value);
    return true;
}

// Turns the exception of a failed write into a message and false, from which main makes status 1.
bool Write_file(const std::string& path, const std::string& text) {
    try {
        Write_file_atomically(path, text);
        return true;
    } catch (const Quorbel_error& error) {
        std::cerr << "quorbel-tpattern: " << error.what() << "\n";
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Help and version are looked for in a pass of their own, so they win wherever they stand,
    // even after an unknown table name.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << Usage_line << Help_text << std::flush;
            // The flush comes before this test, so that output still in the buffer has been tried
            // and its failure shows in the status.
            return std::cout ? 0 : 1;
        }
        if (option == "--version") {
            std::cout << "quorbel-tpattern (Quorbel " QUORBEL_PROJECT_VERSION ")\n" << std::flush;
            return std::cout ? 0 : 1;
        }
    }
    if (argc < 2) return Usage("which table?");
    const std::string kind = argv[1];
    T_pattern_order order;
    if (kind == "identity") {
        order = T_pattern_order::Identity;
    } else if (kind == "rows") {
        order = T_pattern_order::Rows;
    } else if (kind == "random") {
        order = T_pattern_order::Random;
    } else {
        return Usage(("unknown table \"" + kind + "\"").c_str());
    }

    std::uint32_t seed = 1;
    // Kept apart from the value, since a given seed of 1 looks the same as the default.
    bool seed_given = false;
    std::string output;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // An option that stands last has no value to take and falls through to the "unexpected"
        // message. When an option is repeated, the last value counts.
        if (option == "--seed" && i + 1 < argc) {
            if (!Parse_seed(argv[++i], seed)) return Usage("the seed is a whole number 0 to 4294967295");
            seed_given = true;
        } else if (option == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else {
            return Usage(("unexpected \"" + option + "\"").c_str());
        }
    }
    // Refused because the other two orders never use the seed.
    if (seed_given && order != T_pattern_order::Random) return Usage("--seed is for the random table only");

    const std::string text = T_pattern_text(Make_T_pattern(order, seed));
    if (output.empty()) {
        std::cout << text;
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    return Write_file(output, text) ? 0 : 1;
}
