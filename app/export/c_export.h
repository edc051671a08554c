#pragma once
// A saved network as self-contained C99 for small devices: a header with the
// constants and a .c file with int quorbel_classify(const unsigned char pixels[784])
// and quorbel_outputs, which also gives the ten outputs.
#include <string>

#include "app/record/network_file.h"
#include "frame/arithmetic.h"

enum class Export_real {
    Long_double,  // the program's arithmetic: doubles stored, x87 extended formulas, sinl and expl
    Double,       // everything in double, with the export's own sine and exponential
    Float,        // everything in float, likewise
};

// The export type that computes exactly as a network of that arithmetic does.
Export_real Own_real(Arithmetic arithmetic);
const char* Real_name(Export_real real);  // "long-double", "double", "float"

// How W1 regenerated in another type compares with the trained W1, column by
// column. A column is exact when each of its 785 weights is the trained one bit
// for bit, and faithful when each is within 2^-10 of it (the weights lie in
// [-1, 1]; the recurrence is chaotic, so a difference grows step by step until
// the columns have nothing in common). Both counts are of the columns from 1 on,
// up to the first that is not.
struct W1_comparison {
    int Exact_columns = 0;
    int Faithful_columns = 0;
    int P = 0;
    bool Same() const { return Exact_columns == P; }
};
inline constexpr double Faithful_difference = 0x1p-10;
W1_comparison Compare_W1(const Network_file& network, const Network_state& trained, Export_real real);

// An export in `real` of the network installed in `trained`: "" in the
// network's own type; else, with `approximate`, what stderr says about how
// faithful it is, and without it a Quorbel_error naming the first column of W1
// that differs.
std::string Approximation_check(const Network_file& network, const Network_state& trained, Export_real real,
                                bool approximate);

struct Exported_c {
    std::string Header;  // quorbel_network.h
    std::string Source;  // quorbel_network.c
};

inline constexpr const char* Exported_header_name = "quorbel_network.h";
inline constexpr const char* Exported_source_name = "quorbel_network.c";

// `s` holds the network installed and checked (Install_network); Algorithm-3's
// W1 table is computed in the export's type (x87 for long-double). `origin`
// names the network file in the comments. In a type other than the network's
// own, the header says that the export is an approximation and how faithful.
// `far_flash` splits Algorithm-3's W1 into tables of at most 32767 bytes, the
// most avr-gcc takes in one object, for AVRs with more than 64 KiB of flash.
Exported_c Export_c(const Network_file& network, const Network_state& s, Export_real real, int algorithm,
                    const std::string& origin, bool far_flash = false);

// The memory the chosen export needs, as its header states it.
struct Export_memory {
    long Ram_bytes;  // the working arrays on quorbel_classify's stack
    long Rom_bytes;  // the constant tables
};
Export_memory Memory_of(int P, Export_real real, int algorithm);
