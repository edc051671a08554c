// The T-pattern reader on any file. The input is the file's content; the stage
// reads it from VMproect/x.VM as the window's Edit3 names it.
//
// What must hold, on a table that no read has filled yet:
//  - the read stops with "Invalid numeric input" and nothing else is said; or
//  - the table is refused: one message box naming the count or an entry, and
//    Files_ok false, so the run ends before anything applies the table; or
//  - the table is usable: no message, Files_ok still true, the count at most 784
//    and every entry with x and y in 1..28, and applying it to an image reads only
//    inside the image and puts each named pixel in its place.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::Enter_private_folder();
    std::filesystem::create_directories("VMproect");
    fixture = new Fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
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

    std::string error;
    try {
        Load_Tpattern_buttonClick(p);
    } catch (const Quorbel_error& e) {
        error = e.what();
    }
    const std::string input = Printable(file);

    if (!error.empty()) {
        FUZZ_CHECK(error == "Invalid numeric input", "error \"" + error + "\" for " + input);
        FUZZ_CHECK(window.Messages().empty(), "a message besides the error for " + input);
        FUZZ_CHECK(s.Files_ok, "Files_ok changed by a read error for " + input);
        return 0;
    }
    if (!window.Messages().empty()) {
        FUZZ_CHECK(window.Messages().size() == 1, "more than one message for " + input);
        const std::string& message = window.Messages().front();
        FUZZ_CHECK(Starts_with(message, "The count ") || Starts_with(message, "T-pattern entry "),
                   "message \"" + message + "\" for " + input);
        FUZZ_CHECK(!s.Files_ok, "a refused table left Files_ok true for " + input);
        return 0;
    }

    // Usable.
    FUZZ_CHECK(s.Files_ok, "Files_ok false without a message for " + input);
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
