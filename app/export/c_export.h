#pragma once
// A saved network as self-contained C99 for small devices: a header with the
// constants and a .c file with int quorbel_classify(const unsigned char pixels[784])
// and quorbel_outputs, which also gives the ten outputs.
#include <string>

#include "app/record/network_file.h"

enum class Export_real {
    Long_double,  // the program's arithmetic: doubles stored, x87 extended formulas, sinl and expl
    Double,       // everything in double, with the export's own sine and exponential
    Float,        // everything in float, likewise
};

struct Exported_c {
    std::string Header;  // quorbel_network.h
    std::string Source;  // quorbel_network.c
};

inline constexpr const char* Exported_header_name = "quorbel_network.h";
inline constexpr const char* Exported_source_name = "quorbel_network.c";

// `s` holds the network installed and checked (Install_network); Algorithm-3's
// W1 table is taken from it for long-double and computed with the export's own
// arithmetic for double and float. `origin` names the network file in the comments.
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
