// The "Load T-pattern" stage: the pixel-reordering table from the text file that
// Edit3 names.
//
// File format: a count N, then N pairs "x y" (x the row, y the column, 1..28).
// Reading rules:
//  - a UTF-8 byte-order mark at the very start is skipped: editors add one;
//  - before a number every character of code 32 or less is skipped; the number is
//    the run of characters above 32 that follows; it must be an optionally signed
//    decimal integer within 32 bits, else "Invalid numeric input";
//  - the end of the file before a number reads as 0, without an error;
//  - after the count and after each pair's second number the rest of the line is
//    skipped up to and including the next line feed; CR LF is therefore one line
//    end, and a lone CR is an ordinary character that does not end a line.
//
// At most 784 pairs are read, so a larger count cannot write past the table. When
// the read is over the table is checked once. It is usable when the count is at
// most 784 and every one of the 784 entries has x and y in 1..28 - which is
// always the case for a file of 784 pairs in range. A count below 784 overwrites
// only entries 1..N and keeps the others from an earlier read: the result is
// usable only if those entries are valid, and entries never read are (0, 0), so a
// short count on a fresh table is not. An unusable table is reported in a plain
// message naming the count or the first bad entry (and, for a file that ends
// before its count's pairs, where it ends), and Files_ok goes false: the
// run then ends as it does for a missing file, before anything applies the table.
// A number of more than 32 characters ends the read the same way: cutting it
// would silently read another table.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "frame/handlers.h"
#include "frame/paths.h"
#include "frame/quorbel_error.h"
#include "frame/stage_frame.h"

namespace {

constexpr int Longest_number = 32;

std::string Full_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// The count's line is line 0, entry i's line is line i.
std::string Line_name(int line) { return line == 0 ? "the count" : "entry " + std::to_string(line); }

// A number's text for a message: characters other than printable ASCII as \xHH.
std::string Shown(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > ' ' && byte < 0x7F) {
            shown += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        }
    }
    return shown;
}

// Integers and line skips over a text file; closes the file when it goes out of scope.
class Text_reader {
public:
    Text_reader(const std::string& path, const std::string& file_words)
        : file_(std::fopen(path.c_str(), "rb")), file_words_(file_words) {
        if (!file_) {
            const int reason = errno;
            throw Quorbel_error("Cannot open file \"" + Full_path(path) + "\". " + std::strerror(reason));
        }
        unsigned char start[3] = {};
        const bool bom = std::fread(start, 1, 3, file_.get()) == 3 && start[0] == 0xEF && start[1] == 0xBB &&
                         start[2] == 0xBF;
        if (!bom) std::rewind(file_.get());
    }

    // The number on `line`; none when it has more than 32 characters.
    std::optional<std::int32_t> Read_integer(int line) {
        int c = std::getc(file_.get());
        while (c != EOF && c <= ' ') c = std::getc(file_.get());
        if (c == EOF) {
            if (!end_line_) end_line_ = line;
            return 0;
        }
        std::string text;
        while (c != EOF && c > ' ') {
            text += static_cast<char>(c);
            c = std::getc(file_.get());
        }
        if (c != EOF) std::ungetc(c, file_.get());
        if (text.size() > Longest_number) return std::nullopt;
        return Parse(text, line);
    }

    // Skips the rest of `line`; notes the first line that a lone CR, with more text
    // after it, failed to end.
    void Skip_line(int line) {
        int c = std::getc(file_.get());
        while (c != EOF && c != '\n') {
            const int next = std::getc(file_.get());
            if (c == '\r' && next != '\n' && next != EOF && !lone_cr_line_) lone_cr_line_ = line;
            c = next;
        }
    }

    std::optional<int> Lone_cr_line() const { return lone_cr_line_; }
    // The line whose number the end of the file took the place of, if any.
    std::optional<int> End_line() const { return end_line_; }

private:
    std::int32_t Parse(const std::string& text, int line) const {
        std::size_t i = 0;
        bool negative = false;
        if (text[0] == '+' || text[0] == '-') negative = text[i++] == '-';
        if (i == text.size()) Invalid(text, line);
        std::int64_t magnitude = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') Invalid(text, line);
            magnitude = magnitude * 10 + (text[i] - '0');
            if (magnitude > 2147483648LL) Invalid(text, line);
        }
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (value > 2147483647LL) Invalid(text, line);
        return static_cast<std::int32_t>(value);
    }

    [[noreturn]] void Invalid(const std::string& text, int line) const {
        throw Quorbel_error("Invalid numeric input", file_words_ + " gives \"" + Shown(text) + "\" for " +
                                                         Line_name(line) + ", which is not a whole number of 32 bits");
    }

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::string file_words_;
    std::optional<int> lone_cr_line_, end_line_;
};

// What the read found besides the numbers.
struct Read_notes {
    std::optional<std::string> refusal;  // a number too long to read
    std::optional<int> lone_cr_line;     // the first line that a lone CR did not end
    std::optional<int> end_line;         // the line the file ended in, before its numbers
};

std::string File_words(const std::string& path) { return "the T-pattern file \"" + path + "\""; }
std::string Capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

Read_notes Read_table(Network_state& s, const std::string& path) {
    const std::string file = File_words(path);
    Text_reader reader(path, file);
    Read_notes notes;
    auto too_long = [&](int line) {
        notes.refusal = line == 0 ? "The count in " + file + " has more than 32 characters"
                                  : "T-pattern entry " + std::to_string(line) +
                                        " has a number of more than 32 characters (" + file + ")";
        return notes;
    };
    const std::optional<std::int32_t> count = reader.Read_integer(0);
    if (!count) return too_long(0);
    s.T_pattern_count = *count;
    reader.Skip_line(0);
    const std::int32_t pairs = *count < Y_max ? *count : Y_max;
    for (int i = 1; i <= pairs; ++i) {
        const std::optional<std::int32_t> x = reader.Read_integer(i);
        if (!x) return too_long(i);
        s.T_pattern[i].x = *x;
        const std::optional<std::int32_t> y = reader.Read_integer(i);
        if (!y) return too_long(i);
        s.T_pattern[i].y = *y;
        reader.Skip_line(i);
    }
    notes.lone_cr_line = reader.Lone_cr_line();
    notes.end_line = reader.End_line();
    return notes;
}

bool On_image(std::int32_t v) { return v >= 1 && v <= Image_side; }

std::optional<std::string> Table_problem(const Network_state& s, const std::string& path, const Read_notes& notes) {
    const std::string file = File_words(path);
    const std::int32_t count = s.T_pattern_count;
    if (count > Y_max)
        return "The count " + std::to_string(count) + " in " + file +
               " is more than the 784 pairs of a table; only the first 784 were read";
    for (int i = 1; i <= Y_max; ++i) {
        const T_pattern_pair& pair = s.T_pattern[i];
        if (On_image(pair.x) && On_image(pair.y)) continue;
        std::string text = "T-pattern entry " + std::to_string(i) + " is (" + std::to_string(pair.x) + ", " +
                           std::to_string(pair.y) + "): x and y must be 1 to 28";
        if (i > count && count < 0)
            text += ". The entry was not read: the count in " + file + " is " + std::to_string(count) +
                    ", which gives no pairs";
        else if (i > count)
            text += ". The entry was not read: " + file + " gives " + std::to_string(count) + " of the 784 pairs";
        else if (notes.end_line && *notes.end_line <= i && !notes.lone_cr_line)
            text += ". " + Capitalised(file) + " ends early, in " + Line_name(*notes.end_line) + " of the " + std::to_string(count) +
                    " pairs its count gives";
        else if (notes.lone_cr_line && *notes.lone_cr_line < i)
            // The lines after it were taken for the rest of that line.
            text += ". The T-pattern file \"" + path + "\" ends the line of " + Line_name(*notes.lone_cr_line) +
                    " with a CR alone, which does not end a line, so all up to the next line feed (or the end of "
                    "the file) was skipped";
        else
            text += " (" + file + ")";
        return text;
    }
    return std::nullopt;
}

}  // namespace

void Load_Tpattern_buttonClick(Program& p) {
    const Stage stage{Control::Label_Load_T, Control::Load_Tpattern_button, /*pauses=*/true,
                      /*disables_button=*/false};
    Run_stage(p, stage, [&] {
        const std::string path = T_pattern_path(p.ui.Text(Control::Edit3));
        if (!p.ui.File_exists(path)) {
            p.ui.Message_box("No File");
            p.s.Files_ok = false;
            return;
        }
        const Read_notes notes = Read_table(p.s, path);
        if (const std::optional<std::string> problem = notes.refusal ? notes.refusal : Table_problem(p.s, path, notes)) {
            p.ui.Message_box(*problem);
            p.s.Files_ok = false;
        }
    });
}
