// The "Load T-pattern" stage: the pixel-reordering table from the text file that
// Edit3 names.
//
// File format: a count N, then N pairs "x y" (x the row, y the column, 1..28).
// Reading rules:
//  - before a number every character of code 32 or less is skipped; the number is
//    the run of characters above 32 that follows, of which at most 32 are taken
//    (the rest of a longer run stays for the next read); it must be an optionally
//    signed decimal integer within 32 bits, else "Invalid numeric input";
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
// message naming the count or the first bad entry, and Files_ok goes false: the
// run then ends as it does for a missing file, before anything applies the table.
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

// Integers and line skips over a text file; closes the file when it goes out of scope.
class Text_reader {
public:
    explicit Text_reader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
        if (!file_) {
            const int reason = errno;
            throw Quorbel_error("Cannot open file \"" + Full_path(path) + "\". " + std::strerror(reason));
        }
    }

    std::int32_t Read_integer() {
        int c = std::getc(file_.get());
        while (c != EOF && c <= ' ') c = std::getc(file_.get());
        if (c == EOF) return 0;
        char text[Longest_number];
        int length = 0;
        while (c != EOF && c > ' ' && length < Longest_number) {
            text[length++] = static_cast<char>(c);
            c = std::getc(file_.get());
        }
        if (c != EOF) std::ungetc(c, file_.get());
        return Parse(text, length);
    }

    void Skip_line() {
        int c = std::getc(file_.get());
        while (c != EOF && c != '\n') c = std::getc(file_.get());
    }

private:
    static std::int32_t Parse(const char* text, int length) {
        int i = 0;
        bool negative = false;
        if (text[0] == '+' || text[0] == '-') negative = text[i++] == '-';
        if (i == length) Invalid();
        std::int64_t magnitude = 0;
        for (; i < length; ++i) {
            if (text[i] < '0' || text[i] > '9') Invalid();
            magnitude = magnitude * 10 + (text[i] - '0');
            if (magnitude > 2147483648LL) Invalid();
        }
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (value > 2147483647LL) Invalid();
        return static_cast<std::int32_t>(value);
    }

    [[noreturn]] static void Invalid() { throw Quorbel_error("Invalid numeric input"); }

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

void Read_table(Network_state& s, const std::string& path) {
    Text_reader reader(path);
    const std::int32_t count = reader.Read_integer();
    s.T_pattern_count = count;
    reader.Skip_line();
    const std::int32_t pairs = count < Y_max ? count : Y_max;
    for (int i = 1; i <= pairs; ++i) {
        s.T_pattern[i].x = reader.Read_integer();
        s.T_pattern[i].y = reader.Read_integer();
        reader.Skip_line();
    }
}

bool On_image(std::int32_t v) { return v >= 1 && v <= Image_side; }

std::optional<std::string> Table_problem(const Network_state& s, const std::string& path) {
    const std::string file = "the T-pattern file \"" + path + "\"";
    const std::int32_t count = s.T_pattern_count;
    if (count > Y_max)
        return "The count " + std::to_string(count) + " in " + file +
               " is more than the 784 pairs of a table; only the first 784 were read";
    for (int i = 1; i <= Y_max; ++i) {
        const T_pattern_pair& pair = s.T_pattern[i];
        if (On_image(pair.x) && On_image(pair.y)) continue;
        std::string text = "T-pattern entry " + std::to_string(i) + " is (" + std::to_string(pair.x) + ", " +
                           std::to_string(pair.y) + "): x and y must be 1 to 28";
        if (i > count)
            text += ". The entry was not read: " + file + " gives " + std::to_string(count < 0 ? 0 : count) +
                    " of the 784 pairs";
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
        Read_table(p.s, path);
        if (const std::optional<std::string> problem = Table_problem(p.s, path)) {
            p.ui.Message_box(*problem);
            p.s.Files_ok = false;
        }
    });
}
