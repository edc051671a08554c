// The reading of a network file (--load-network, quorbel-export).
//
// What must hold for any bytes: the text is refused with a Quorbel_error whose
// message begins with the file's name and with no other kind of error; or it is
// read, and then P is 1 to 200, every list has the length P gives, every pair
// lies in the image, every real number is finite, and writing what was read and
// reading it again gives the same text: nothing is lost or changed on the way.
#include <cmath>
#include <cstdint>
#include <string>

#include "app/record/network_file.h"
#include "frame/quorbel_error.h"
#include "fuzz_support.h"

using fuzz_support::Printable;

namespace {

const std::string Source = "The network file \"fuzz.json\"";

void Check_read(const Network_file& n, const std::string& text) {
    FUZZ_CHECK(n.P >= 1 && n.P <= P_limit, "P " + std::to_string(n.P) + " read from " + Printable(text));
    const auto P = static_cast<std::size_t>(n.P);
    FUZZ_CHECK(n.Hidden_max.size() == P && n.Hidden_min.size() == P && n.Hidden_mean.size() == P,
               "fh lists of another length than P");
    FUZZ_CHECK(n.W2.size() == P + 1, "W2 with " + std::to_string(n.W2.size()) + " rows for P " + std::to_string(P));
    for (const T_pattern_pair& pair : n.T_pattern)
        FUZZ_CHECK(pair.x >= 1 && pair.x <= 28 && pair.y >= 1 && pair.y <= 28, "a pair outside the image");
    bool finite = std::isfinite(n.r) && std::isfinite(n.A) && std::isfinite(n.B) && std::isfinite(n.Learning_rate);
    for (const auto* list : {&n.Hidden_max, &n.Hidden_min, &n.Hidden_mean})
        for (double v : *list) finite = finite && std::isfinite(v);
    for (const auto& row : n.W2)
        for (double v : row) finite = finite && std::isfinite(v);
    FUZZ_CHECK(finite, "a real number that is not finite");
    FUZZ_CHECK(n.Epochs_run >= 1, "epochs_run below 1");

    const std::string written = Network_text(n);
    std::string again;
    try {
        again = Network_text(Network_from_text(written, Source));
    } catch (const Quorbel_error& e) {
        FUZZ_CHECK(false, std::string("what was read does not read back: ") + e.what());
    }
    FUZZ_CHECK(again == written, "a network read back differs from the one written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Network_file n;
    try {
        n = Network_from_text(text, Source);
    } catch (const Quorbel_error& e) {
        const std::string message = e.what();
        FUZZ_CHECK(message.rfind(Source, 0) == 0, "a message that does not name the file: " + message);
        return 0;
    }
    Check_read(n, text);
    return 0;
}
