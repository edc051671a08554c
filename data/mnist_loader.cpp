// The "Load MNIST-10" stage: the four IDX files into the image, label and target
// arrays. Headers are skipped by their fixed size and the item counts are taken
// for granted; every image is stored transposed (column by column). A label above
// 9, in either label file, stops the load: it names no digit.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "frame/handlers.h"
#include "frame/paths.h"
#include "frame/quorbel_error.h"
#include "frame/stage_frame.h"

namespace {

constexpr int Image_bytes = Image_side * Image_side;
constexpr int Image_header = 16;
constexpr int Label_header = 8;
// Items per read request and per progress step: the file is read in blocks of
// 1000 items at their fixed offsets, so the window is pumped between two reads
// exactly where a byte-by-byte reader would pump it.
constexpr int Block_items = 1000;

// One block of images: reused by every load, never reallocated.
std::uint8_t Block[Block_items * Image_bytes];

bool Load_running = false;

std::string Full_path(const char* path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? std::string(path) : full.lexically_normal().string();
}

// The items of a file after its fixed header, for the words of a read error.
struct File_layout {
    const char* item;  // "image", "label"
    long header;
    long item_bytes;
};
constexpr File_layout Image_layout{"image", Image_header, Image_bytes};
constexpr File_layout Label_layout{"label", Label_header, 1};

// The window's text is the platform's fixed one; the detail names the file and the item.
[[noreturn]] void Stream_read_error(std::string detail) { throw Quorbel_error("Stream read error", std::move(detail)); }

// A data file opened for reading; closed when it goes out of scope, on every path.
class Input_file {
public:
    explicit Input_file(const char* path) : path_(path), file_(std::fopen(path, "rb")) {
        if (!file_) {
            const int reason = errno;
            throw Quorbel_error("Cannot open file \"" + Full_path(path) + "\". " + std::strerror(reason));
        }
    }

    // Reads up to `size` bytes from the absolute offset; fewer only where the file
    // ends. A failing device is a read error like a missing byte.
    std::size_t Read_at(long offset, std::uint8_t* buffer, std::size_t size) {
        errno = 0;
        if (std::fseek(file_.get(), offset, SEEK_SET) != 0) Read_failed();
        const std::size_t got = std::fread(buffer, 1, size, file_.get());
        if (got < size && std::ferror(file_.get())) Read_failed();
        return got;
    }

    // The file holds `item` of `items` only in part, or not at all.
    [[noreturn]] void Ends_in(File_layout layout, int item, int items) const {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path_, error);
        const std::string need = std::to_string(items) + " " + layout.item + "s need " +
                                 std::to_string(layout.header + layout.item_bytes * items) + " bytes";
        std::string text = "the file \"" + Full_path(path_) + "\" ";
        if (!error && size == 0) text += "is empty: " + need;
        else {
            text += !error && size < static_cast<std::uintmax_t>(layout.header)
                        ? "ends in its " + std::to_string(layout.header) + "-byte header"
                        : "ends in " + std::string(layout.item) + " " + std::to_string(item) + " of " +
                              std::to_string(items);
            if (!error) text += ": it has " + std::to_string(size) + " bytes, and " + need;
        }
        Stream_read_error(text);
    }

    const char* Path() const { return path_; }

private:
    [[noreturn]] void Read_failed() const {
        const int reason = errno;
        Stream_read_error("reading the file \"" + Full_path(path_) + "\" failed" +
                          (reason ? std::string(": ") + std::strerror(reason) : std::string()));
    }

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const char* path_;
    std::unique_ptr<std::FILE, Closer> file_;
};

void Show_progress(Program& p, const char* prefix, int k) {
    p.ui.Set_text(Control::Load_progress, prefix + std::to_string(k));
    p.ui.Pump_events();
}

// File byte 28·r + c of an image goes to record byte 1 + 28·c + r.
void Place_image(const std::uint8_t* pixels, Image_record& record) {
    for (int r = 0; r < Image_side; ++r)
        for (int c = 0; c < Image_side; ++c) record[1 + Image_side * c + r] = pixels[Image_side * r + c];
}

// The first `count` file bytes of an image that the file cut short.
void Place_partial_image(const std::uint8_t* pixels, std::size_t count, Image_record& record) {
    for (std::size_t p = 0; p < count; ++p) record[1 + Image_side * (p % Image_side) + p / Image_side] = pixels[p];
}

template <int N>
void Read_images(Program& p, const char* path, Bounded_array<Image_record, 1, N>& images, const char* prefix) {
    Input_file file(path);
    for (int first = 1; first <= N; first += Block_items) {
        const int items = std::min(Block_items, N - first + 1);
        const std::size_t got =
            file.Read_at(Image_header + static_cast<long>(Image_bytes) * (first - 1), Block,
                         static_cast<std::size_t>(items) * Image_bytes);
        for (int k = first; k < first + items; ++k) {
            const std::size_t start = static_cast<std::size_t>(k - first) * Image_bytes;
            if (got < start + Image_bytes) {
                if (got > start) Place_partial_image(Block + start, got - start, images[k]);
                file.Ends_in(Image_layout, k, N);
            }
            Place_image(Block + start, images[k]);
            if (k % 1000 == 0) Show_progress(p, prefix, k);
        }
    }
}

// Reads the labels; `store` files label L of item k and may refuse it.
template <int N, class Store>
void Read_labels(Program& p, const char* path, const char* prefix, Store&& store) {
    Input_file file(path);
    for (int first = 1; first <= N; first += Block_items) {
        const int items = std::min(Block_items, N - first + 1);
        const std::size_t got =
            file.Read_at(Label_header + (first - 1), Block, static_cast<std::size_t>(items));
        for (int k = first; k < first + items; ++k) {
            if (static_cast<std::size_t>(k - first) >= got) file.Ends_in(Label_layout, k, N);
            store(k, Block[k - first], file);
            if (k % 1000 == 0) Show_progress(p, prefix, k);
        }
    }
}

void Initialise(Network_state& s) {
    for (Image_record& record : s.Train_images) {
        record.fill(0);
        record[0] = 1;
    }
    for (auto& target : s.Train_targets) target.fill(0.0);
    std::ranges::fill(s.Train_labels, std::uint8_t{0});
    for (Image_record& record : s.Test_images) {
        record.fill(0);
        record[0] = 1;
    }
    std::ranges::fill(s.Test_labels, std::uint8_t{0});
}

// Clears the flag however the load ends.
struct Running_mark {
    Running_mark() { Load_running = true; }
    ~Running_mark() { Load_running = false; }
};

std::string Bad_label_text(const std::string& full_path, int item, int value) {
    return "Label " + std::to_string(value) + " of item " + std::to_string(item) + " in file \"" + full_path +
           "\" is not a digit 0 to 9";
}

}  // namespace

void Load_mnist_buttonClick(Program& p) {
    // Only one load at a time: it owns the open file, the arrays and the block.
    if (Load_running) return;
    const Running_mark running;

    const Stage stage{Control::Label_Load_MNIST, Control::Load_mnist_button, /*pauses=*/false,
                      /*disables_button=*/true, /*disables_first=*/true};
    Run_stage(p, stage, [&] {
        Network_state& s = p.s;
        Initialise(s);
        Read_images(p, Train_images_file, s.Train_images, "Loading Train Data ");
        Read_labels<N_train>(p, Train_labels_file, "Loading Train Label ",
                             [&](int k, std::uint8_t label, const Input_file& file) {
                                 // A label beyond 9 has no place in its target row.
                                 if (label > N_max) throw Quorbel_error(Bad_label_text(Full_path(file.Path()), k, label));
                                 s.Train_targets[k][label] = 1.0;
                                 s.Train_labels[k] = label;
                             });
        Read_images(p, Test_images_file, s.Test_images, "Loading Test Data ");
        Read_labels<N_test>(p, Test_labels_file, "Loading Test Label ",
                            [&](int k, std::uint8_t label, const Input_file& file) {
                                // Such an image could never be counted correct.
                                if (label > N_max) throw Quorbel_error(Bad_label_text(Full_path(file.Path()), k, label));
                                s.Test_labels[k] = label;
                            });
        s.Mnist_pending = false;
    });
    View_trainClick(p);
}
