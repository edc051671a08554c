/*
 * Builds an Arduino library around an exported network and puts it on disk. Export_arduino_library
 * drives the work: it settles the library's name, reads the test images, loads the network, picks
 * the arithmetic and makes the C export, and leaves Write_library_folder for last, so that a
 * refusal in an earlier step leaves the library folder untouched. Between these steps the library
 * is a list of paths and strings held in memory. Two functions depend on one text: Properties puts
 * Arduino_library_mark on the first line, and Written_by_us looks for it there before an older
 * library is replaced.
 */
#include "app/export/arduino_library.h"

#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#include "app/export/compile_check.h"
#include "app/record/network_file.h"
#include "frame/paths.h"
#include "frame/quorbel_error.h"

namespace fs = std::filesystem;

namespace {

// An IDX file's header: its magic number and its sizes, big-endian 32-bit words.
std::vector<std::uint32_t> Idx_header(std::ifstream& in, int words) {
    // A short read gives an empty list rather than a partial one, so the caller must compare the
    // size with `words` before it indexes the result.
    std::vector<std::uint32_t> header;
    for (int k = 0; k < words; ++k) {
        unsigned char b[4];
        if (!in.read(reinterpret_cast<char*>(b), 4)) return {};
        // The bytes are widened to 32 bits before the shift, since a first byte of 128 or more
        // shifted by 24 does not fit a signed int. Bytes 0, 0, 8, 3 give 8 * 256 + 3 = 2051.
        header.push_back(std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3]);
    }
    return header;
}

// Gives an open stream or throws, so Read_test_images can go straight to the headers. Binary mode
// keeps pixel bytes from being translated as text.
std::ifstream Open(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Quorbel_error("quorbel-export: cannot open the test file \"" + path.string() + "\" (" +
                            std::strerror(errno) + ")");
    return in;
}

// Being noreturn, it ends the check that calls it: the lines after a check in Read_test_images may
// rely on what was checked.
[[noreturn]] void Refuse(const fs::path& path, const std::string& why) {
    throw Quorbel_error("quorbel-export: \"" + path.string() + "\" " + why);
}

// `held` is the count the file's header claims, not what was read; Read_test_images still meets a
// file that ends early in its loop.
std::string Fewer(std::uint32_t held, int count, const char* what) {
    return "holds " + std::to_string(held) + " " + what + ", fewer than the " + std::to_string(count) + " asked for";
}

// The values, `per_line` to a line, each right-aligned in `width` places.
template <class T>
std::string Table_rows(const T& values, std::size_t per_line, const std::string& indent, std::size_t width) {
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // An unsigned char is promoted to int here, so a pixel comes out as its number and not as
        // a character.
        std::string v = std::to_string(values[k]);
        // The sizes are unsigned, so the subtraction must not run when the text is already as wide
        // as `width`: it would wrap to a huge count of spaces.
        v.insert(0, v.size() < width ? width - v.size() : 0, ' ');
        // The separator goes in front of a value, so the last one has no comma or line end after
        // it and the caller can close the brace at once. With 28 to a line, value 28 starts the
        // second line after ",\n".
        text += (k % per_line == 0 ? (k ? ",\n" : "") + indent : ",") + v;
    }
    return text;
}

// The C type's own spelling, for the library's description and the sketch's texts; Real_name
// writes "long-double" with a hyphen instead.
const char* Real_word(Export_real real) {
    return real == Export_real::Float ? "float" : real == Export_real::Double ? "double" : "long double";
}

std::string Properties(const std::string& name, const std::string& network, Export_real real, int algorithm,
                       const Network_file& n) {
    // The mark has to stay the first line, without anything before it: Written_by_us compares that
    // line whole, and a library without it would be refused at the next export to the same folder.
    return std::string(Arduino_library_mark) + "\nname=" + name +
           "\nversion=1.0.0\nauthor=quorbel-export\nmaintainer=quorbel-export\n"
           "sentence=The " +
           network + " network for MNIST digits: Algorithm-" + std::to_string(algorithm) + " in " + Real_word(real) +
           ".\n"
           "paragraph=int quorbel_classify(const unsigned char pixels[784]) gives the digit of a 28 x 28 image. "
           "Trained " +
           std::to_string(n.Epochs_run) + (n.Epochs_run == 1 ? " epoch" : " epochs") + " with seed " +
           std::to_string(n.Seed) +
           "; src/quorbel_network.h gives its memory. The example Classify runs it on MNIST test images.\n"
           "category=Data Processing\nurl=\narchitectures=*\nincludes=quorbel_network.h\n";
}

// What the Arduino IDE leaves out: it passes none of the flags that the
// export's header asks for, so the library's source makes those choices itself.
std::string Library_source(const std::string& source, Export_real real) {
    std::string prelude =
        "\n/* In this Arduino library: the IDE compiles in GNU C, where GCC contracts a\n"
        "   multiplication and an addition into one fused multiply-add on boards that have\n"
        "   it, which rounds once instead of twice; the pragma keeps every operation\n"
        "   rounded as on the host. */\n"
        "#if defined(__GNUC__) && !defined(__clang__)\n#pragma GCC optimize(\"fp-contract=off\")\n#endif\n";
    // Just the float export gets the flash macros, since pgm_read_float reads a four-byte float
    // while the other exports store doubles. They must come before the source includes its header,
    // whose own defaults are under #ifndef and would otherwise be taken first.
    if (real == Export_real::Float)
        prelude +=
            "/* On an AVR the constant tables stay in program memory (flash) and are read\n"
            "   from there, unless QUORBEL_CONST is defined otherwise: in RAM they would not\n"
            "   leave an ATmega328P its 2 KB. */\n"
            "#if defined(__AVR__) && !defined(QUORBEL_CONST)\n#include <avr/pgmspace.h>\n"
            "#define QUORBEL_CONST const PROGMEM\n#define QUORBEL_READ_REAL(address) pgm_read_float(address)\n"
            "#define QUORBEL_READ_INDEX(address) pgm_read_word(address)\n#endif\n";
    // After the file's first comment, before anything of the export's own.
    const std::size_t end = source.find("*/\n");
    const std::size_t at = end == std::string::npos ? 0 : end + 3;
    return source.substr(0, at) + prelude + source.substr(at);
}

std::string Images_header(const std::vector<Test_image>& images) {
    const std::string count = std::to_string(images.size());
    std::string h = "/* The first " + count +
                    " MNIST test images and their labels, in flash (PROGMEM):\n"
                    "   28 rows of 28 pixels each, from 0 (the background) to 255 (the ink), as in the\n"
                    "   IDX file. */\n"
                    "#define QUORBEL_TEST_IMAGES " +
                    count +
                    "\n\n"
                    "static const unsigned char quorbel_test_labels[QUORBEL_TEST_IMAGES] PROGMEM = {";
    // Table_rows wants a container of numbers, so the labels are copied out of the images; at 40
    // to a line, the largest permitted set of labels fills one line.
    std::vector<int> labels;
    for (const Test_image& image : images) labels.push_back(image.label);
    h += Table_rows(labels, 40, "", 2) +
         "};\n\nstatic const unsigned char quorbel_test_images[QUORBEL_TEST_IMAGES][784] PROGMEM = {\n";
    // The images are numbered from 1 in the comments, as in the sketch's printout and in the
    // errors of Read_test_images. The largest set, 40 images, takes 40 * 784 = 31360 bytes as one
    // object, below the 32767 that avr-gcc allows.
    for (std::size_t k = 0; k < images.size(); ++k)
        h += "    {/* image " + std::to_string(k + 1) + ", a " + std::to_string(images[k].label) + " */\n" +
             Table_rows(images[k].pixels, 28, "        ", 3) + "}" + (k + 1 < images.size() ? ",\n" : "\n");
    return h + "};\n";
}

// The sketch copies an image from flash with memcpy_P because quorbel_classify reads its pixels
// through an ordinary pointer. The copy and the printing lie outside the two micros() calls, so
// the time is that of the classification alone; the unsigned subtraction stays right if micros()
// wraps once in between. The work is all in setup(), so it runs once per reset.
std::string Sketch(const std::string& network, Export_real real, int algorithm, std::size_t images) {
    const std::string what = network + ", Algorithm-" + std::to_string(algorithm) + ", " + Real_word(real);
    const std::string count = std::to_string(images);
    return "// Classify: the " + what + " network of this library on the first " + count +
           "\n// MNIST test images, held in flash (test_images.h). It prints each image's digit,\n"
           "// its label and the time quorbel_classify took, in micros(), on the serial port\n"
           "// at 115200 baud, then how many were right; open the Serial Monitor at that speed.\n"
           "#include <quorbel_network.h>\n\n#include \"test_images.h\"\n\n"
           "// One image at a time in RAM: an ATmega328P has 2 KB of it.\n"
           "static unsigned char pixels[784];\n\n"
           "void setup() {\n"
           "  Serial.begin(115200);\n"
           "  Serial.println(F(\"" +
           what + ": " + count +
           " test images\"));\n"
           "  int correct = 0;\n"
           "  for (int n = 0; n < QUORBEL_TEST_IMAGES; ++n) {\n"
           "    memcpy_P(pixels, quorbel_test_images[n], sizeof pixels);\n"
           "    const int label = pgm_read_byte(&quorbel_test_labels[n]);\n"
           "    const unsigned long start = micros();\n"
           "    const int digit = quorbel_classify(pixels);\n"
           "    const unsigned long took = micros() - start;\n"
           "    if (digit == label) ++correct;\n"
           "    Serial.print(F(\"image \"));\n"
           "    Serial.print(n + 1);\n"
           "    Serial.print(F(\": digit \"));\n"
           "    Serial.print(digit);\n"
           "    Serial.print(F(\", label \"));\n"
           "    Serial.print(label);\n"
           "    Serial.print(F(\", \"));\n"
           "    Serial.print(took);\n"
           "    Serial.println(F(\" us\"));\n"
           "  }\n"
           "  Serial.print(correct);\n"
           "  Serial.print(F(\" of \"));\n"
           "  Serial.print(QUORBEL_TEST_IMAGES);\n"
           "  Serial.println(F(\" correct\"));\n"
           "}\n\n"
           "void loop() {}\n";
}

// A folder that cannot be read counts as not empty, which keeps Write_library_folder from taking
// it for one that is free to use.
bool Empty_folder(const fs::path& folder) {
    std::error_code error;
    return fs::is_empty(folder, error) && !error;
}

// The first line must equal the mark to the letter; a missing or empty library.properties, or a
// changed first line, makes the folder count as someone else's.
bool Written_by_us(const fs::path& folder) {
    std::ifstream in(folder / "library.properties");
    std::string first;
    return in && std::getline(in, first) && first == Arduino_library_mark;
}

// A new folder beside `folder`, named after it; made with the user's umask.
fs::path Folder_beside(const fs::path& folder, const std::string& what) {
    for (int k = 0;; ++k) {
        // For "/libs/Digits" and "new" in process 4711 the first try is
        // "/libs/.Digits.new-4711-0". Sharing the parent folder is what lets the finished folder
        // be moved into place by a rename.
        const fs::path path = folder.parent_path() / ("." + folder.filename().string() + "." + what + "-" +
                                                      std::to_string(::getpid()) + "-" + std::to_string(k));
        std::error_code error;
        if (fs::create_directory(path, error)) return path;
        // A name that is taken shows in two ways: a folder makes create_directory return false
        // without an error, another kind of file gives file_exists. Both lead to the next number;
        // other errors would come back for each number, so they end the loop.
        if (error && error != std::errc::file_exists)
            throw Quorbel_error("quorbel-export: cannot make a folder beside \"" + folder.string() + "\" (" +
                                error.message() + ")");
    }
}

void Write_bytes(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk shows in the stream's state before
    // the test below and not unseen in the destructor.
    out.close();
    if (error || !out) throw Quorbel_error("quorbel-export: cannot write \"" + path.string() + "\"");
}

}  // namespace

std::vector<Test_image> Read_test_images(const fs::path& data_folder, int count) {
    const fs::path images_path = data_folder / Test_images_file, labels_path = data_folder / Test_labels_file;
    std::ifstream images = Open(images_path), labels = Open(labels_path);
    const auto image_header = Idx_header(images, 4);
    // The size is tested first, since a truncated header comes back empty. The four words are the
    // magic number, the count of images, the rows and the columns.
    if (image_header.size() != 4 || image_header[0] != 2051 || image_header[2] != 28 || image_header[3] != 28)
        Refuse(images_path, "is not an IDX file of 28 x 28 images");
    if (image_header[1] < static_cast<std::uint32_t>(count))
        Refuse(images_path, Fewer(image_header[1], count, "images"));
    const auto label_header = Idx_header(labels, 2);
    if (label_header.size() != 2 || label_header[0] != 2049) Refuse(labels_path, "is not an IDX file of labels");
    if (label_header[1] < static_cast<std::uint32_t>(count))
        Refuse(labels_path, Fewer(label_header[1], count, "labels"));

    // The room is taken after both headers have promised `count` entries, and the two files are
    // then read in step, so that image k and label k stay together.
    std::vector<Test_image> out(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        Test_image& image = out[static_cast<std::size_t>(k)];
        char label = 0;
        if (!images.read(reinterpret_cast<char*>(image.pixels.data()), 784))
            Refuse(images_path, "ends within image " + std::to_string(k + 1));
        if (!labels.get(label)) Refuse(labels_path, "ends within label " + std::to_string(k + 1));
        // Through unsigned char a byte of 200 stays 200 and is refused below; as a signed char it
        // would be -56 and slip past the test for more than 9.
        image.label = static_cast<unsigned char>(label);
        if (image.label > 9)
            Refuse(labels_path, "gives label " + std::to_string(k + 1) + " as " + std::to_string(image.label) +
                                    ", which names no digit");
    }
    return out;
}

std::string Arduino_name_problem(const std::string& name) {
    // The ranges are spelled out instead of using isalnum, whose answer depends on the locale.
    const auto letter_or_digit = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    // The order matters: front() and back() are reached after the name is known not to be empty.
    bool allowed = !name.empty() && name.size() <= 63 && letter_or_digit(name.front()) && name.back() != ' ';
    for (char c : name) allowed = allowed && (letter_or_digit(c) || c == ' ' || c == '_' || c == '.' || c == '-');
    if (allowed) return "";
    return "the library's folder is named \"" + name +
           "\", which cannot name an Arduino library: a letter or digit first, then letters, digits, spaces, "
           "'_', '.' and '-', at most 63, no space at the end";
}

Library_files Arduino_library(const std::string& name, const Exported_c& c, const Network_file& n, Export_real real,
                              int algorithm, const std::vector<Test_image>& images) {
    // With P = 100 this is "Quorbel-784:100:10", the name Export_c also writes into the exported
    // files.
    const std::string network = "Quorbel-784:" + std::to_string(n.P) + ":10";
    // The header goes in as exported while the source gets the Arduino prelude. The sketch's count
    // is taken from `images` itself, so it agrees with the table in test_images.h.
    return {
        {"library.properties", Properties(name, network, real, algorithm, n)},
        {std::string("src/") + Exported_header_name, c.Header},
        {std::string("src/") + Exported_source_name, Library_source(c.Source, real)},
        {"examples/Classify/Classify.ino", Sketch(network, real, algorithm, images.size())},
        {"examples/Classify/test_images.h", Images_header(images)},
    };
}

void Write_library_folder(const fs::path& given, const Library_files& files) {
    std::error_code error;
    // The path is made absolute so that a bare "Digits" has a parent folder, where the folders
    // beside it can be made.
    fs::path folder = fs::absolute(given, error).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();  // "Lib/" is "Lib"
    // A link to a folder stays a link: the folder it leads to is replaced.
    if (!error) {
        const fs::file_status what = fs::symlink_status(folder, error);
        error.clear();  // a folder that is not there yet is made
        // A link that leads nowhere makes canonical fail, and the test below reports it.
        if (fs::is_symlink(what)) folder = fs::canonical(folder, error);
    }
    if (error)
        throw Quorbel_error("quorbel-export: \"" + given.string() + "\" cannot be followed (" + error.message() + ")");
    const bool there = fs::exists(folder, error);
    if (there && !fs::is_directory(folder, error))
        throw Quorbel_error("quorbel-export: \"" + given.string() + "\" is not a folder");
    // This is the guard against deleting a user's files: past this line the folder's contents may
    // be replaced whole.
    if (there && !Empty_folder(folder) && !Written_by_us(folder))
        throw Quorbel_error(
            "quorbel-export: \"" + given.string() +
            "\" holds files that are not a library written by quorbel-export; give a new or empty folder");
    // Just the parent is made here; the folder itself comes into being when the finished one is
    // renamed to its name.
    fs::create_directories(folder.parent_path(), error);
    if (error)
        throw Quorbel_error("quorbel-export: the folder \"" + folder.parent_path().string() + "\" cannot be made (" +
                            error.message() + ")");

    const fs::path fresh = Folder_beside(folder, "new");
    try {
        for (const auto& [path, bytes] : files) Write_bytes(fresh / path, bytes);
        // POSIX lets a folder be renamed over an empty one but not over one with contents, so an
        // older library first has to be moved out of the way.
        if (!there || Empty_folder(folder)) {
            fs::rename(fresh, folder);  // over an empty folder too
        } else {
            // The old library moves into a folder made for it, where the name "library" is sure to
            // be free. Until the new one is in place, nothing of the old one is deleted.
            const fs::path old = Folder_beside(folder, "old");
            fs::rename(folder, old / "library");
            try {
                fs::rename(fresh, folder);
            } catch (...) {
                // The old library goes back to its name before the error travels on. fs::remove
                // deletes a folder only when it is empty, so it could not take the library with
                // it.
                fs::rename(old / "library", folder);
                fs::remove(old, error);
                throw;
            }
            // The new library is in place by now, so a failure to clear away the old one is not
            // reported as a failed export.
            fs::remove_all(old, error);
        }
    } catch (const fs::filesystem_error& failure) {
        // The renames throw filesystem_error, which is reworded here with the path as the user
        // gave it; errors from Write_bytes already have their text and pass through the next
        // handler unchanged.
        fs::remove_all(fresh, error);
        throw Quorbel_error("quorbel-export: \"" + given.string() + "\" cannot be written (" +
                            failure.code().message() + ")");
    } catch (...) {
        fs::remove_all(fresh, error);
        throw;
    }
}

Export_real Arduino_real(const Network_file& network, std::optional<Export_real> given) {
    // A given arithmetic is taken as it is; whether it may differ from the network's own is left
    // to Approximation_check.
    if (given) return *given;
    const Export_real own = Own_real(network.Arithmetic);
    // No Arduino board has the x87 long double, so an x87 network has no exact library.
    if (own == Export_real::Long_double)
        throw Quorbel_error(
            "quorbel-export: the network was trained in the x87 arithmetic, which no Arduino board has; train it "
            "with quorbel-run --arithmetic float for a library that classifies as the program does, or give "
            "--real float --approximate for an approximation of this one");
    return own;
}

std::string Export_arduino_library(const std::string& network_file, const std::string& folder,
                                   const std::string& data_folder, int images, std::optional<Export_real> real_given,
                                   bool approximate, int algorithm) {
    // The same steps as in Write_library_folder, so "libs/Digits/" gives the name "Digits". A link
    // is not followed here: the library is named after the link, not after the folder it leads to.
    const fs::path absolute = fs::absolute(folder).lexically_normal();
    const std::string name = (absolute.has_filename() ? absolute : absolute.parent_path()).filename().string();
    if (const std::string problem = Arduino_name_problem(name); !problem.empty())
        throw Quorbel_error("quorbel-export: " + problem);
    const std::vector<Test_image> test_images = Read_test_images(data_folder, images);
    const auto state = Make_network_state();
    const Network_file file = Load_network(network_file, *state);
    const std::string note = Unchecked_pairs_note(file, Network_source(network_file));
    const Export_real real = Arduino_real(file, real_given);
    const std::string approximation = Approximation_check(file, *state, real, approximate);
    // The network file is quoted by its file name alone, so the exported comments do not carry the
    // folders of the user's machine.
    const Exported_c c =
        Export_c(file, *state, real, algorithm, "\"" + fs::path(network_file).filename().string() + "\"");
    // The check has to come before the next line, which replaces an older library.
    const std::string checked = Checked_before_writing(c, network_file);
    Write_library_folder(folder, Arduino_library(name, c, file, real, algorithm, test_images));
    const Export_memory memory = Memory_of(file.P, real, algorithm);
    // `approximation` is empty or ends its own line, while `note` comes without a line end and
    // gets one here.
    return (note.empty() ? "" : note + "\n") + approximation + "quorbel-export: wrote the Arduino library " + name + " to " + folder +
           " with " + std::to_string(images) + " test images (the network's RAM " + std::to_string(memory.Ram_bytes) +
           " bytes, read-only " + std::to_string(memory.Rom_bytes) + " bytes)" + checked + "\n";
}

int Arduino_image_count(const std::string& text) {
    // At most two characters, all digits, so stoi can neither throw nor overflow. "07" gives 7,
    // while "41", "+5" and "007" give 0, as "0" itself does.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int count = std::stoi(text);
    return count <= Arduino_images_max ? count : 0;
}
