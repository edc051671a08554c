// The MNIST loader on any four files. The loader reads 60000 training and 10000
// test items whatever the files say, so the input describes each file by a short
// head and a length: a file can be missing, a folder, the head alone, or the head
// followed by zeros up to its full length, short of it or beyond it. The padding
// is a hole in a sparse file, so a complete data set costs little disk.
//
// Input: four control bytes (one per file, in the order the loader opens them),
// four 16-bit little-endian head lengths, then the heads one after the other.
// Control byte c: c & 7 is the kind (below), c >> 3 an amount 0..31.
//
// What must hold: no crash and no sanitizer report; the load either completes,
// exactly when every file is there at full length with all labels 0..9, or
// stops with the error of the first fault in reading order - the open error, the
// stream read error or the bad label - with the arrays holding what was read,
// Mnist_pending still set, the caption aqua, the button disabled and no digit drawn.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "frame/handlers.h"
#include "app/headless_window.h"
#include "frame/paths.h"
#include "frame/quorbel_error.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

enum Kind { Missing, Head_only, Short, Longer, Folder, Head_only_too, Short_too, Complete };

struct File_plan {
    const char* path = nullptr;
    std::size_t header = 0;
    std::size_t item_bytes = 0;
    int items = 0;
    std::size_t full = 0;  // header + all items
    Kind kind = Missing;
    std::string head;
    std::size_t length = 0;  // of the file, when it is one

    bool Is_file() const { return kind != Missing && kind != Folder; }
    // Byte `offset` of the file as written; valid below `length`.
    std::uint8_t Byte(std::size_t offset) const {
        return offset < head.size() ? static_cast<std::uint8_t>(head[offset]) : 0;
    }
};

File_plan Plan(const char* path, std::size_t header, std::size_t item_bytes, int items) {
    File_plan plan;
    plan.path = path;
    plan.header = header;
    plan.item_bytes = item_bytes;
    plan.items = items;
    plan.full = header + item_bytes * static_cast<std::size_t>(items);
    return plan;
}

struct Fixture {
    std::unique_ptr<Network_state> state = Make_network_state();
    Hidden_cache cache;
};
Fixture* fixture = nullptr;

std::string Full_path(const char* path) { return fs::absolute(path).lexically_normal().string(); }

void Lay_out(File_plan& f, std::uint8_t control) {
    f.kind = static_cast<Kind>(control & 7);
    const std::size_t amount = control >> 3;
    // Image files fall short by a few images and odd bytes, label files by a few labels.
    const std::size_t shortfall = 1 + amount * (f.item_bytes == 1 ? 17 : 331);
    switch (f.kind) {
        case Missing:
        case Folder: f.length = 0; break;
        case Head_only:
        case Head_only_too: f.length = f.head.size(); break;
        case Short:
        case Short_too: f.length = f.full - shortfall; break;
        case Longer: f.length = f.full + amount; break;
        case Complete: f.length = f.full; break;
    }
    if (f.head.size() > f.length) f.head.resize(f.length);
}

void Write(const File_plan& f) {
    std::error_code error;
    fs::remove_all(f.path, error);
    if (f.kind == Missing) return;
    if (f.kind == Folder) {
        fs::create_directory(f.path);
        return;
    }
    fuzz_support::Write_file(f.path, f.head);
    if (f.length > f.head.size() && ::truncate(f.path, static_cast<off_t>(f.length)) != 0)
        fuzz_support::Fail(__FILE__, __LINE__, "truncate", std::string("cannot extend ") + f.path);
}

// The error the loader must give, or none for a complete load, and the number of
// the training label at which it stops (0 when the labels are not reached or all read).
struct Expected {
    std::optional<std::string> error;
    int failing_label = 0;
};

Expected Predict(const File_plan files[4]) {
    Expected e;
    for (int i = 0; i < 4; ++i) {
        const File_plan& f = files[i];
        if (f.kind == Missing) {
            e.error = "Cannot open file \"" + Full_path(f.path) + "\". " + std::strerror(ENOENT);
            return e;
        }
        if (f.kind == Folder) {
            e.error = "Stream read error";
            return e;
        }
        if (i == 1 || i == 3) {
            for (int k = 1; k <= f.items; ++k) {
                const std::size_t at = f.header + static_cast<std::size_t>(k - 1);
                if (at >= f.length) {
                    e.error = "Stream read error";
                    if (i == 1) e.failing_label = k;
                    return e;
                }
                if (f.Byte(at) > N_max) {
                    e.error = "Label " + std::to_string(f.Byte(at)) + " of item " + std::to_string(k) + " in file \"" +
                              Full_path(f.path) + "\" is not a digit 0 to 9";
                    if (i == 1) e.failing_label = k;
                    return e;
                }
            }
        } else if (f.length < f.full) {
            e.error = "Stream read error";
            return e;
        }
    }
    return e;
}

// The image bytes of the head are in their transposed places.
void Check_images(const File_plan& f, const Bounded_array<Image_record, 1, N_train>* train,
                  const Bounded_array<Image_record, 1, N_test>* test) {
    for (std::size_t q = f.header; q < f.head.size(); ++q) {
        const std::size_t p = (q - f.header) % 784;
        const int k = static_cast<int>((q - f.header) / 784) + 1;
        const Image_record& record = train ? (*train)[k] : (*test)[k];
        const std::size_t r = p / Image_side, c = p % Image_side;
        FUZZ_CHECK(record[1 + Image_side * c + r] == f.Byte(q),
                   std::string(f.path) + ": file byte " + std::to_string(q) + " not in its place");
    }
}

// Every record, label and target row after a complete load.
void Check_complete_load(const Network_state& s, const File_plan& test_labels) {
    for (int k = 1; k <= N_train; ++k) {
        const int label = s.Train_labels[k];
        FUZZ_CHECK(label <= N_max, "training label " + std::to_string(label) + " stored");
        FUZZ_CHECK(s.Train_images[k][0] == 1, "byte 0 of training image " + std::to_string(k));
        for (int d = 0; d <= N_max; ++d)
            FUZZ_CHECK(s.Train_targets[k][d] == (d == label ? 1.0 : 0.0), "target row " + std::to_string(k));
    }
    for (int k = 1; k <= N_test; ++k) {
        FUZZ_CHECK(s.Test_images[k][0] == 1, "byte 0 of test image " + std::to_string(k));
        FUZZ_CHECK(s.Test_labels[k] == test_labels.Byte(test_labels.header + k - 1), "test label " + std::to_string(k));
        FUZZ_CHECK(s.Test_labels[k] <= N_max, "test label " + std::to_string(s.Test_labels[k]) + " stored");
    }
}

// The training labels read before the one at which the load stopped (0: all were read).
void Check_read_labels(const Network_state& s, const File_plan& labels, int failing_label) {
    const int read = failing_label ? failing_label - 1 : N_train;
    for (int k = 1; k <= read; ++k) {
        const std::uint8_t label = labels.Byte(labels.header + k - 1);
        FUZZ_CHECK(s.Train_labels[k] == label, "training label " + std::to_string(k) + " before the fault");
        FUZZ_CHECK(s.Train_targets[k][label] == 1.0, "target row " + std::to_string(k) + " before the fault");
    }
    if (failing_label) {
        const int k = failing_label;
        FUZZ_CHECK(s.Train_labels[k] == 0, "the failing label " + std::to_string(k) + " was stored");
        for (int d = 0; d <= N_max; ++d)
            FUZZ_CHECK(s.Train_targets[k][d] == 0.0, "the failing label's target row was written");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Enter_private_folder();
    fs::create_directories("Mnist");
    fixture = new Fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 12) return -1;  // not kept in the corpus
    File_plan files[4] = {
        Plan(Train_images_file, 16, 784, N_train),
        Plan(Train_labels_file, 8, 1, N_train),
        Plan(Test_images_file, 16, 784, N_test),
        Plan(Test_labels_file, 8, 1, N_test),
    };
    std::size_t at = 12;
    for (int i = 0; i < 4; ++i) {
        const std::size_t wanted = data[4 + 2 * i] | (std::size_t{data[5 + 2 * i]} << 8);
        const std::size_t taken = std::min(wanted, size - at);
        files[i].head.assign(reinterpret_cast<const char*>(data + at), taken);
        at += taken;
        Lay_out(files[i], data[i]);
        Write(files[i]);
    }
    const Expected expected = Predict(files);

    Network_state& s = *fixture->state;
    s.Mnist_pending = true;
    Headless_window window;
    window.Record_calls = false;
    window.Pause = [](int) {};
    Program p(s, window, fixture->cache);
    p.Picture_bitmap.Set_size(280, 280);

    std::optional<std::string> error;
    std::string detail;
    try {
        Load_mnist_buttonClick(p);
    } catch (const Quorbel_error& e) {
        error = e.what();
        detail = e.Detail();
    }
    // A read error names the file it happened in, which is the first faulty one.
    if (error == "Stream read error") {
        const File_plan* faulty = nullptr;
        for (const File_plan& f : files)
            if (!faulty && (f.kind == Folder || f.length < f.full)) faulty = &f;
        FUZZ_CHECK(faulty && detail.find("\"" + Full_path(faulty->path) + "\"") != std::string::npos,
                   "the read error's detail \"" + detail + "\" does not name the file");
    }

    FUZZ_CHECK(error == expected.error, "the load gave \"" + error.value_or("no error") + "\", expected \"" +
                                            expected.error.value_or("no error") + "\"");
    FUZZ_CHECK(window.Messages().empty(), "the loader showed a message");

    if (!error) {
        FUZZ_CHECK(!s.Mnist_pending, "a complete load left Mnist_pending set");
        FUZZ_CHECK(window.Font_color(Control::Label_Load_MNIST) == Black, "caption not black after a load");
        FUZZ_CHECK(window.Enabled(Control::Load_mnist_button), "button disabled after a load");
        FUZZ_CHECK(window.Painted() != nullptr, "no digit drawn after a load");
        Check_complete_load(s, files[3]);
        Check_images(files[0], &s.Train_images, nullptr);
        Check_images(files[2], nullptr, &s.Test_images);
        return 0;
    }

    FUZZ_CHECK(s.Mnist_pending, "a failed load cleared Mnist_pending");
    FUZZ_CHECK(window.Font_color(Control::Label_Load_MNIST) == Aqua, "caption not aqua after a failed load");
    FUZZ_CHECK(!window.Enabled(Control::Load_mnist_button), "button enabled after a failed load");
    FUZZ_CHECK(window.Painted() == nullptr, "a digit drawn after a failed load");
    // What was read before the fault is in place.
    if (files[0].Is_file()) Check_images(files[0], &s.Train_images, nullptr);
    if (files[0].Is_file() && files[0].length >= files[0].full && files[1].Is_file()) {
        Check_read_labels(s, files[1], expected.failing_label);
    }
    return 0;
}
