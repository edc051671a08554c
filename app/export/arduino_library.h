#pragma once
// The C export as an Arduino library, which the Arduino IDE and arduino-cli
// take as it is: library.properties, src/ with the exported network, and the
// example examples/Classify, which classifies a few MNIST test images held in
// flash and prints each digit and its time in micros() on the serial port.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/export/c_export.h"

struct Test_image {
    std::array<unsigned char, 784> pixels;  // row by row, as in the IDX file
    int label;
};

// At most this many images in the example: avr-gcc takes no object above 32767 bytes.
inline constexpr int Arduino_images_max = 40;

// The text of --images as a count from 1 to Arduino_images_max, or 0.
int Arduino_image_count(const std::string& text);

// The first `count` test images and their labels, from data_folder/Mnist/ as
// quorbel-run reads it. Throws Quorbel_error naming the file.
std::vector<Test_image> Read_test_images(const std::filesystem::path& data_folder, int count);

// Why `name` cannot name an Arduino library, or "" when it can: a letter or
// digit first, then letters, digits, spaces, '_', '.' and '-', at most 63, no
// space at the end.
std::string Arduino_name_problem(const std::string& name);

// The library's files: (path inside its folder, bytes). `c` is the export of
// `network` in `real` and `algorithm`.
using Library_files = std::vector<std::pair<std::string, std::string>>;
Library_files Arduino_library(const std::string& name, const Exported_c& c, const Network_file& network,
                              Export_real real, int algorithm, const std::vector<Test_image>& images);

// Writes the files as the folder `folder`, whole or not at all: they are written
// to a new folder beside it, which then takes its place. A folder that is there
// already must be empty or hold a library quorbel-export wrote, which is then
// replaced whole. Throws Quorbel_error; the folder is then as it was.
void Write_library_folder(const std::filesystem::path& folder, const Library_files& files);

// The library's arithmetic: `given`, else the network's own. An x87 network
// with none given is refused (no board has the x87 long double), naming the
// two ways out: a float network, or --real float --approximate.
Export_real Arduino_real(const Network_file& network, std::optional<Export_real> given);

// quorbel-export --arduino: the network file as the library `folder`, named
// after it, with the first `images` test images of data_folder, in the
// arithmetic Arduino_real chooses; another than the network's own is refused
// as the plain export refuses it, unless `approximate`. Returns the lines that
// say what was written. Throws Quorbel_error; nothing is written then.
std::string Export_arduino_library(const std::string& network_file, const std::string& folder,
                                   const std::string& data_folder, int images, std::optional<Export_real> real_given,
                                   bool approximate, int algorithm);

// The first line of library.properties, which tells a library quorbel-export wrote.
inline constexpr const char* Arduino_library_mark =
    "# Written by quorbel-export: a new export replaces this folder whole.";
