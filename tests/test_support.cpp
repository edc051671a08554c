/*
 * Prepares files and folders that tests run on: scratch folders, a temporary change of working
 * directory, generated IDX files and a shared copy of the real MNIST set. Generated files are
 * built whole in memory and go out through one writer, which creates parent folders and throws on
 * failure. The shared copy is made on first use under the temporary folder and reused by later
 * processes, so its files are put in place by a rename. A linked folder combines that copy with
 * tables private to one test.
 */
#include "test_support.h"

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "data/t_pattern_tables.h"

#ifndef QUORBEL_MNIST_DIR
#error "QUORBEL_MNIST_DIR must name the folder of the real MNIST files, or be empty"
#endif

namespace fs = std::filesystem;

namespace test_support {

namespace {

// The status ctest is told to count as a skipped test.
constexpr int Skipped_status = 77;

// The process id separates test processes running side by side, the random part separates a
// process from an earlier one that had the same id, and the counter separates calls within a
// process: 4242-913-0, then 4242-913-1.
std::string Unique_suffix() {
    static std::atomic<int> counter{0};
    static const unsigned random_part = std::random_device{}();
    return std::to_string(::getpid()) + "-" + std::to_string(random_part) + "-" + std::to_string(counter++);
}

// Shifts of 24, 16, 8 and 0 put the highest byte first whatever the host's byte order: 60000
// (0xEA60) becomes 00 00 EA 60.
void Put_big_endian(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Writes under a temporary name beside `path`, then renames it into place.
void Write_file_atomically(const fs::path& path, std::string_view bytes) {
    const fs::path temporary = path.string() + ".part-" + Unique_suffix();
    Write_file(temporary, bytes);
    // Both names lie in the same folder, hence on one file system, where a rename replaces an
    // existing target in one step.
    fs::rename(temporary, path);
}

void Decompress(const fs::path& source, const fs::path& target, std::uintmax_t expected_size) {
    std::error_code error;
    // The size alone decides whether an earlier result is kept. With the error code, a missing
    // target gives false instead of an exception, and decompression goes ahead.
    if (fs::is_regular_file(target, error) && fs::file_size(target, error) == expected_size) return;

    gzFile in = gzopen(source.c_str(), "rb");
    if (!in) throw std::runtime_error("cannot open " + source.string());
    std::string bytes;
    bytes.reserve(expected_size);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        // A full buffer is 1048576 bytes, so the 47040016 bytes of the training images take 44
        // full reads and one of 902672; the next returns 0 and ends the loop.
        const int got = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            gzclose(in);
            throw std::runtime_error("cannot decompress " + source.string());
        }
        if (got == 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    gzclose(in);
    // Checked before anything is written: a target of the wrong length never replaces one in
    // place, and the early return above can rely on the size.
    if (bytes.size() != expected_size)
        throw std::runtime_error(source.string() + " gives " + std::to_string(bytes.size()) + " bytes, not " +
                                 std::to_string(expected_size));
    Write_file_atomically(target, bytes);
}

}  // namespace

Temp_dir::Temp_dir() {
    path_ = fs::temp_directory_path() / ("quorbel-test-" + Unique_suffix());
    fs::create_directories(path_);
}

Temp_dir::~Temp_dir() {
    std::error_code error;
    // The error code keeps a failed removal from throwing out of the destructor, which would end
    // the process.
    fs::remove_all(path_, error);
}

// The old folder is stored before the change. The working directory belongs to the whole process,
// so nested objects must go in reverse order of creation.
Working_directory::Working_directory(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

Working_directory::~Working_directory() {
    std::error_code error;
    fs::current_path(previous_, error);
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened only sets the stream's fail state, so the caller cannot tell it
    // from an empty one.
    bytes << in.rdbuf();
    return bytes.str();
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Write_file(const fs::path& path, std::string_view bytes) {
    // A bare file name has no parent, and there is then no folder to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after the close, because buffered bytes may reach the disk only then and a full disk
    // would show up no earlier.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void Write_idx_images(const fs::path& path, int count, const std::function<std::uint8_t(int, int)>& pixel,
                      std::uint32_t magic) {
    std::string bytes;
    bytes.reserve(16 + static_cast<std::size_t>(count) * 784);
    Put_big_endian(bytes, magic);
    Put_big_endian(bytes, static_cast<std::uint32_t>(count));
    Put_big_endian(bytes, 28);
    Put_big_endian(bytes, 28);
    for (int k = 1; k <= count; ++k)
        for (int p = 0; p < 784; ++p) bytes.push_back(static_cast<char>(pixel(k, p)));
    Write_file(path, bytes);
}

void Write_idx_labels(const fs::path& path, int count, const std::function<std::uint8_t(int)>& label,
                      std::uint32_t magic) {
    std::string bytes;
    Put_big_endian(bytes, magic);
    Put_big_endian(bytes, static_cast<std::uint32_t>(count));
    for (int k = 1; k <= count; ++k) bytes.push_back(static_cast<char>(label(k)));
    Write_file(path, bytes);
}

// The cast keeps the value modulo 256: image 20, pixel 0 gives 261, stored as 5.
std::uint8_t Pattern_train_pixel(int k, int p) { return static_cast<std::uint8_t>(k * 13 + p * 7 + 1); }
std::uint8_t Pattern_test_pixel(int k, int p) { return static_cast<std::uint8_t>(k * 29 + p * 11 + 5); }
// As 7 and 10 share no factor, ten consecutive images carry each digit once: image 1 gets 0, image
// 2 gets 7.
std::uint8_t Pattern_train_label(int k) { return static_cast<std::uint8_t>((k * 7 + 3) % 10); }
std::uint8_t Pattern_test_label(int k) { return static_cast<std::uint8_t>((k * 3 + 1) % 10); }

void Write_pattern_mnist(const fs::path& folder) {
    Write_idx_images(folder / "Mnist/train-images.idx3-ubyte", 60000, Pattern_train_pixel);
    Write_idx_labels(folder / "Mnist/train-labels.idx1-ubyte", 60000, Pattern_train_label);
    Write_idx_images(folder / "Mnist/t10k-images.idx3-ubyte", 10000, Pattern_test_pixel);
    Write_idx_labels(folder / "Mnist/t10k-labels.idx1-ubyte", 10000, Pattern_test_label);
}

const std::string& Real_mnist_folder() {
    // Runs once per process, on the first call; if it throws, the next call tries again.
    static const std::string folder = [] {
        // The folder scripts/find-mnist.sh found when the build was configured: the
        // four files with their original names, gzip or plain.
        const fs::path shared = QUORBEL_MNIST_DIR;
        if (shared.empty()) {
            std::fputs("The real MNIST files were not found when the build was configured: skipped.\n"
                       "scripts/test.sh finds or downloads them (see scripts/find-mnist.sh).\n",
                       stderr);
            std::exit(Skipped_status);
        }
        const fs::path data = fs::temp_directory_path() / "quorbel-mnist";
        fs::create_directories(data / "Mnist");
        struct File {
            const char* source;
            const char* target;
            std::uintmax_t size;
        };
        // Sizes are those of the uncompressed files, header included: 16 + 60000 * 784 = 47040016
        // for images, 8 + 60000 = 60008 for labels.
        const File files[] = {
            {"train-images-idx3-ubyte.gz", "train-images.idx3-ubyte", 47040016},
            {"train-labels-idx1-ubyte.gz", "train-labels.idx1-ubyte", 60008},
            {"t10k-images-idx3-ubyte.gz", "t10k-images.idx3-ubyte", 7840016},
            {"t10k-labels-idx1-ubyte.gz", "t10k-labels.idx1-ubyte", 10008},
        };
        for (const File& file : files) {
            fs::path source = shared / file.source;
            std::error_code missing;
            if (!fs::exists(source, missing)) source.replace_extension();  // a plain copy: zlib reads it as it is
            Decompress(source, data / "Mnist" / file.target, file.size);
        }
        const fs::path table = data / "VMproect/T-pattern-3.VM";
        const std::string identity = T_pattern_text(Make_T_pattern(T_pattern_order::Identity));
        std::error_code error;
        if (!fs::is_regular_file(table, error) || fs::file_size(table, error) != identity.size()) {
            fs::create_directories(table.parent_path());
            Write_file_atomically(table, identity);
        }
        return data.string();
    }();
    return folder;
}

void Write_identity_T_pattern(const fs::path& folder) {
    Write_file(folder / "VMproect/T-pattern-3.VM", T_pattern_text(Make_T_pattern(T_pattern_order::Identity)));
}

Linked_mnist_folder::Linked_mnist_folder(bool identity_table) {
    // Only the link is private: removing this folder deletes the link and leaves the shared files.
    // VMproect is a real folder, so tables written here do not reach the shared one.
    fs::create_directory_symlink(fs::path(Real_mnist_folder()) / "Mnist", dir_.Path() / "Mnist");
    fs::create_directories(dir_.Path() / "VMproect");
    if (identity_table) Write_identity_T_pattern(dir_.Path());
}

void Linked_mnist_folder::Write_table(const std::string& name, std::string_view text) const {
    Write_file(dir_.Path() / "VMproect" / (name + ".VM"), text);
}

}  // namespace test_support
