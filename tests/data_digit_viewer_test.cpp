// The digit viewer: the bitmap pixel by pixel, the two View operations with their
// edits, and the load that a View press starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "frame/quorbel_error.h"
#include "data/digit_viewer.h"
#include "program_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

constexpr Rgb Green{0, 128, 0};

// Byte values at the edges of the seven levels, with the colour of each.
const std::map<int, Rgb> Value_colour = {
    {0, {255, 255, 255}},  {21, {255, 255, 255}}, {22, {250, 192, 0}},  {63, {250, 192, 0}},
    {64, {255, 117, 0}},   {106, {255, 117, 0}},  {107, {252, 100, 0}}, {148, {252, 100, 0}},
    {149, {215, 53, 2}},   {191, {215, 53, 2}},   {192, {182, 34, 3}},  {233, {182, 34, 3}},
    {234, {128, 17, 0}},   {255, {128, 17, 0}},
};

// The pixel of row r, column c (from 0, as the file numbers them) of the test digit:
// the fourteen values in turn, so that every row holds every level.
int Test_digit_value(int r, int c) {
    // As 28 is twice the fourteen values, the index comes to c % 14 in every row: column 0 gives 0
    // and column 27 gives 255. Adding or removing an entry in the map changes this pattern.
    const int index = (r * 28 + c) % static_cast<int>(Value_colour.size());
    // The map is ordered by key, so the index walks the values from 0 up to 255.
    return std::next(Value_colour.begin(), index)->first;
}

// Stores a digit given row by row as the loader would: pixel (r, c) in byte 1 + 28c + r.
template <class Value>
void Store_digit(Image_record& record, Value value) {
    record[0] = 1;
    // Columns are stored one after the other. Row 3, column 17 goes to byte 1 + 476 + 3 = 480.
    for (int r = 0; r < 28; ++r)
        for (int c = 0; c < 28; ++c) record[1 + 28 * c + r] = static_cast<std::uint8_t>(value(r, c));
}

// Fills the images in memory and clears Mnist_pending, so a View press draws at once and no files
// are needed.
struct Viewer : ::testing::Test {
    Headless_program h;
    // Refers into h and therefore has to be declared after it.
    Network_state& s = h.s;

    void SetUp() override {
        s.Mnist_pending = false;
        // Each image tells its number in its first byte and its label.
        for (int n = 1; n <= N_train; ++n) {
            // Byte 1 is the pixel of row 0, column 0, which a press carries to Picture[1][1]. The
            // remainder keeps the number within a byte: 60000 % 251 = 11.
            s.Train_images[n][1] = static_cast<std::uint8_t>(n % 251);
            s.Train_labels[n] = static_cast<std::uint8_t>(n % 10);
        }
        for (int n = 1; n <= N_test; ++n) {
            s.Test_images[n][1] = static_cast<std::uint8_t>(n % 241);
            // The shift by 5 gives training and test digits of the same number different labels:
            // number 22 has label 2 in one set and 7 in the other.
            s.Test_labels[n] = static_cast<std::uint8_t>((n + 5) % 10);
        }
    }
};

TEST_F(Viewer, DrawsEveryCellFramedInGreenAndFilledByItsLevel) {
    // Digit 22 is the one that a press on View_train shows when the test leaves Edit1 alone.
    Store_digit(s.Train_images[22], Test_digit_value);
    View_trainClick(h.program);

    const Bitmap& bitmap = h.program.Picture_bitmap;
    ASSERT_EQ(bitmap.Width(), 280);
    ASSERT_EQ(bitmap.Height(), 280);
    int wrong = 0;
    for (int y = 0; y < 280; ++y) {
        for (int x = 0; x < 280; ++x) {
            const int r = y / 10, c = x / 10;
            // Each cell of 10 by 10 pixels has its own one-pixel border, so neighbouring cells
            // meet in a green line two pixels wide, such as x = 9 and x = 10.
            const bool frame = x % 10 == 0 || x % 10 == 9 || y % 10 == 0 || y % 10 == 9;
            const Rgb expected = frame ? Green : Value_colour.at(Test_digit_value(r, c));
            // The counter goes up only on a mismatch. The first five are reported one by one, the
            // rest only counted, so a broken drawing does not flood the output with 78400
            // messages.
            if (!(bitmap.Pixel(x, y) == expected) && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") of the cell of row " << r << ", column " << c;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(h.window.Painted(), &h.program.Picture_bitmap);

    // The file's first pixel fills the top-left cell, the end of its first row the top-right one.
    EXPECT_EQ(bitmap.Pixel(5, 5), Value_colour.at(Test_digit_value(0, 0)));
    EXPECT_EQ(bitmap.Pixel(275, 5), Value_colour.at(Test_digit_value(0, 27)));
    for (int x : {0, 9, 10, 19, 270, 279}) EXPECT_EQ(bitmap.Pixel(x, 4), Green) << x;
}

TEST_F(Viewer, LevelsChangeBetweenTheEdgeValues) {
    struct Case {
        int value;
        Rgb colour;
    };
    const Case cases[] = {
        {21, {255, 255, 255}}, {22, {250, 192, 0}},  {63, {250, 192, 0}},   {64, {255, 117, 0}},
        {106, {255, 117, 0}},  {107, {252, 100, 0}}, {148, {252, 100, 0}},  {149, {215, 53, 2}},
        {191, {215, 53, 2}},   {192, {182, 34, 3}},  {233, {182, 34, 3}},   {234, {128, 17, 0}},
        {255, {128, 17, 0}},   {0, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Only one cell gets the value under test; the others hold 0 and are drawn white.
        Store_digit(s.Test_images[1], [&](int r, int col) { return r == 3 && col == 17 ? c.value : 0; });
        View_testClick(h.program);
        // Row 3, column 17: the cell from (170, 30) to (180, 40).
        EXPECT_EQ(h.program.Picture_bitmap.Pixel(171, 31), c.colour);
        // Pixels (171, 31) and (178, 38) are opposite corners of the filled part, just inside the
        // frame.
        EXPECT_EQ(h.program.Picture_bitmap.Pixel(178, 38), c.colour);
        EXPECT_EQ(h.program.Picture_bitmap.Pixel(170, 35), Green);
        EXPECT_EQ(h.program.Picture_bitmap.Pixel(175, 39), Green);
        // This pixel belongs to the next cell, column 18, so the colour must not spill over the
        // frame.
        EXPECT_EQ(h.program.Picture_bitmap.Pixel(181, 31), White);
    }
}

// Text that is no number brings a message; a number outside the data set falls back silently. In
// both cases the edit is rewritten with the default, 22 or 1. Accepted text stays as typed, so $10
// shows digit 16 and still reads $10.
TEST_F(Viewer, TheEditsNumberTheDigitAndFallBackToTheDefault) {
    struct Case {
        Control edit;
        const char* text;
        int shown;                   // the digit drawn
        const char* edit_after;      // the edit's text afterwards
        const char* message;         // the conversion message, or empty
    };
    const Case cases[] = {
        {Control::Edit1, "22", 22, "22", ""},
        {Control::Edit1, "", 22, "22", "'' is not a valid integer value"},
        {Control::Edit1, "abc", 22, "22", "'abc' is not a valid integer value"},
        {Control::Edit1, "0", 22, "22", ""},
        {Control::Edit1, "60001", 22, "22", ""},
        {Control::Edit1, "-5", 22, "22", ""},
        {Control::Edit1, "60000", 60000, "60000", ""},
        {Control::Edit1, "1", 1, "1", ""},
        {Control::Edit1, " 7", 7, " 7", ""},
        {Control::Edit1, "$10", 16, "$10", ""},
        {Control::Edit2, "1", 1, "1", ""},
        {Control::Edit2, "10001", 1, "1", ""},
        {Control::Edit2, "10000", 10000, "10000", ""},
        {Control::Edit2, "", 1, "1", "'' is not a valid integer value"},
        {Control::Edit2, "9999999999", 1, "1", "'9999999999' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        const bool train = c.edit == Control::Edit1;
        SCOPED_TRACE(std::string(train ? "Edit1 '" : "Edit2 '") + c.text + "'");
        h.window.Set_text(c.edit, c.text);
        h.window.Clear_calls();
        // The cases share one window, and its messages pile up, so only those after this position
        // belong to the current press.
        const std::size_t messages_before = h.window.Messages().size();
        train ? View_trainClick(h.program) : View_testClick(h.program);

        // Works out the first pixel and the label that SetUp gave the expected digit. Training
        // digit 60000 has marker 11 and label 0.
        const int marker = train ? c.shown % 251 : c.shown % 241;
        const int label = train ? c.shown % 10 : (c.shown + 5) % 10;
        EXPECT_EQ(s.Picture[1][1], marker);
        EXPECT_EQ(h.window.Text(Control::Label3), std::to_string(label));
        EXPECT_EQ(h.window.Text(c.edit), c.edit_after);
        const std::vector<std::string> messages(h.window.Messages().begin() + static_cast<long>(messages_before),
                                                h.window.Messages().end());
        EXPECT_EQ(messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (*c.message) {
            // The message first, then the default in the edit, then the digit.
            const std::vector<std::string>& calls = h.window.Calls();
            ASSERT_GE(calls.size(), 2u);
            // The order is checked by position: the call list was cleared before the press, so the
            // message must be the very first call.
            EXPECT_EQ(calls[0], std::string("Message ") + c.message);
            EXPECT_EQ(calls[1], std::string("Set_text ") + (train ? "Edit1 22" : "Edit2 1"));
        }
    }
}

TEST_F(Viewer, ThePictureIsTheDigitUpright) {
    // Row r, column c of the file's image in Picture[r + 1][c + 1].
    Store_digit(s.Train_images[22], [](int r, int c) { return r * 8 + c; });
    View_trainClick(h.program);
    for (int i = 1; i <= 28; ++i)
        for (int j = 1; j <= 28; ++j) ASSERT_EQ(s.Picture[i][j], (i - 1) * 8 + (j - 1)) << i << ", " << j;
}

TEST_F(Viewer, ThePaintEventShowsTheBitmapAgain) {
    View_trainClick(h.program);
    h.window.Clear_calls();
    PaintBox3Paint(h.program);
    // The whole list is compared, so a repaint may make this one call and no other: no text is set
    // and nothing is converted again.
    EXPECT_EQ(h.window.Calls(), std::vector<std::string>{"Draw_bitmap PaintBox3 0,0"});
    EXPECT_EQ(h.window.Painted(), &h.program.Picture_bitmap);
}

// Unlike Viewer, this fixture leaves Mnist_pending alone and supplies files, so the first press
// has to load them. cwd is declared last and so is destroyed before the directory it stands in.
struct Viewer_load : ::testing::Test {
    Temp_dir dir;
    Headless_program h;
    // Optional because SetUp must write the files before the working directory changes.
    std::optional<Working_directory> cwd;

    void SetUp() override {
        Write_pattern_mnist(dir.Path());
        cwd.emplace(dir.Path());
    }

    int Count_calls(const std::string& call) const {
        return static_cast<int>(std::count(h.window.Calls().begin(), h.window.Calls().end(), call));
    }
    int Progress_texts() const {
        return static_cast<int>(std::count_if(h.window.Calls().begin(), h.window.Calls().end(), [](const auto& call) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            return call.rfind("Set_text Load_progress ", 0) == 0;
        }));
    }
};

TEST_F(Viewer_load, ViewTestingDataLoadsFirstThenDrawsBothDigits) {
    const Control guarded[] = {Control::Start_button, Control::View_train, Control::View_test};
    int pumps_while_open = 0;
    int nested_presses = 0;
    // Runs whenever the window pumps during the load, which makes it the place to look at the
    // buttons and to press them midway.
    h.window.On_pump = [&] {
        for (Control button : guarded)
            if (h.window.Enabled(button)) ++pumps_while_open;
        // A press that slips through during the load must neither load nor draw.
        if (h.s.Mnist_pending && nested_presses < 3) {
            // Counting before the presses keeps the nesting to three even if a press were to pump
            // again.
            ++nested_presses;
            View_trainClick(h.program);
            View_testClick(h.program);
        }
    };
    h.window.Set_text(Control::Edit1, "5");
    h.window.Set_text(Control::Edit2, "3");
    View_testClick(h.program);

    EXPECT_EQ(pumps_while_open, 0) << "Start and the view buttons stay disabled during the load";
    // Proves that the handler really ran during the load; without it the checks on disabled
    // buttons could pass unused.
    EXPECT_EQ(nested_presses, 3);
    EXPECT_EQ(Progress_texts(), 140);
    EXPECT_FALSE(h.s.Mnist_pending);
    EXPECT_FALSE(h.program.Loading);
    for (Control button : guarded) EXPECT_TRUE(h.window.Enabled(button));

    // Training digit 5 (the loader's own last step), then test digit 3.
    EXPECT_EQ(Count_calls("Draw_bitmap PaintBox3 0,0"), 2);
    std::vector<std::string> labels;
    // Collects the label texts in the order they were set; 16 is the length of the prefix that is
    // cut off.
    for (const std::string& call : h.window.Calls())
        if (call.rfind("Set_text Label3 ", 0) == 0) labels.push_back(call.substr(16));
    EXPECT_EQ(labels, (std::vector<std::string>{std::to_string(Pattern_train_label(5)),
                                                std::to_string(Pattern_test_label(3))}));
    // The picture holds the digit drawn last, so its first pixel comes from test digit 3.
    EXPECT_EQ(h.s.Picture[1][1], Pattern_test_pixel(3, 0));
}

TEST_F(Viewer_load, AFailedLoadGivesTheButtonsBackAndDrawsNothing) {
    // The press asks for a training digit, yet a missing test label file still stops it, since the
    // load covers both sets.
    fs::remove(dir.Path() / "Mnist/t10k-labels.idx1-ubyte");
    EXPECT_THROW(View_trainClick(h.program), Quorbel_error);
    // The flag must stay set after a failure; it is what makes the next press load again. Loading
    // must be cleared.
    EXPECT_TRUE(h.s.Mnist_pending);
    EXPECT_FALSE(h.program.Loading);
    for (Control button : {Control::Start_button, Control::View_train, Control::View_test})
        EXPECT_TRUE(h.window.Enabled(button));
    EXPECT_EQ(h.window.Painted(), nullptr);

    // The next press loads the whole data set again.
    Write_idx_labels(dir.Path() / "Mnist/t10k-labels.idx1-ubyte", 10000, Pattern_test_label);
    h.window.Clear_calls();
    View_trainClick(h.program);
    EXPECT_FALSE(h.s.Mnist_pending);
    // The same count as in an undisturbed load shows that the second attempt starts from the
    // beginning and not where the first one stopped.
    EXPECT_EQ(Progress_texts(), 140);
    EXPECT_EQ(h.window.Text(Control::Label3), std::to_string(Pattern_train_label(22)));
}

}  // namespace
