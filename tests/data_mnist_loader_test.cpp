// The MNIST loader on full-size pattern fixtures, cut or altered copies of them,
// and the real files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "frame/quorbel_error.h"
#include "program_fixture.h"
#include "test_support.h"
#include "error_of.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

// The paths are relative, so they reach whichever folder is the working directory: the fixture's
// own folder, a test's second temporary folder, or the folder of the real files.
const char* const Train_images = "Mnist/train-images.idx3-ubyte";
const char* const Train_labels = "Mnist/train-labels.idx1-ubyte";
const char* const Test_images = "Mnist/t10k-images.idx3-ubyte";
const char* const Test_labels = "Mnist/t10k-labels.idx1-ubyte";

void Resize(const char* path, std::uintmax_t size) { fs::resize_file(path, size); }

// Replaces bytes in place from a 0-based file offset. A failed ASSERT here returns from this
// helper alone; the calling test is marked as failed but runs on.
void Overwrite(const char* path, std::uintmax_t offset, const std::string& bytes) {
    // Opening for input and output together keeps the existing content; output alone would
    // truncate the file, and every byte outside the patch would be lost.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
}

// Compares a record with image k of a fixture, of which only the first `present`
// file bytes were read; counts the differing bytes and reports the first.
template <class Pixel>
int Image_mismatches(const Image_record& record, int k, Pixel pixel, int present = 784) {
    // Element 0 is the bias, which must be 1 even in a record that no file byte has reached. A
    // wrong bias counts as one mismatch.
    int mismatches = record[0] == 1 ? 0 : 1;
    for (int p = 0; p < 784; ++p) {
        // The file stores an image row by row, the record column by column with its first pixel at
        // index 1. File byte 27 is row 0, column 27, so it belongs at 1 + 28 * 27 = 757; file byte
        // 28 is row 1, column 0, and belongs at 2.
        const int r = p / 28, c = p % 28;
        // Pixels from `present` on were not read, so they must still hold 0, the value they had
        // before the load.
        const std::uint8_t expected = p < present ? pixel(k, p) : 0;
        // The counter is raised only when the bytes differ, because && skips its right side
        // otherwise. The post-increment lets the first difference through to the message and keeps
        // the later ones silent.
        if (record[1 + 28 * c + r] != expected && mismatches++ == 0)
            ADD_FAILURE() << "image " << k << ", file byte " << p << ": " << int(record[1 + 28 * c + r])
                          << " instead of " << int(expected);
    }
    return mismatches;
}

// Checks images from..to, both ends included. The 1-based number k serves both as array index and
// as argument of the pixel function, so the two must count items alike.
template <int N, class Pixel>
void Expect_images(const Bounded_array<Image_record, 1, N>& images, int from, int to, Pixel pixel) {
    // The loop gives up at the fourth bad image, so a wrong layout does not produce a message for
    // each of 60000 images.
    int bad_images = 0;
    for (int k = from; k <= to; ++k)
        if (Image_mismatches(images[k], k, pixel) != 0 && ++bad_images > 3) break;
    EXPECT_EQ(bad_images, 0);
}

// Passing 0 as `present` makes every pixel expected to be 0, so the lambda is there only to
// satisfy the template. The bias is still compared with 1, which means a blank record is not all
// zeros.
template <int N>
void Expect_blank_images(const Bounded_array<Image_record, 1, N>& images, int from) {
    int bad = 0;
    for (int k = from; k <= N; ++k)
        if (Image_mismatches(images[k], k, [](int, int) { return std::uint8_t{0}; }, 0) != 0 && ++bad > 3) break;
    EXPECT_EQ(bad, 0) << "images from " << from << " should hold their initial values";
}

// Every test starts with a complete set of four pattern files and a program that has loaded
// nothing. Members are destroyed in reverse order, so cwd goes first, while the folder that dir
// stands for still exists.
struct Mnist_load : ::testing::Test {
    Temp_dir dir;
    Headless_program h;
    Network_state& s = h.s;
    std::optional<Working_directory> cwd;

    void SetUp() override {
        // The files are written through the full path before the working directory changes; from
        // then on the relative names above refer to them.
        Write_pattern_mnist(dir.Path());
        cwd.emplace(dir.Path());
    }

    // The loader's errors name a file by its full path, so the tests build the same normalized
    // text to compare with.
    std::string Absolute(const char* path) const { return (dir.Path() / path).lexically_normal().string(); }

    // Runs the load; returns the error's text, empty when it succeeded.
    std::string Load() {
        return Error_of([&] { Load_mnist_buttonClick(h.program); });
    }

    // Picks the progress label's texts out of the window's call log, in the order they were set.
    // rfind with position 0 can match only at the start of a call, so it works as a "starts with"
    // test.
    std::vector<std::string> Progress_texts() const {
        std::vector<std::string> texts;
        const std::string prefix = "Set_text Load_progress ";
        for (const std::string& call : h.window.Calls())
            if (call.rfind(prefix, 0) == 0) texts.push_back(call.substr(prefix.size()));
        return texts;
    }

    // A load that throws leaves the window as it was during the load: still pending, the label
    // aqua and the button disabled. Nothing painted shows that control never got as far as the
    // viewer.
    void Expect_failed_state() const {
        EXPECT_TRUE(s.Mnist_pending);
        EXPECT_EQ(h.window.Font_color(Control::Label_Load_MNIST), Aqua);
        EXPECT_FALSE(h.window.Enabled(Control::Load_mnist_button));
        EXPECT_EQ(h.window.Painted(), nullptr) << "the viewer must not run after a failed load";
    }
};

TEST_F(Mnist_load, SkipsTheHeadersAndStoresEveryImageTransposed) {
    // Headers full of nonsense and extra bytes at the ends are read without complaint.
    for (const char* file : {Train_images, Test_images}) Overwrite(file, 0, std::string(16, '\xFF'));
    // A label file has an 8-byte header, an image file one of 16 bytes. Overwriting exactly these
    // lengths leaves the first item intact.
    for (const char* file : {Train_labels, Test_labels}) Overwrite(file, 0, std::string(8, '\xEE'));
    for (const char* file : {Train_images, Train_labels, Test_images, Test_labels})
        Resize(file, fs::file_size(file) + 100);

    ASSERT_EQ(Load(), "");
    Expect_images(s.Train_images, 1, N_train, Pattern_train_pixel);
    Expect_images(s.Test_images, 1, N_test, Pattern_test_pixel);
    // ASSERT ends the test at the first wrong label; EXPECT could print up to 60000 failures here.
    for (int k = 1; k <= N_train; ++k) ASSERT_EQ(s.Train_labels[k], Pattern_train_label(k)) << k;
    for (int k = 1; k <= N_test; ++k) ASSERT_EQ(s.Test_labels[k], Pattern_test_label(k)) << k;
}

TEST_F(Mnist_load, FirstRowGoesToEveryTwentyEighthByteAndFirstColumnToTheFirst28) {
    ASSERT_EQ(Load(), "");
    const Image_record& first = s.Train_images[1];
    struct Place {
        int file_byte, record_byte;
    };
    // Each pair follows from 1 + 28 * column + row. File byte 56 is row 2, column 0 and goes to 3;
    // byte 756 is row 27, column 0 and goes to 28; byte 783 is the last pixel and goes to 784.
    const Place places[] = {{0, 1}, {1, 29}, {2, 57}, {27, 757}, {28, 2}, {56, 3}, {756, 28}, {783, 784}};
    for (const Place& place : places) {
        SCOPED_TRACE(place.file_byte);
        EXPECT_EQ(first[place.record_byte], Pattern_train_pixel(1, place.file_byte));
    }
    // The formula is spelled out for one whole row and one whole column, independently of
    // Image_mismatches, so a mistake in that helper could not hide a wrong layout here.
    for (int c = 0; c < 28; ++c) EXPECT_EQ(first[1 + 28 * c], Pattern_train_pixel(1, c)) << "row 0, column " << c;
    for (int r = 0; r < 28; ++r) EXPECT_EQ(first[1 + r], Pattern_train_pixel(1, 28 * r)) << "column 0, row " << r;
}

TEST_F(Mnist_load, EveryTargetRowIsOneHotAtItsLabel) {
    // Leftovers of an earlier run must not survive the load.
    for (auto& row : s.Train_targets) row.fill(0.5);
    ASSERT_EQ(Load(), "");
    int bad_rows = 0;
    for (int k = 1; k <= N_train; ++k) {
        for (int d = 0; d <= N_max; ++d) {
            // The expected row is derived from the label that the load stored, so this checks that
            // labels and targets agree; the labels themselves are compared with the pattern in
            // another test.
            const double expected = d == s.Train_labels[k] ? 1.0 : 0.0;
            if (s.Train_targets[k][d] != expected) {
                ++bad_rows;
                ADD_FAILURE() << "row " << k << ", digit " << d << ": " << s.Train_targets[k][d];
                // One message per row is enough; the outer loop stops after the fourth bad row.
                break;
            }
        }
        if (bad_rows > 3) break;
    }
    EXPECT_EQ(bad_rows, 0);
}

TEST_F(Mnist_load, ShowsTheProgressEveryThousandItemsAndEndsWithTheViewer) {
    ASSERT_EQ(Load(), "");

    std::vector<std::string> expected;
    for (const auto& [prefix, count] : {std::pair{"Loading Train Data ", 60}, std::pair{"Loading Train Label ", 60},
                                        std::pair{"Loading Test Data ", 10}, std::pair{"Loading Test Label ", 10}})
        for (int i = 1; i <= count; ++i) expected.push_back(prefix + std::to_string(1000 * i));
    EXPECT_EQ(Progress_texts(), expected);
    // The load does not reset the progress label at its end, so the last text stays visible.
    EXPECT_EQ(h.window.Text(Control::Load_progress), "Loading Test Label 10000");

    const std::vector<std::string>& calls = h.window.Calls();
    // The log needs 3 opening calls, a text and a pump for each of the 60 + 60 + 10 + 10 = 140
    // steps, and the closing calls. The ASSERT protects the indexing below, which would run past
    // the end of a shorter log.
    ASSERT_GE(calls.size(), 3u + 2 * 140 + 3);
    const std::vector<std::string> opening(calls.begin(), calls.begin() + 3);
    EXPECT_EQ(opening, (std::vector<std::string>{"Disable Load_mnist_button",
                                                 "Set_font_color Label_Load_MNIST 0,255,255", "Pump"}));
    for (std::size_t i = 0; i < 140; ++i) {
        // Step i takes calls 3 + 2 * i and 4 + 2 * i: step 0 is calls 3 and 4, step 139 is calls
        // 281 and 282. The closing part therefore begins at 283.
        EXPECT_EQ(calls[3 + 2 * i], "Set_text Load_progress " + expected[i]);
        EXPECT_EQ(calls[4 + 2 * i], "Pump") << "after " << expected[i];
    }
    // Taking everything to the end of the log also proves that nothing follows the drawing. The
    // button and label are restored before the viewer shows training item 22.
    const std::vector<std::string> closing(calls.begin() + 283, calls.end());
    EXPECT_EQ(closing, (std::vector<std::string>{"Enable Load_mnist_button", "Set_font_color Label_Load_MNIST 0,0,0",
                                                 "Pump", "Set_text Label3 " + std::to_string(Pattern_train_label(22)),
                                                 "Draw_bitmap PaintBox3 0,0"}));

    EXPECT_FALSE(s.Mnist_pending);
    EXPECT_TRUE(h.window.Enabled(Control::Load_mnist_button));
    EXPECT_EQ(h.window.Font_color(Control::Label_Load_MNIST), Black);
    // Picture is indexed by row, then column, both from 1, so the viewer has to undo the
    // transposed storage: file byte 27 is the end of the top row, byte 756 the start of the bottom
    // row.
    EXPECT_EQ(s.Picture[1][1], Pattern_train_pixel(22, 0));
    EXPECT_EQ(s.Picture[1][28], Pattern_train_pixel(22, 27));
    EXPECT_EQ(s.Picture[28][1], Pattern_train_pixel(22, 756));
}

TEST_F(Mnist_load, ASecondLoadGivesTheSameArrays) {
    ASSERT_EQ(Load(), "");
    // The first result is kept in a second network state, because the next load writes into the
    // same arrays of s.
    const auto first = Make_network_state();
    first->Train_images = s.Train_images;
    first->Train_targets = s.Train_targets;
    first->Train_labels = s.Train_labels;
    first->Test_images = s.Test_images;
    first->Test_labels = s.Test_labels;

    // Scribble over everything; the second load must put it all back.
    for (auto& record : s.Train_images) record.fill(9);
    for (auto& row : s.Train_targets) row.fill(1.0);
    for (auto& record : s.Test_images) record.fill(9);
    // Labels are single bytes, so memset gives every one of them the value 7. The fills above also
    // destroy the bias in element 0, which the second load must therefore write again.
    std::memset(s.Train_labels.data(), 7, sizeof s.Train_labels);
    std::memset(s.Test_labels.data(), 7, sizeof s.Test_labels);
    ASSERT_EQ(Load(), "");

    // memcmp compares the arrays bit for bit, the doubles included, and a difference gives one
    // short failure instead of a dump of the whole array.
    EXPECT_EQ(std::memcmp(&first->Train_images, &s.Train_images, sizeof s.Train_images), 0);
    EXPECT_EQ(std::memcmp(&first->Train_targets, &s.Train_targets, sizeof s.Train_targets), 0);
    EXPECT_EQ(std::memcmp(&first->Train_labels, &s.Train_labels, sizeof s.Train_labels), 0);
    EXPECT_EQ(std::memcmp(&first->Test_images, &s.Test_images, sizeof s.Test_images), 0);
    EXPECT_EQ(std::memcmp(&first->Test_labels, &s.Test_labels, sizeof s.Test_labels), 0);
}

TEST_F(Mnist_load, AMissingFileStopsTheLoadWithTheOpenError) {
    struct Case {
        const char* file;
        const char* last_progress;  // the progress label when the load stops
        bool train_images, train_labels, test_images;  // which files were read before
    };
    // The cases follow the order in which the load reads: training images, training labels, test
    // images, test labels. Each flag says that the load got past that file before it met the
    // missing one.
    const Case cases[] = {
        {Train_images, "---", false, false, false},
        {Train_labels, "Loading Train Data 60000", true, false, false},
        {Test_images, "Loading Train Label 60000", true, true, false},
        {Test_labels, "Loading Test Data 10000", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Every case gets its own folder and program, so neither a removed file nor arrays filled
        // by one case can influence the next.
        Temp_dir other;
        Write_pattern_mnist(other.Path());
        fs::remove(other.Path() / c.file);
        Working_directory inside(other.Path());
        Headless_program fresh;
        const std::string error = Error_of([&] { Load_mnist_buttonClick(fresh.program); });
        const std::string full = (other.Path() / c.file).lexically_normal().string();
        EXPECT_EQ(error, "Cannot open file \"" + full + "\". No such file or directory");
        EXPECT_EQ(fresh.window.Text(Control::Load_progress), c.last_progress);
        EXPECT_TRUE(fresh.s.Mnist_pending);
        EXPECT_EQ(fresh.window.Font_color(Control::Label_Load_MNIST), Aqua);
        EXPECT_FALSE(fresh.window.Enabled(Control::Load_mnist_button));
        EXPECT_EQ(fresh.window.Painted(), nullptr);
        // What was read before stays; the rest keeps its initial values.
        if (c.train_images)
            Expect_images(fresh.s.Train_images, N_train - 1, N_train, Pattern_train_pixel);
        else
            Expect_blank_images(fresh.s.Train_images, 1);
        // 0 may also be a real label, so the target row is checked as well: its element at the
        // right digit is 1.0 only if the label was really read.
        EXPECT_EQ(fresh.s.Train_labels[N_train], c.train_labels ? Pattern_train_label(N_train) : 0);
        EXPECT_EQ(fresh.s.Train_targets[N_train][Pattern_train_label(N_train)], c.train_labels ? 1.0 : 0.0);
        if (c.test_images)
            Expect_images(fresh.s.Test_images, N_test, N_test, Pattern_test_pixel);
        else
            Expect_blank_images(fresh.s.Test_images, 1);
        // The test labels come last and are themselves the missing file in the fourth case, so no
        // case reads them.
        EXPECT_EQ(fresh.s.Test_labels[1], 0);
    }
}

TEST_F(Mnist_load, AShortTrainingImageFileStopsAtTheFirstMissingByte) {
    // Two whole images and the first 100 bytes of the third.
    Resize(Train_images, 16 + 784 * 2 + 100);
    EXPECT_EQ(Load(), "Stream read error");
    EXPECT_EQ(Image_mismatches(s.Train_images[1], 1, Pattern_train_pixel), 0);
    EXPECT_EQ(Image_mismatches(s.Train_images[2], 2, Pattern_train_pixel), 0);
    // The 100 bytes fill rows 0 to 2 (84 bytes) and 16 pixels of row 3. They stay in the record
    // although the image is incomplete, and the other 684 pixels remain 0.
    EXPECT_EQ(Image_mismatches(s.Train_images[3], 3, Pattern_train_pixel, 100), 0);
    Expect_blank_images(s.Train_images, 4);
    // A progress text appears after each full thousand, so failing in the third image leaves the
    // label's initial text.
    EXPECT_EQ(h.window.Text(Control::Load_progress), "---");
    Expect_failed_state();
}

TEST_F(Mnist_load, EveryShortFileFailsWithAStreamReadError) {
    struct Case {
        const char* file;
        std::uintmax_t size;
        const char* last_progress;
        std::string detail;  // after the file's name, for a report with room for it
    };
    // A cut at an item boundary is reported in the next item: 16 + 784 * 5000 bytes hold 5000
    // whole images, so the file ends in image 5001. The last progress text is the last full
    // thousand before that item, so image 60000 missing one byte leaves 59000.
    const Case cases[] = {
        {Train_images, 0, "---", "is empty: 60000 images need 47040016 bytes"},
        {Train_images, 10, "---", "ends in its 16-byte header: it has 10 bytes, and 60000 images need 47040016 bytes"},
        {Train_images, 16 + 784 * 60000 - 1, "Loading Train Data 59000",  // one byte short
         "ends in image 60000 of 60000: it has 47040015 bytes, and 60000 images need 47040016 bytes"},
        {Train_labels, 8 + 1500, "Loading Train Label 1000",
         "ends in label 1501 of 60000: it has 1508 bytes, and 60000 labels need 60008 bytes"},
        {Test_images, 16 + 784 * 5000, "Loading Test Data 5000",
         "ends in image 5001 of 10000: it has 3920016 bytes, and 10000 images need 7840016 bytes"},
        {Test_labels, 8 + 9999, "Loading Test Label 9000",
         "ends in label 10000 of 10000: it has 10007 bytes, and 10000 labels need 10008 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " cut to " + std::to_string(c.size));
        Temp_dir other;
        Write_pattern_mnist(other.Path());
        fs::resize_file(other.Path() / c.file, c.size);
        Working_directory inside(other.Path());
        Headless_program fresh;
        // Raised_by is used here instead of Error_of because the detail is compared too; the
        // message is the same in all six cases, and only the detail tells where the file ended.
        const Raised error = Raised_by([&] { Load_mnist_buttonClick(fresh.program); });
        EXPECT_EQ(error.message, "Stream read error");
        const std::string full = (other.Path() / c.file).lexically_normal().string();
        EXPECT_EQ(error.detail, "the file \"" + full + "\" " + c.detail);
        EXPECT_EQ(fresh.window.Text(Control::Load_progress), c.last_progress);
        EXPECT_TRUE(fresh.s.Mnist_pending);
        EXPECT_EQ(fresh.window.Font_color(Control::Label_Load_MNIST), Aqua);
        EXPECT_EQ(fresh.window.Painted(), nullptr);
    }
}

TEST_F(Mnist_load, AShortLabelFileKeepsTheLabelsReadBeforeIt) {
    Resize(Train_labels, 8 + 1500);
    EXPECT_EQ(Load(), "Stream read error");
    EXPECT_EQ(s.Train_labels[1500], Pattern_train_label(1500));
    EXPECT_EQ(s.Train_targets[1500][Pattern_train_label(1500)], 1.0);
    EXPECT_EQ(s.Train_labels[1501], 0);
    // An all-zero row shows that item 1501 was not taken as a label 0, which would have set
    // element 0 to 1.0.
    for (int d = 0; d <= N_max; ++d) EXPECT_EQ(s.Train_targets[1501][d], 0.0);
    Expect_blank_images(s.Test_images, 1);
    Expect_failed_state();
}

TEST_F(Mnist_load, ALabelAboveNineStopsTheLoadWithoutWritingOutsideItsRow) {
    for (const std::uint8_t bad : {std::uint8_t{10}, std::uint8_t{255}}) {
        SCOPED_TRACE(int(bad));
        // Item k lies at offset 8 + k - 1. The second round overwrites the same byte of the
        // fixture's file, so the files need no rebuilding, while the program is new each time.
        Overwrite(Train_labels, 8 + 1499, std::string(1, static_cast<char>(bad)));  // item 1500
        Headless_program fresh;
        const std::string error = Error_of([&] { Load_mnist_buttonClick(fresh.program); });
        // to_string turns the byte into a number, so 10 appears as "10" and not as a line feed.
        EXPECT_EQ(error, "Label " + std::to_string(bad) + " of item 1500 in file \"" + Absolute(Train_labels) +
                             "\" is not a digit 0 to 9");
        EXPECT_EQ(fresh.s.Train_labels[1499], Pattern_train_label(1499));
        EXPECT_EQ(fresh.s.Train_labels[1500], 0);
        // Rows lie one after another in memory, so element 10 of row 1500 would be element 0 of
        // row 1501. That is why the neighbouring rows are checked too. The refused item's own row
        // stays all zero.
        for (int k : {1500, 1501, 1502})
            for (int d = 0; d <= N_max; ++d) EXPECT_EQ(fresh.s.Train_targets[k][d], 0.0) << "row " << k << " digit " << d;
        EXPECT_TRUE(fresh.s.Mnist_pending);
        EXPECT_EQ(fresh.window.Font_color(Control::Label_Load_MNIST), Aqua);
        EXPECT_FALSE(fresh.window.Enabled(Control::Load_mnist_button));
        EXPECT_EQ(fresh.window.Text(Control::Load_progress), "Loading Train Label 1000");
    }
}

// Opening a directory for reading can succeed on Linux, where the failure comes with the first
// read. The error is therefore the read error with the system's reason, not the open error of a
// missing file.
TEST_F(Mnist_load, AFolderInPlaceOfAFileIsAReadError) {
    fs::remove(Test_images);
    fs::create_directory(Test_images);
    Headless_program fresh;
    const Raised error = Raised_by([&] { Load_mnist_buttonClick(fresh.program); });
    EXPECT_EQ(error.message, "Stream read error");
    EXPECT_EQ(error.detail, "reading the file \"" + Absolute(Test_images) + "\" failed: Is a directory");
    EXPECT_EQ(fresh.window.Text(Control::Load_progress), "Loading Train Label 60000");
}

// A test label above 9 is refused like a training label: no digit has it, so its
// image could never be counted correct.
TEST_F(Mnist_load, ATestLabelAboveNineStopsTheLoad) {
    for (const std::uint8_t bad : {std::uint8_t{10}, std::uint8_t{200}}) {
        SCOPED_TRACE(int(bad));
        Overwrite(Test_labels, 8 + 4999, std::string(1, static_cast<char>(bad)));  // item 5000
        Headless_program fresh;
        const std::string error = Error_of([&] { Load_mnist_buttonClick(fresh.program); });
        EXPECT_EQ(error, "Label " + std::to_string(bad) + " of item 5000 in file \"" + Absolute(Test_labels) +
                             "\" is not a digit 0 to 9");
        // The label is checked before it is stored: item 4999 has its value, item 5000 still holds
        // 0. The progress stays at 4000 because the fifth thousand was not completed.
        EXPECT_EQ(fresh.s.Test_labels[4999], Pattern_test_label(4999));
        EXPECT_EQ(fresh.s.Test_labels[5000], 0);
        EXPECT_TRUE(fresh.s.Mnist_pending);
        EXPECT_EQ(fresh.window.Font_color(Control::Label_Load_MNIST), Aqua);
        EXPECT_EQ(fresh.window.Text(Control::Load_progress), "Loading Test Label 4000");
        EXPECT_EQ(fresh.window.Painted(), nullptr);
    }
}

TEST_F(Mnist_load, ALoadAskedForWhileOneRunsIsRefused) {
    int nested = 0;
    // The hook runs inside the load, whenever it pumps messages. The first pump belongs to the
    // opening and each later one follows a progress text, so the sixth, where `nested` is 5, comes
    // after "Loading Train Data 5000". The counter moves on, so the click happens once.
    h.window.On_pump = [&] {
        if (nested++ == 5) Load_mnist_buttonClick(h.program);
    };
    ASSERT_EQ(Load(), "");
    // A second load running inside the first would have added progress texts of its own to the
    // 140.
    EXPECT_EQ(Progress_texts().size(), 140u);
    EXPECT_FALSE(s.Mnist_pending);
}

TEST(Real_mnist, LoadsTheOriginalFiles) {
    Working_directory inside(Real_mnist_folder());
    Headless_program h;
    Load_mnist_buttonClick(h.program);
    Network_state& s = h.s;

    int bias_bad = 0;
    // The comparison yields 0 or 1, so the sum counts the records whose bias is wrong.
    for (const Image_record& record : s.Train_images) bias_bad += record[0] != 1;
    for (const Image_record& record : s.Test_images) bias_bad += record[0] != 1;
    EXPECT_EQ(bias_bad, 0);
    EXPECT_EQ((std::vector<int>{s.Train_labels[1], s.Train_labels[2], s.Train_labels[3], s.Train_labels[4],
                                s.Train_labels[5]}),
              (std::vector<int>{5, 0, 4, 1, 9}));
    EXPECT_EQ((std::vector<int>{s.Test_labels[1], s.Test_labels[2], s.Test_labels[3], s.Test_labels[4],
                                s.Test_labels[5]}),
              (std::vector<int>{7, 2, 1, 0, 4}));
    int digits[10] = {};
    // The load refuses labels above 9, so the index stays inside the ten counters. The expected
    // counts add up to 60000, which shows that every label was counted once.
    for (std::uint8_t label : s.Train_labels) ++digits[label];
    // The class sizes of the training set.
    EXPECT_EQ(std::vector<int>(digits, digits + 10),
              (std::vector<int>{5923, 6742, 5958, 6131, 5842, 5421, 5918, 6265, 5851, 5949}));

    h.window.Clear_calls();
    // The viewer for test images starts at the first one, whose label 7 was checked above.
    View_testClick(h.program);
    EXPECT_EQ(h.window.Text(Control::Label3), "7");
}

}  // namespace
