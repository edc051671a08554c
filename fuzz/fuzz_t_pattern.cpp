// The T-pattern reader on any file. The input is the file's content; the stage
// reads it from VMproect/x.VM as the window's Edit3 names it.
//
// What must hold, on a table that no read has filled yet:
//  - the read stops with "Invalid numeric input" and nothing else is said, the
//    error's detail naming the file and the count or the entry; or
//  - the table is refused: one message box naming the count or an entry, and
//    Files_ok false, so the run ends before anything applies the table; a refusal
//    for a number of more than 32 characters only when the file holds one; or
//  - the table is usable: no message, Files_ok still true, the count at most 784
//    and every entry with x and y in 1..28, and applying it to an image reads only
//    inside the image and puts each named pixel in its place.
// And a byte-order mark at the start changes nothing: the file without it reads
// the same.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/handlers.h"
#include "app/headless_window.h"
#include "frame/quorbel_error.h"
#include "data/input_vector.h"
#include "fuzz_support.h"

using fuzz_support::Printable;

namespace {

struct Fixture {
    std::unique_ptr<Network_state> state = Make_network_state();
    Hidden_cache cache;
    // The image stands alone on the heap, so a read outside it is a sanitizer report.
    std::unique_ptr<Image_record> source = std::make_unique<Image_record>();
    std::unique_ptr<Image_record> result = std::make_unique<Image_record>();
    Fixture() {
        for (int i = 0; i <= Y_max; ++i) (*source)[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
};

Fixture* fixture = nullptr;

bool On_image(std::int32_t v) { return v >= 1 && v <= Image_side; }

bool Starts_with(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Everything a read leaves that the user can see.
struct Outcome {
    std::string error, detail;
    std::vector<std::string> messages;
    bool files_ok = true;
    std::int32_t count = 0;
    std::vector<std::int32_t> table;
    bool operator==(const Outcome&) const = default;
};

Outcome Read(std::string_view file) {
    fuzz_support::Write_file("VMproect/x.VM", file);

    Network_state& s = *fixture->state;
    for (T_pattern_pair& pair : s.T_pattern) pair = {0, 0};
    s.T_pattern_count = 0;
    s.Files_ok = true;

    Headless_window window;
    window.Record_calls = false;
    window.Pause = [](int) {};
    window.Set_text(Control::Edit3, "x");
    Program p(s, window, fixture->cache);

    Outcome outcome;
    try {
        Load_Tpattern_buttonClick(p);
    } catch (const Quorbel_error& e) {
        outcome.error = e.what();
        outcome.detail = e.Detail();
    }
    outcome.messages = window.Messages();
    outcome.files_ok = s.Files_ok;
    outcome.count = s.T_pattern_count;
    for (int i = 1; i <= Y_max; ++i) {
        outcome.table.push_back(s.T_pattern[i].x);
        outcome.table.push_back(s.T_pattern[i].y);
    }
    return outcome;
}

// Whether the file holds a run of more than 32 characters above code 32.
bool Has_long_run(std::string_view file) {
    std::size_t run = 0;
    for (const char c : file) {
        run = static_cast<unsigned char>(c) > ' ' ? run + 1 : 0;
        if (run > 32) return true;
    }
    return false;
}

constexpr std::string_view Bom = "\xEF\xBB\xBF";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Enter_private_folder();
    std::filesystem::create_directories("VMproect");
    fixture = new Fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string input = Printable(file);
    const Outcome outcome = Read(file);
    const Network_state& s = *fixture->state;

    if (file.substr(0, 3) == Bom && file.substr(3, 3) != Bom)
        FUZZ_CHECK(Read(file.substr(3)) == outcome, "the byte-order mark changed the read of " + input);

    if (!outcome.error.empty()) {
        FUZZ_CHECK(outcome.error == "Invalid numeric input", "error \"" + outcome.error + "\" for " + input);
        FUZZ_CHECK(Starts_with(outcome.detail, "the T-pattern file \"VMproect/x.VM\" gives \"") &&
                       (outcome.detail.find("\" for the count, ") != std::string::npos ||
                        outcome.detail.find("\" for entry ") != std::string::npos),
                   "detail \"" + outcome.detail + "\" for " + input);
        FUZZ_CHECK(outcome.messages.empty(), "a message besides the error for " + input);
        FUZZ_CHECK(outcome.files_ok, "Files_ok changed by a read error for " + input);
        return 0;
    }
    if (!outcome.messages.empty()) {
        FUZZ_CHECK(outcome.messages.size() == 1, "more than one message for " + input);
        const std::string& message = outcome.messages.front();
        FUZZ_CHECK(Starts_with(message, "The count ") || Starts_with(message, "T-pattern entry "),
                   "message \"" + message + "\" for " + input);
        FUZZ_CHECK(message.find("more than 32 characters") == std::string::npos || Has_long_run(file),
                   "a number refused as too long in " + input);
        FUZZ_CHECK(!outcome.files_ok, "a refused table left Files_ok true for " + input);
        return 0;
    }

    // Usable.
    FUZZ_CHECK(outcome.files_ok, "Files_ok false without a message for " + input);
    FUZZ_CHECK(s.T_pattern_count <= Y_max, "count " + std::to_string(s.T_pattern_count) + " accepted for " + input);
    for (int i = 1; i <= Y_max; ++i) {
        const T_pattern_pair& pair = s.T_pattern[i];
        FUZZ_CHECK(On_image(pair.x) && On_image(pair.y), "entry " + std::to_string(i) + " is (" +
                                                             std::to_string(pair.x) + ", " + std::to_string(pair.y) +
                                                             ") in an accepted table: " + input);
    }
    Apply_T_pattern(s, *fixture->source, *fixture->result);
    FUZZ_CHECK((*fixture->result)[0] == 1, "byte 0 of the reordered image is not 1");
    for (int i = 1; i <= Y_max; ++i) {
        const T_pattern_pair& pair = s.T_pattern[i];
        FUZZ_CHECK((*fixture->result)[i] == (*fixture->source)[(pair.y - 1) * Image_side + pair.x],
                   "input " + std::to_string(i) + " is not the pixel its entry names");
    }
    return 0;
}
