#pragma once
// Helpers for tests and benchmarks that need files: temporary folders, the
// working directory, IDX fixtures and the real MNIST files. Free of any test
// framework, so the benchmarks can use them too.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace test_support {

// A new empty folder under the system's temporary folder, removed with all its
// contents when the object goes.
class Temp_dir {
public:
    Temp_dir();
    ~Temp_dir();
    Temp_dir(const Temp_dir&) = delete;
    Temp_dir& operator=(const Temp_dir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Makes `folder` the working directory until the object goes, then restores the
// one before.
class Working_directory {
public:
    explicit Working_directory(const std::filesystem::path& folder);
    ~Working_directory();
    Working_directory(const Working_directory&) = delete;
    Working_directory& operator=(const Working_directory&) = delete;

private:
    std::filesystem::path previous_;
};

// Writes the bytes to `path`, creating its folders. Throws std::runtime_error.
void Write_file(const std::filesystem::path& path, std::string_view bytes);
// The bytes of the file at `path`; empty when it cannot be read.
std::string Read(const std::filesystem::path& path);
// Runs `command` with the shell: its exit status, or -1 when it did not exit.
int Shell(const std::string& command);

// An IDX image file: the 16-byte header (magic, count, 28, 28, big-endian) and
// `count` images of 784 bytes, byte p of image k (k from 1) being pixel(k, p).
void Write_idx_images(const std::filesystem::path& path, int count,
                      const std::function<std::uint8_t(int k, int p)>& pixel, std::uint32_t magic = 2051);
// An IDX label file: the 8-byte header and `count` labels, label(k) for k from 1.
void Write_idx_labels(const std::filesystem::path& path, int count, const std::function<std::uint8_t(int k)>& label,
                      std::uint32_t magic = 2049);

// The data set of the pattern fixture: every byte tells its image and place.
std::uint8_t Pattern_train_pixel(int k, int p);
std::uint8_t Pattern_test_pixel(int k, int p);
std::uint8_t Pattern_train_label(int k);
std::uint8_t Pattern_test_label(int k);
// Writes folder/Mnist/ with the four files under the program's names, full size
// (60000 and 10000 items) and filled from the pattern above.
void Write_pattern_mnist(const std::filesystem::path& folder);

// A data folder holding Mnist/ with the four real MNIST files, decompressed from
// the folder found by scripts/find-mnist.sh under the names the program opens
// (the build's QUORBEL_MNIST_DIR), and VMproect/T-pattern-3.VM
// with the identity table: a working directory for a whole run. Prepared once
// under the temporary folder (<tmp>/quorbel-mnist) and kept for later test
// processes; the files are written under temporary names and renamed, so test
// processes running side by side never see a partial file. Without the real
// files (an empty QUORBEL_MNIST_DIR) it ends the process with status 77, which
// ctest counts as a skipped test.
const std::string& Real_mnist_folder();

// Writes folder/VMproect/T-pattern-3.VM with the identity table (x running fastest).
void Write_identity_T_pattern(const std::filesystem::path& folder);

// A data folder of its own for a whole run: the real MNIST files linked as Mnist/,
// VMproect/ with the identity table as T-pattern-3 unless asked for none, and
// whatever other tables a test writes. Removed when the object goes.
class Linked_mnist_folder {
public:
    explicit Linked_mnist_folder(bool identity_table = true);
    const std::filesystem::path& Path() const { return dir_.Path(); }
    // Writes VMproect/<name>.VM.
    void Write_table(const std::string& name, std::string_view text) const;

private:
    Temp_dir dir_;
};

}  // namespace test_support
