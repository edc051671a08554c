// The T-pattern reader, the tables the quorbel-tpattern command writes, and the
// two operations that turn a stored image into the network's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "frame/quorbel_error.h"
#include "data/input_vector.h"
#include "data/t_pattern_tables.h"
#include "program_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

using Pair = std::pair<int, int>;

// Builds the text of a pair list, one pair after another: {5, 6} gives "5 6" and a line feed. The
// optional arguments vary what stands between x and y, after y and at the line end, so one list
// can be written in every layout the reader must accept or refuse. The count line is not included.
std::string Lines(const std::vector<Pair>& pairs, const std::string& separator = " ",
                  const std::string& after = "", const std::string& line_end = "\n") {
    std::string text;
    for (const auto& [x, y] : pairs) text += std::to_string(x) + separator + std::to_string(y) + after + line_end;
    return text;
}

// The 784 pairs with x running fastest: (1,1), (2,1), ..., (28,28).
std::vector<Pair> Identity_pairs() {
    std::vector<Pair> pairs;
    for (int y = 1; y <= 28; ++y)
        for (int x = 1; x <= 28; ++x) pairs.emplace_back(x, y);
    return pairs;
}

// The 784 pairs with y running fastest: (1,1), (1,2), ..., (28,28).
std::vector<Pair> Row_pairs() {
    std::vector<Pair> pairs;
    for (int x = 1; x <= 28; ++x)
        for (int y = 1; y <= 28; ++y) pairs.emplace_back(x, y);
    return pairs;
}

// Takes the list by value, so the caller's list is unchanged and calls can be nested to alter
// several entries. The entry number counts from 1, as in the reader's messages.
std::vector<Pair> With(std::vector<Pair> pairs, int entry, Pair value) {
    pairs[entry - 1] = value;
    return pairs;
}

// Copies the 1-based table into a 0-based vector, so element 0 of the result is entry 1.
std::vector<Pair> Table_of(const Network_state& s) {
    std::vector<Pair> table;
    for (int i = 1; i <= Y_max; ++i) table.emplace_back(s.T_pattern[i].x, s.T_pattern[i].y);
    return table;
}

// Keeps apart the two ways the stage reports trouble: an exception that ends it, and messages
// shown in the window while it runs to its end.
struct Read_result {
    std::string error;  // the error that ended the stage, empty if none
    std::string detail;  // its detail
    std::vector<std::string> messages;
};

// The tests run the real button handler in a temporary working directory, where it looks for
// VMproect. The table, the count and Files_ok live in s and carry over between reads within a
// test, so a test sets them to known values before each read that depends on them.
struct T_pattern_read : ::testing::Test {
    Temp_dir dir;
    Headless_program h;
    Network_state& s = h.s;
    std::optional<Working_directory> cwd;

    void SetUp() override { cwd.emplace(dir.Path()); }

    // Writes the file as VMproect/<name>.VM, names it in Edit3 and runs the stage.
    Read_result Read(const std::string& content, const std::string& name = "T-pattern-3") {
        Write_file(dir.Path() / ("VMproect/" + name + ".VM"), content);
        return Run(name);
    }

    // Runs the stage without writing a file, so a test can also name one that does not exist.
    Read_result Run(const std::string& name) {
        h.window.Set_text(Control::Edit3, name);
        // The window keeps the messages of all runs. Remembering their number beforehand lets the
        // result hold just those of this run, also when the stage throws.
        const std::size_t before = h.window.Messages().size();
        Read_result result;
        try {
            // Only Quorbel_error is caught; an exception of another type leaves this function and
            // fails the test.
            Load_Tpattern_buttonClick(h.program);
        } catch (const Quorbel_error& e) {
            result.error = e.what();
            result.detail = e.Detail();
        }
        result.messages.assign(h.window.Messages().begin() + static_cast<long>(before), h.window.Messages().end());
        return result;
    }

    // Needs a list of at least 784 pairs. It sets the table alone; the count and Files_ok keep
    // their values.
    void Start_from(const std::vector<Pair>& pairs) {
        for (int i = 1; i <= Y_max; ++i) s.T_pattern[i] = {pairs[i - 1].first, pairs[i - 1].second};
    }
};

// The content is a function, so the text of a case is built when the case runs and can combine the
// lists with `count` from the test's scope.
struct Reading_case {
    const char* name;
    std::function<std::string()> content;
    std::vector<Pair> expected;  // the whole table afterwards
};

// Every pair of the row order but the first.
std::string Rows_after_first() {
    // Lets a case write entry 1 in its own way and complete the other 783 entries normally.
    const std::vector<Pair> rows = Row_pairs();
    return Lines(std::vector<Pair>(rows.begin() + 1, rows.end()));
}

TEST_F(T_pattern_read, UsableFilesFollowTheReadingRules) {
    const std::string count = "784\n";
    // Each case isolates one rule. After y, or after the count, everything up to the line feed is
    // skipped, so "1 1\r9 9" gives just (1, 1). A number may have 32 characters: 31 zeros and a 1
    // are still 1. The literal with the byte-order mark is split before 784 because a hex escape
    // would otherwise take in the digits that follow it.
    const Reading_case cases[] = {
        {"identity", [&] { return count + Lines(Identity_pairs()); }, Identity_pairs()},
        {"row order", [&] { return count + Lines(Row_pairs()); }, Row_pairs()},
        {"pairs split over two lines", [&] { return count + Lines(Row_pairs(), "\n"); }, Row_pairs()},
        {"text after the pairs and the count",
         [&] { return "784 pairs follow\n" + Lines(Row_pairs(), " ", " \tand 17 18 more"); }, Row_pairs()},
        {"CR LF line ends", [&] { return "784\r\n" + Lines(Row_pairs(), " ", "", "\r\n"); }, Row_pairs()},
        {"blank lines, tabs and control characters before numbers",
         [&] { return "\n\n \t784\n" + Lines(Row_pairs(), "\t\x01\x1F\v\f "); }, Row_pairs()},
        {"a lone CR does not end the count's line", [&] { return "784\r5 5\n" + Lines(Row_pairs()); }, Row_pairs()},
        {"a lone CR does not end a pair's line", [&] { return count + "1 1\r9 9\n" + Rows_after_first(); },
         Row_pairs()},
        {"signs and leading zeros", [&] { return "+0784\n+1 +02\n" + Rows_after_first(); },
         With(Row_pairs(), 1, {1, 2})},
        {"a number of exactly 32 characters", [&] { return count + std::string(31, '0') + "1 3\n" + Rows_after_first(); },
         With(Row_pairs(), 1, {1, 3})},
        {"a byte-order mark at the start", [&] { return "\xEF\xBB\xBF" + count + Lines(Row_pairs()); }, Row_pairs()},
        {"a byte-order mark and CR LF", [&] { return "\xEF\xBB\xBF" "784\r\n" + Lines(Row_pairs(), " ", "", "\r\n"); },
         Row_pairs()},
    };
    for (const Reading_case& c : cases) {
        SCOPED_TRACE(c.name);
        // (3, 3) is a valid pixel, so an entry that the reader skipped would pass the range check;
        // the comparison of the whole table is what reveals it.
        Start_from(std::vector<Pair>(784, Pair{3, 3}));
        s.Files_ok = true;
        const Read_result result = Read(c.content());
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(s.T_pattern_count, 784);
        EXPECT_EQ(Table_of(s), c.expected);
        EXPECT_TRUE(s.Files_ok);
        EXPECT_EQ(result.messages, std::vector<std::string>{});
        // Black again means that the stage ran to its end; during the read the label is aqua.
        EXPECT_EQ(h.window.Font_color(Control::Label_Load_T), Black);
    }
}

// Entries beyond the count are not touched. Whether the table is usable depends on all 784 entries
// as they stand after the read, so the same short file is accepted over a whole table and refused
// over a fresh one.
TEST_F(T_pattern_read, ShortCountsKeepTheOtherEntries) {
    struct Case {
        const char* name;
        std::string content;
        bool earlier_table;  // whether a whole table was read before
        std::vector<Pair> expected;
        int count;
        std::string message;  // empty: the table is usable
    };
    const std::vector<Pair> rows = Row_pairs();
    const std::vector<Pair> zeros(784, Pair{0, 0});
    // The pairs (5, 6) and (7, 8) now occur twice in the table, which is still expected to be
    // usable: the check covers the range 1 to 28, not duplicates.
    std::vector<Pair> two_then_rows = rows;
    two_then_rows[0] = {5, 6};
    two_then_rows[1] = {7, 8};
    std::vector<Pair> two_then_zeros = zeros;
    two_then_zeros[0] = {5, 6};
    two_then_zeros[1] = {7, 8};
    // The message names the first entry out of range. With two pairs read over zeros that is entry
    // 3, and the reason given is the short count, not a wrong pair in the file.
    const std::string refused_2 =
        "T-pattern entry 3 is (0, 0): x and y must be 1 to 28. The entry was not read: the T-pattern file "
        "\"VMproect/T-pattern-3.VM\" gives 2 of the 784 pairs";
    const std::string refused_none =
        "T-pattern entry 1 is (0, 0): x and y must be 1 to 28. The entry was not read: the T-pattern file "
        "\"VMproect/T-pattern-3.VM\" gives 0 of the 784 pairs";
    // A negative count is stored as it was read and gives no pairs; the message explains it in
    // words of its own instead of "gives -1 of the 784 pairs".
    const std::string refused_negative =
        "T-pattern entry 1 is (0, 0): x and y must be 1 to 28. The entry was not read: the count in the T-pattern "
        "file \"VMproect/T-pattern-3.VM\" is -1, which gives no pairs";
    const Case cases[] = {
        {"count 0 after a whole table", "0\n1 1\n", true, rows, 0, ""},
        {"count -1 after a whole table", "-1\n", true, rows, -1, ""},
        {"count 2 after a whole table", "2\n5 6\n7 8\n9 9\n", true, two_then_rows, 2, ""},
        {"count 0 on a fresh table", "0\n", false, zeros, 0, refused_none},
        {"count -1 on a fresh table", "-1\n", false, zeros, -1, refused_negative},
        {"count 2 on a fresh table", "2\n5 6\n7 8\n", false, two_then_zeros, 2, refused_2},
        {"an empty file reads a count of 0", "", true, rows, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start_from(c.earlier_table ? rows : zeros);
        s.Files_ok = true;
        const Read_result result = Read(c.content);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(s.T_pattern_count, c.count);
        EXPECT_EQ(Table_of(s), c.expected);
        // An empty message stands for a usable table, so one field decides both the expected flag
        // and the expected list of messages.
        EXPECT_EQ(s.Files_ok, c.message.empty());
        EXPECT_EQ(result.messages, c.message.empty() ? std::vector<std::string>{} : std::vector{c.message});
    }
}

TEST_F(T_pattern_read, UnusableTablesAreReportedOnceAndEndTheRun) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<Pair> expected;
        int count;
        std::string message;
    };
    const std::vector<Pair> rows = Row_pairs();
    std::vector<Pair> short_file = rows;
    // Entries 501 to 784 keep the zeros that the table starts with when the file holds 500 pairs.
    for (int i = 501; i <= 784; ++i) short_file[i - 1] = {0, 0};
    std::vector<Pair> ends_after_x = short_file;
    // Index 500 is entry 501. Its x is stored as soon as it is read, so a file that ends before
    // the y leaves (9, 0).
    ends_after_x[500] = {9, 0};
    const std::string file = "the T-pattern file \"VMproect/T-pattern-3.VM\"";
    const std::vector<Pair> zeros(784, Pair{0, 0});
    const std::vector<Pair> first_three(rows.begin(), rows.begin() + 3), after_three(rows.begin() + 3, rows.end());
    const std::vector<Pair> first_nine(rows.begin(), rows.begin() + 9);
    // Starts at index 10, which is entry 11, so the case can write entry 10 itself with a number
    // that is too long.
    const std::string after_ten = Lines(std::vector<Pair>(rows.begin() + 10, rows.end()));
    std::vector<Pair> nine_then_zeros = zeros;
    std::copy(first_nine.begin(), first_nine.end(), nine_then_zeros.begin());
    // Expected when the first three lines end in CR alone. Entry 1 takes (1, 1) and then skips to
    // the first line feed, which ends the fourth line, so rows 2 to 4 are lost. Entry 2 gets the
    // fifth row, the remaining 780 pairs fill entries 2 to 781, and the file ends before entry
    // 782.
    std::vector<Pair> shifted = zeros;
    shifted[0] = rows[0];
    std::copy(rows.begin() + 4, rows.end(), shifted.begin() + 1);
    // The stage reports one problem even where several exist: entries 700 and 701 are both out of
    // range, and entry 700 is named. A count of 785 is refused although the 784 pairs read are all
    // valid. A number of 33 characters stops the reading at that point: an x that is too long
    // leaves (0, 0), a y that is too long leaves (12, 0), and nothing after it is read.
    const Case cases[] = {
        {"a file that ends after 500 pairs",
         "784\n" + Lines(std::vector<Pair>(rows.begin(), rows.begin() + 500)), short_file, 784,
         "T-pattern entry 501 is (0, 0): x and y must be 1 to 28. The T-pattern file \"VMproect/T-pattern-3.VM\" "
         "ends early, in entry 501 of the 784 pairs its count gives"},
        {"a file that ends after an x", "784\n" + Lines(std::vector<Pair>(rows.begin(), rows.begin() + 500)) + "9",
         ends_after_x, 784,
         "T-pattern entry 501 is (9, 0): x and y must be 1 to 28. The T-pattern file \"VMproect/T-pattern-3.VM\" "
         "ends early, in entry 501 of the 784 pairs its count gives"},
        {"an entry (0, 5)", "784\n" + Lines(With(rows, 40, {0, 5})), With(rows, 40, {0, 5}), 784,
         "T-pattern entry 40 is (0, 5): x and y must be 1 to 28 (" + file + ")"},
        {"an entry (29, 1)", "784\n" + Lines(With(With(rows, 700, {29, 1}), 701, {1, -3})),
         With(With(rows, 700, {29, 1}), 701, {1, -3}), 784,
         "T-pattern entry 700 is (29, 1): x and y must be 1 to 28 (" + file + ")"},
        {"a count of 785", "785\n" + Lines(rows) + "99 99\n", rows, 785,
         "The count 785 in " + file + " is more than the 784 pairs of a table; only the first 784 were read"},
        // Cut after 32 characters, the rest would be read as the next number: (12, 3).
        {"an x of 33 characters", "784\n" + Lines(first_nine) + std::string(30, '0') + "123 5\n" + after_ten,
         nine_then_zeros, 784, "T-pattern entry 10 has a number of more than 32 characters (" + file + ")"},
        {"a y of 33 characters", "784\n" + Lines(first_nine) + "12 " + std::string(33, '1') + "\n" + after_ten,
         With(nine_then_zeros, 10, {12, 0}), 784,
         "T-pattern entry 10 has a number of more than 32 characters (" + file + ")"},
        {"a count of 33 characters", std::string(30, '0') + "784\n" + Lines(rows), zeros, 5,
         "The count in " + file + " has more than 32 characters"},
        // A lone CR does not end a line: the count's line runs to the end of the file.
        {"CR alone as the line end", "784\r" + Lines(rows, " ", "", "\r"), zeros, 784,
         "T-pattern entry 1 is (0, 0): x and y must be 1 to 28. The T-pattern file \"VMproect/T-pattern-3.VM\" "
         "ends the line of the count with a CR alone, which does not end a line, so all up to the next line feed "
         "(or the end of the file) was skipped"},
        // Three lines end in CR alone: entry 1's line takes in the next three.
        {"CR alone on three lines", "784\n" + Lines(first_three, " ", "", "\r") + Lines(after_three), shifted, 784,
         "T-pattern entry 782 is (0, 0): x and y must be 1 to 28. The T-pattern file \"VMproect/T-pattern-3.VM\" "
         "ends the line of entry 1 with a CR alone, which does not end a line, so all up to the next line feed "
         "(or the end of the file) was skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start_from(std::vector<Pair>(784, Pair{0, 0}));
        // 5 occurs as a count in none of the files, so finding it afterwards proves that the count
        // was not stored, as in the case with a count of 33 characters.
        s.T_pattern_count = 5;
        s.Files_ok = true;
        const Read_result result = Read(c.content);
        EXPECT_EQ(result.error, "");
        // The count lies right after the table: a 785th pair must not reach it.
        EXPECT_EQ(s.T_pattern_count, c.count);
        EXPECT_EQ(Table_of(s), c.expected);
        // These tables do not throw. The stage clears Files_ok, shows the message and restores the
        // label, so the run ends by the flag and not by an exception.
        EXPECT_FALSE(s.Files_ok);
        EXPECT_EQ(result.messages, std::vector{c.message});
        EXPECT_EQ(h.window.Font_color(Control::Label_Load_T), Black);
    }
}

// Builds the detail of a number that cannot be read. Bytes above 127 have to be passed as they
// appear in the report, written out as \xC3 and not as the byte itself.
std::string Gives(const std::string& text, const std::string& place) {
    return "the T-pattern file \"VMproect/T-pattern-3.VM\" gives \"" + text + "\" for " + place +
           ", which is not a whole number of 32 bits";
}

// A text that is no 32-bit number throws, unlike a number out of range, which is stored and
// reported by a message. Pairs read before it stay in the table.
TEST_F(T_pattern_read, ABadNumberEndsTheStageWithInvalidNumericInput) {
    struct Case {
        const char* name;
        std::string content;
        int entries_read;  // whole entries that hold their new values
        int count;
        std::string detail;  // the place, for a report with room for it
    };
    const std::vector<Pair> rows = Row_pairs();
    const std::string first_ten = Lines(std::vector<Pair>(rows.begin(), rows.begin() + 10));
    // The count keeps its preset 5 only where the count itself is bad; in the other cases 784 was
    // stored before the bad pair was met. 2147483648 is one above the largest 32-bit value, and
    // -2147483649 one below the smallest.
    const Case cases[] = {
        {"letters for the count", "abc\n", 0, 5, Gives("abc", "the count")},
        {"a decimal point", "784\n" + first_ten + "1.5 2\n", 10, 784, Gives("1.5", "entry 11")},
        {"letters after digits", "784\n" + first_ten + "12a 2\n", 10, 784, Gives("12a", "entry 11")},
        {"a sign alone", "784\n" + first_ten + "- 2\n", 10, 784, Gives("-", "entry 11")},
        {"two signs", "784\n" + first_ten + "3 --2\n", 10, 784, Gives("--2", "entry 11")},
        {"hexadecimal", "784\n" + first_ten + "$1C 2\n", 10, 784, Gives("$1C", "entry 11")},
        {"beyond 32 bits", "784\n" + first_ten + "2147483648 2\n", 10, 784, Gives("2147483648", "entry 11")},
        {"a character above 127", "784\n" + first_ten + "1\xC3\xA9 2\n", 10, 784, Gives("1\\xC3\\xA9", "entry 11")},
        {"a count beyond 32 bits", "-2147483649\n", 0, 5, Gives("-2147483649", "the count")},
        // Only the file's first bytes can be a byte-order mark.
        {"a byte-order mark after the count", "784\n\xEF\xBB\xBF" + first_ten, 0, 784,
         Gives("\\xEF\\xBB\\xBF1", "entry 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start_from(std::vector<Pair>(784, Pair{4, 4}));
        s.T_pattern_count = 5;
        s.Files_ok = true;
        const Read_result result = Read(c.content);
        EXPECT_EQ(result.error, "Invalid numeric input");
        EXPECT_EQ(result.detail, c.detail);
        EXPECT_EQ(s.T_pattern_count, c.count);
        const std::vector<Pair> table = Table_of(s);
        for (int i = 0; i < c.entries_read; ++i) EXPECT_EQ(table[i], rows[i]) << "entry " << i + 1;
        // Index entries_read is the bad entry itself, which may already hold a new x, as with "3
        // --2". The check therefore looks one further: after 10 whole entries it reads index 11,
        // which is entry 12.
        EXPECT_EQ(table[c.entries_read + 1], Pair(4, 4)) << "entries after the bad line keep their values";
        // The exception leaves the stage before the table is judged and before the label is set
        // back, so the flag stays true, no message appears and the label stays aqua.
        EXPECT_TRUE(s.Files_ok);
        EXPECT_TRUE(result.messages.empty());
        EXPECT_EQ(h.window.Font_color(Control::Label_Load_T), Aqua);
    }
    // The extremes of 32 bits are numbers, though no pixels.
    const Read_result extremes = Read("2\n2147483647 -2147483648\n1 1\n");
    EXPECT_EQ(extremes.error, "");
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int, so
    // the direct form would have a wider type.
    EXPECT_EQ(Table_of(s)[0], Pair(2147483647, -2147483647 - 1));
}

TEST_F(T_pattern_read, AMissingFileSaysNoFileAndLeavesTheTable) {
    Start_from(Row_pairs());
    s.T_pattern_count = 784;
    s.Files_ok = true;
    // Cleared before Run, so the expected log begins with the Set_text by which Run itself enters
    // the name.
    h.window.Clear_calls();
    const Read_result result = Run("no such table");
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.messages, std::vector<std::string>{"No File"});
    EXPECT_FALSE(s.Files_ok);
    // The file is opened before anything is stored, so a missing one changes neither the table nor
    // the count; only Files_ok tells the caller that the stage failed.
    EXPECT_EQ(Table_of(s), Row_pairs());
    EXPECT_EQ(s.T_pattern_count, 784);
    EXPECT_EQ(h.window.Calls(), (std::vector<std::string>{
                                    "Set_text Edit3 no such table", "Set_font_color Label_Load_T 0,255,255", "Pump", "Pause 1000",
                                    "Message No File", "Set_font_color Label_Load_T 0,0,0", "Pump"}));
}

TEST_F(T_pattern_read, TheFileNameIsTheEditTextExactlyAsTyped) {
    // The extension is appended even if the name already has it: "T-pattern-3.VM" reads
    // "T-pattern-3.VM.VM". Blanks at both ends belong to the name.
    for (const std::string& name : {std::string(" spaced name "), std::string(""), std::string("T-pattern-3.VM")}) {
        SCOPED_TRACE("'" + name + "'");
        Write_file(dir.Path() / ("VMproect/" + name + ".VM"), "784\n" + Lines(Row_pairs()));
        Start_from(std::vector<Pair>(784, Pair{0, 0}));
        s.Files_ok = true;
        const Read_result result = Run(name);
        EXPECT_EQ(result.messages, std::vector<std::string>{});
        EXPECT_EQ(Table_of(s), Row_pairs());
        // Removing the file makes each round depend on its own file and not on one left by an
        // earlier round.
        fs::remove(dir.Path() / ("VMproect/" + name + ".VM"));
    }
    // A trimmed name is another file.
    Write_file(dir.Path() / "VMproect/T.VM", "784\n" + Lines(Row_pairs()));
    // T.VM exists, so "No File" can only mean that the leading blank was kept.
    EXPECT_EQ(Run(" T").messages, std::vector<std::string>{"No File"});
}

TEST(T_pattern_tables, TheCommandsTablesReadBackAndCoverEveryPixel) {
    Temp_dir dir;
    Working_directory inside(dir.Path());
    Headless_program h;
    h.program.options.Pauses = false;
    struct Case {
        T_pattern_order order;
        std::uint32_t seed;
        // Empty for the random orders, which are checked by their properties instead of against a
        // fixed table.
        std::optional<std::vector<Pair>> expected;
    };
    const Case cases[] = {
        {T_pattern_order::Identity, 0, Identity_pairs()},
        {T_pattern_order::Rows, 0, Row_pairs()},
        {T_pattern_order::Random, 1, std::nullopt},
        {T_pattern_order::Random, 2, std::nullopt},
    };
    std::set<std::vector<Pair>> tables;
    for (const Case& c : cases) {
        // Order and seed are packed into one number for the trace, with the seed as the last
        // digit.
        SCOPED_TRACE(static_cast<int>(c.order) * 10 + static_cast<int>(c.seed));
        const std::string text = T_pattern_text(Make_T_pattern(c.order, c.seed));
        EXPECT_EQ(text.substr(0, 4), "784\n");
        Write_file(dir.Path() / "VMproect/T-pattern-3.VM", text);
        // The flag is set before each read, so a true value afterwards means that this read did
        // not clear it.
        h.s.Files_ok = true;
        Load_Tpattern_buttonClick(h.program);
        EXPECT_TRUE(h.s.Files_ok);
        const std::vector<Pair> table = Table_of(h.s);
        if (c.expected) {
            EXPECT_EQ(table, *c.expected);
        }
        // The range check limits each pair to one of 28 * 28 = 784 pixels. With 784 different
        // pairs in 784 entries, each pixel must occur exactly once.
        EXPECT_EQ(std::set<Pair>(table.begin(), table.end()).size(), 784u) << "every pixel exactly once";
        tables.insert(table);
    }
    // The set keeps equal tables once, so four members show that identity, rows and the two seeds
    // all differ. The comparison below covers the other half: the same seed gives the same text
    // again.
    EXPECT_EQ(tables.size(), 4u) << "each seed gives its own permutation";
    EXPECT_EQ(T_pattern_text(Make_T_pattern(T_pattern_order::Random, 7)),
              T_pattern_text(Make_T_pattern(T_pattern_order::Random, 7)));
}

// Apply_T_pattern's result; its table (Pixel_order_of) names the same byte
// for each input, as the low and high bytes of the pixels' indices reordered show.
Image_record Reordered(const Network_state& s, const Image_record& source) {
    // An index up to 784 does not fit in a byte, so it is sent through the reordering in two
    // halves. Index 784 becomes low 16 and high 3, and 16 + 256 * 3 gives it back, which shows
    // where each output byte came from.
    Image_record result, low, high, index_low, index_high;
    Apply_T_pattern(s, source, result);
    for (int i = 0; i <= Y_max; ++i) {
        index_low[i] = static_cast<std::uint8_t>(i & 0xff);
        index_high[i] = static_cast<std::uint8_t>(i >> 8);
    }
    Apply_T_pattern(s, index_low, low);
    Apply_T_pattern(s, index_high, high);
    const Pixel_order order = Pixel_order_of(s);
    EXPECT_EQ(order[0], 0);
    // Starts at 1 because Apply_T_pattern writes the bias 1 into element 0 whatever the source
    // holds, so low[0] and high[0] carry no index.
    for (int i = 1; i <= Y_max; ++i) EXPECT_EQ(order[i], low[i] + 256 * high[i]) << "input " << i << " by the table";
    return result;
}

TEST(Input_vector, TheTwoExampleTablesReorderTheRecord) {
    Headless_program h;
    Image_record source;
    // Stepping by the odd number 37 modulo 256 gives 256 different bytes before the sequence
    // repeats, so pixels that are neighbours in a row or a column differ and a mix-up becomes
    // visible.
    for (int i = 0; i <= Y_max; ++i) source[i] = static_cast<std::uint8_t>(i * 37 + 11);
    source[0] = 77;  // never read
    Image_record result;

    h.Identity_pattern();
    result = Reordered(h.s, source);
    EXPECT_EQ(result[0], 1);
    for (int i = 1; i <= Y_max; ++i) EXPECT_EQ(result[i], source[i]) << i;

    // A pair (x, y) selects record byte 28 * (y - 1) + x. With y running fastest, input 2 is (1,
    // 2) and takes byte 29, the second pixel of the top row. This undoes the column-wise storage.
    const std::vector<Pair> rows = Row_pairs();
    for (int i = 1; i <= Y_max; ++i) h.s.T_pattern[i] = {rows[i - 1].first, rows[i - 1].second};
    result = Reordered(h.s, source);
    EXPECT_EQ(result[0], 1);
    // Inputs 1 to 28 are the top row from left to right: file bytes 0 to 27.
    for (int c = 0; c < 28; ++c) EXPECT_EQ(result[1 + c], source[1 + 28 * c]) << "column " << c;
    // Input 1 + p must be file byte p for the whole image. For p = 29, row 1 and column 1, the
    // source index is 1 + 28 * 1 + 1 = 30.
    for (int p = 0; p < 784; ++p) ASSERT_EQ(result[1 + p], source[1 + 28 * (p % 28) + p / 28]) << "file byte " << p;
}

TEST(Input_vector, BytesBecomeTheirShareOf255) {
    Image_record record{};
    record[0] = 0;  // not read: the bias is always 1.0
    record[1] = 51;
    record[2] = 255;
    record[784] = 1;
    Bounded_array<double, 0, Y_max> vector;
    // -1.0 is no possible share of 255, so an element that the conversion left out would be
    // noticed.
    for (double& v : vector) v = -1.0;
    To_input_vector(record, vector);
    EXPECT_EQ(vector[0], 1.0);
    // The doubles are compared exactly. 51 / 255 is one fifth, and a correctly rounded division
    // gives the same double as the literal 0.2; multiplying by a rounded 1.0 / 255.0 need not end
    // on the same bits.
    EXPECT_EQ(vector[1], 0.2);
    EXPECT_EQ(vector[2], 1.0);
    EXPECT_EQ(vector[784], 1.0 / 255.0);
    for (int k = 3; k < 784; ++k) EXPECT_EQ(vector[k], 0.0) << k;
}

}  // namespace
