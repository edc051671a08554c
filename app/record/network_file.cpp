/*
 * Carries a trained network between the running state, a plain record and a JSON text on disk. To
 * save, Network_of copies the state into a record, Network_text renders it and Write_network_file
 * stores it. To load, Read_network_file takes the bytes, Network_from_text turns them into a
 * record or throws, and Install_network fills the state from the record. The shape of the text is
 * therefore checked before the state is touched, the fingerprints only once the state holds the
 * values. T-pattern entries and neurons count from 1 in the state and from 0 in the record, so the
 * copying loops shift by one.
 */
#include "app/record/network_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/record/fingerprint.h"
#include "frame/atomic_file.h"
#include "frame/paths.h"
#include "frame/quorbel_error.h"
#include "frame/sha256.h"
#include "net/w1_filling.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* Format_name = "quorbel-network";
// The root object, the W2 list and its rows make the 3 levels of a real file, so 64 leaves ample
// room.
constexpr int Nesting_limit = 64;
// The member names of both versions. Network_from_text refuses a key that is not listed here, so a
// member added to Network_text must be added here too, or the saved file will not load again.
constexpr const char* Members[] = {"format",     "version",    "arithmetic", "P",          "r",           "A",
                                   "B",          "tpattern",   "tpattern_pairs", "Hidden_max", "Hidden_min",
                                   "Hidden_mean", "W2",        "Learning_rate", "epochs_run", "seed",
                                   "training_files", "fingerprints"};

// Cuts off as many characters as "Mnist/" has, without looking at them, so the constant must begin
// with that folder. The result is a key of "training_files" in both writing and reading.
std::string Train_images_name() { return std::string(Train_images_file).substr(std::strlen("Mnist/")); }
std::string Train_labels_name() { return std::string(Train_labels_file).substr(std::strlen("Mnist/")); }

// Objects a member per line, lists of numbers on one line, lists of lists a
// list per line: a file a person can read and compare.
void Write_readable(const Json& value, int indent, std::string& out) {
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    // Invalid UTF-8, possible in a T-pattern name, is written as U+FFFD. With the library's
    // default handler, dump would throw instead.
    const auto dump = [](const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
    if (value.is_object()) {
        out += "{\n";
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            out += (first ? "" : ",\n") + inner + dump(Json(key)) + ": ";
            Write_readable(member, indent + 2, out);
            first = false;
        }
        out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "}";
        return;
    }
    // Stays true for a plain value, for a list of plain values and for an empty list, which all go
    // out in compact form. What gets past the return below is a list with at least one list or
    // object in it.
    bool flat = true;
    if (value.is_array())
        for (const Json& element : value) flat = flat && !element.is_structured();
    if (flat) {
        out += dump(value);
        return;
    }
    // Short lists of numbers, such as the T-pattern's pairs, share lines.
    bool short_lists = true;
    for (const Json& element : value) short_lists = short_lists && element.is_array() && element.size() <= 2;
    // With the limit at 0 the same_line test below cannot hold, so each W2 row starts a line of
    // its own.
    const std::size_t line_limit = short_lists ? 100 : 0;
    out += "[\n" + inner;
    // Counts the characters on the current line, indentation included. With an indentation of 4
    // and pairs like [12,7], 6 characters each, twelve pairs and their separators take 98; a
    // thirteenth would need 106 and starts a new line. The comma that ends a line is not counted.
    std::size_t line = inner.size();
    for (std::size_t k = 0; k < value.size(); ++k) {
        // The element is rendered apart first, because its length decides whether it still fits on
        // the line.
        std::string element;
        Write_readable(value[k], indent + 2, element);
        if (k > 0) {
            const bool same_line = line + 2 + element.size() <= line_limit;
            out += same_line ? ", " : ",\n" + inner;
            line = same_line ? line + 2 : inner.size();
        }
        out += element;
        line += element.size();
    }
    out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + "]";
}

// Uppercase digits and any other length are refused, so a hash or fingerprint has a single
// accepted spelling.
bool Is_lower_hex(const std::string& text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The checks of the text, each failing with what it found and what it wanted.
class Checked {
public:
    // Both arguments are kept as references: the parsed root and the source text must outlive this
    // object.
    Checked(const nlohmann::json& root, const std::string& source) : root_(root), source_(source) {}

    // Never returns, so the checks below can read a value straight after the test that would have
    // failed on it.
    [[noreturn]] void Fail(const std::string& what) const { throw Quorbel_error(source_ + ": " + what); }

    // Gives a reference into the parsed root, not a copy; it holds as long as the root does.
    const nlohmann::json& Member(const char* key) const {
        const auto it = root_.find(key);
        if (it == root_.end()) throw Quorbel_error(source_ + " has no \"" + key + "\"");
        return *it;
    }

    // A number written without a fraction passes as well: 3 is read as 3.0.
    double Real(const nlohmann::json& value, const std::string& what) const {
        if (!value.is_number()) Fail(what + " is " + Shown(value) + "; it must be a number");
        const double d = value.get<double>();
        if (!std::isfinite(d)) Fail(what + " is " + Shown(value) + "; it must be a finite number");
        return d;
    }

    // Both bounds are allowed values. `low` must not be negative, because it is cast to unsigned
    // for the comparison; the callers here pass 0 or 1. A number written as 5.0 is stored as
    // floating point and so is refused.
    std::int64_t Whole(const nlohmann::json& value, const std::string& what, std::int64_t low,
                       std::int64_t high) const {
        const std::string range = std::to_string(low) + " to " + std::to_string(high);
        if (!value.is_number_integer()) Fail(what + " is " + Shown(value) + "; it must be a whole number, " + range);
        // The parser stores numbers without a minus sign as unsigned and negative ones as signed,
        // so each is compared in its own type. Read as signed, 18446744073709551615 would turn
        // into -1 and slip under the upper bound.
        const bool above = value.is_number_unsigned()
                               ? value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)
                               : value.get<std::int64_t>() > high;
        if (above || (!value.is_number_unsigned() && value.get<std::int64_t>() < low) ||
            (value.is_number_unsigned() && value.get<std::uint64_t>() < static_cast<std::uint64_t>(low)))
            Fail(what + " is " + Shown(value) + "; it must be " + range);
        return value.get<std::int64_t>();
    }

    // Demands the exact count, so callers may index the returned list up to `size` without further
    // tests.
    const nlohmann::json& Array(const nlohmann::json& value, const std::string& what, std::size_t size,
                                const std::string& of) const {
        if (!value.is_array()) Fail(what + " is " + Shown(value) + "; it must be a list of " + of);
        if (value.size() != size)
            Fail(what + " holds " + std::to_string(value.size()) + " " + of + "; it must hold " + std::to_string(size));
        return value;
    }

    // The type is tested first, since reading a string out of another kind of value makes the
    // library throw an error of its own, without the source's name.
    std::string Hex(const nlohmann::json& value, const std::string& what, std::size_t digits) const {
        if (!value.is_string() || !Is_lower_hex(value.get<std::string>(), digits))
            Fail(what + " is " + Shown(value) + "; it must be " + std::to_string(digits) +
                 " lowercase hexadecimal digits");
        return value.get<std::string>();
    }

    // A value as the message shows it; long ones cut. Only the excerpt shown is
    // ever written out: a whole value may be huge, and writing it recurses.
    static std::string Shown(const nlohmann::json& value) {
        std::string text;
        Excerpt(value, text);
        // A cut text keeps 37 characters and gets three dots, 40 in all.
        if (text.size() > Shown_limit) text = text.substr(0, Shown_limit - 3) + "...";
        return text;
    }

private:
    static constexpr std::size_t Shown_limit = 40;

    // Appends `value` as compact JSON until `text` is longer than the limit; each
    // level of nesting adds a bracket, so the recursion ends there too.
    static void Excerpt(const nlohmann::json& value, std::string& text) {
        const auto dump = [](const nlohmann::json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
        if (value.is_string()) {
            // Cut in a character's bytes, the excerpt's end shows U+FFFD; it is cut off below anyway.
            const std::string& whole = value.get_ref<const std::string&>();
            // Takes up to 80 bytes, twice what is shown. A string shortened here is thus still
            // well over 40 characters once quoted, and Shown marks it with dots instead of letting
            // it pass as whole.
            text += dump(nlohmann::json(whole.substr(0, 2 * Shown_limit)));
            return;
        }
        if (!value.is_structured()) {
            text += dump(value);
            return;
        }
        text += value.is_array() ? '[' : '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && text.size() <= Shown_limit; ++it) {
            if (!first) text += ',';
            first = false;
            if (value.is_object()) text += dump(nlohmann::json(it.key())) + ':';
            Excerpt(*it, text);
        }
        // If the loop stopped early, the text is already past the limit, so this closing bracket
        // falls in the part that Shown cuts off and does not make the value look complete.
        text += value.is_array() ? ']' : '}';
    }

    const nlohmann::json& root_;
    const std::string& source_;
};

}  // namespace

std::string Network_source(const std::string& path) { return "The network file \"" + path + "\""; }

Network_file Network_of(const Network_state& s, const std::string& t_pattern_name, std::uint32_t seed,
                        Arithmetic arithmetic) {
    Network_file n;
    n.Arithmetic = arithmetic;
    n.P = s.P;
    n.r = s.r;
    n.A = s.A;
    n.B = s.B;
    n.T_pattern_name = t_pattern_name;
    // Entry 1 of the state goes to index 0; slot 0 of the state's array is not copied.
    for (int i = 1; i <= Y_max; ++i) n.T_pattern[static_cast<std::size_t>(i - 1)] = s.T_pattern[i];
    for (int j = 1; j <= s.P; ++j) {
        n.Hidden_max.push_back(s.Hidden_max[j]);
        n.Hidden_min.push_back(s.Hidden_min[j]);
        n.Hidden_mean.push_back(s.Hidden_mean[j]);
    }
    // Unlike the lists above, W2 starts at row 0, so the record gets P + 1 rows.
    for (int j = 0; j <= s.P; ++j) {
        std::array<double, N_max + 1> row{};
        for (int k = 0; k <= N_max; ++k) row[static_cast<std::size_t>(k)] = s.W2[j][k];
        n.W2.push_back(row);
    }
    n.Learning_rate = s.Learning_rate;
    n.Epochs_run = s.Epoch;
    n.Seed = seed;
    // The hashes are of the files as they are when this runs, after the training, not as they were
    // when it read them.
    n.Train_images_sha256 = Sha256_hex_of_file(Train_images_file);
    n.Train_labels_sha256 = Sha256_hex_of_file(Train_labels_file);
    // The fingerprints are taken from the state, not from the record, as Install_network does
    // after loading; both sides then compare the same computation.
    n.W1_print = W1_fingerprint(s);
    n.Fh_print = Fh_fingerprint(s);
    n.W2_print = W2_fingerprint(s);
    n.T_pattern_print = T_pattern_fingerprint(s);
    return n;
}

std::string Network_text(const Network_file& n) {
    Json pairs = Json::array();
    for (const T_pattern_pair& pair : n.T_pattern) pairs.push_back({pair.x, pair.y});
    Json w2 = Json::array();
    for (const auto& row : n.W2) w2.push_back(row);
    // This JSON type keeps insertion order, so the assignments below set the order of members in
    // the file. The reader looks members up by name and does not depend on it.
    Json j;
    j["format"] = Format_name;
    // A file read as version 1 is written as it was read: without the pairs' fingerprint.
    j["version"] = n.T_pattern_print ? Network_file_version : 1;
    if (n.T_pattern_print) j["arithmetic"] = Arithmetic_name(n.Arithmetic);  // version 1 has none: x87
    j["P"] = n.P;
    j["r"] = n.r;
    j["A"] = n.A;
    j["B"] = n.B;
    j["tpattern"] = n.T_pattern_name;
    j["tpattern_pairs"] = pairs;
    j["Hidden_max"] = n.Hidden_max;
    j["Hidden_min"] = n.Hidden_min;
    j["Hidden_mean"] = n.Hidden_mean;
    j["W2"] = w2;
    j["Learning_rate"] = n.Learning_rate;
    j["epochs_run"] = n.Epochs_run;
    j["seed"] = n.Seed;
    // A braced list of pairs that each begin with a string becomes a JSON object, so this writes
    // name and hash as key and value. The same holds for the fingerprints below.
    j["training_files"] = {{Train_images_name(), n.Train_images_sha256}, {Train_labels_name(), n.Train_labels_sha256}};
    j["fingerprints"] = {{"w1", Hex_16(n.W1_print)}, {"fh", Hex_16(n.Fh_print)}, {"w2", Hex_16(n.W2_print)}};
    if (n.T_pattern_print) j["fingerprints"]["tpattern"] = Hex_16(*n.T_pattern_print);
    std::string text;
    Write_readable(j, 0, text);
    return text + "\n";
}

// Goes from the general to the particular: JSON at all, the format name, the version, the set of
// members, then each value. The first failure throws, so a record is returned only when the whole
// text has passed.
Network_file Network_from_text(const std::string& text, const std::string& source) {
    if (text.empty()) throw Quorbel_error(source + " is empty");
    // The reader stops at the limit, before a value nested deeper than any network
    // file could exhaust the stack of whatever walks it.
    const auto within_limit = [&](int depth, nlohmann::json::parse_event_t, const nlohmann::json&) {
        if (depth > Nesting_limit)
            throw Quorbel_error(source + " nests its values more than " + std::to_string(Nesting_limit) +
                                " deep, beyond the limit of this program (a network file nests 3 deep)");
        // True keeps the value just parsed; false would silently drop it from the result.
        return true;
    };
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text, within_limit);
    } catch (const nlohmann::json::parse_error& error) {
        // At the end of the input, the text stopped before its JSON did.
        if (error.byte > text.size())
            throw Quorbel_error(source + " is cut short: its JSON ends after " + std::to_string(text.size()) +
                                " bytes, before it is complete");
        throw Quorbel_error(source + " is not JSON: byte " + std::to_string(error.byte) +
                            " is where it stops being JSON");
    } catch (const nlohmann::json::exception&) {
        // Reached for a number such as 1e999. The parse_error clause has to stand before this one,
        // because exception is its base class and would catch it first.
        throw Quorbel_error(source + " holds a number beyond the range of a double");
    }
    // The order matters: on an object that is not const, root["format"] would insert a missing key
    // as null, so contains is asked first.
    if (!root.is_object() || !root.contains("format") || root["format"] != Format_name)
        throw Quorbel_error(source + " is not a Quorbel network: it has no \"format\": \"" + Format_name + "\"");
    const Checked c(root, source);
    const nlohmann::json& version = c.Member("version");
    // The type is tested before the value because the library compares numbers across types: 1.0
    // would equal 1 below.
    if (!version.is_number_integer()) c.Fail("version is " + Checked::Shown(version) + "; it must be a whole number");
    // Version 1 differs only in having no fingerprint of the pairs.
    const bool first_version = version == 1;
    if (version != Network_file_version && !first_version) {
        // Only chooses the wording: version 3 is called newer, while 0 or -1 is called neither of
        // the two versions. As in Whole, the stored type decides which comparison is made.
        const bool newer = version.is_number_unsigned()
                               ? version.get<std::uint64_t>() > static_cast<std::uint64_t>(Network_file_version)
                               : version.get<std::int64_t>() > Network_file_version;
        throw Quorbel_error(source + " has version " + version.dump() +
                            (newer ? ", newer than the version " : ", not the version 1 or ") +
                            std::to_string(Network_file_version) + " that this program reads");
    }
    // Unknown members are refused here and missing ones by Member further down, so a misspelt name
    // is reported instead of ignored.
    for (const auto& [key, value] : root.items()) {
        bool known = false;
        for (const char* member : Members) known = known || key == member;
        // In a version 1 file this member counts as unknown; the record then keeps its default,
        // x87.
        if (first_version && key == "arithmetic") known = false;
        if (!known) throw Quorbel_error(source + " has a member this version does not have: " + Checked::Shown(Json(key)));
    }

    Network_file n;
    if (!first_version) {
        const nlohmann::json& name = c.Member("arithmetic");
        // A value that is not a string and a name that is not known both end as an empty optional,
        // and so share one message.
        const std::optional<Arithmetic> arithmetic =
            name.is_string() ? Arithmetic_of_name(name.get<std::string>()) : std::nullopt;
        if (!arithmetic)
            c.Fail("arithmetic is " + Checked::Shown(name) + "; it must be " + Arithmetic_names +
                   ", and this program knows no other");
        n.Arithmetic = *arithmetic;
    }
    // Here its W1 could not be regenerated, nor could it be tested.
    if (!Arithmetic_in_build(n.Arithmetic))
        c.Fail(std::string("it was trained in ") + Arithmetic_name(n.Arithmetic) + ", and " +
               Arithmetic_not_in_build(n.Arithmetic));
    // Read before the lists, because their lengths are measured against it. With P = 3, each
    // Hidden list must hold 3 numbers and W2 must hold 4 rows.
    n.P = static_cast<std::int32_t>(c.Whole(c.Member("P"), "P", 1, P_limit));
    n.r = c.Real(c.Member("r"), "r");
    n.A = c.Real(c.Member("A"), "A");
    n.B = c.Real(c.Member("B"), "B");
    const nlohmann::json& name = c.Member("tpattern");
    if (!name.is_string()) c.Fail("tpattern is " + Checked::Shown(name) + "; it must be the T-pattern's name");
    n.T_pattern_name = name.get<std::string>();
    const nlohmann::json& pairs = c.Array(c.Member("tpattern_pairs"), "tpattern_pairs", Y_max, "pairs");
    for (int i = 1; i <= Y_max; ++i) {
        const std::string entry = "T-pattern entry " + std::to_string(i);
        const nlohmann::json& pair = c.Array(pairs[static_cast<std::size_t>(i - 1)], entry, 2, "numbers");
        n.T_pattern[static_cast<std::size_t>(i - 1)] = {static_cast<std::int32_t>(c.Whole(pair[0], entry + " x", 1, 28)),
                                                        static_cast<std::int32_t>(c.Whole(pair[1], entry + " y", 1, 28))};
    }
    const auto P = static_cast<std::size_t>(n.P);
    for (auto [key, values] : {std::pair{"Hidden_max", &n.Hidden_max}, std::pair{"Hidden_min", &n.Hidden_min},
                               std::pair{"Hidden_mean", &n.Hidden_mean}}) {
        // The list's name in a message carries P, so that a wrong count can be traced to either
        // the list or P.
        const nlohmann::json& list = c.Array(c.Member(key), std::string(key) + " (P = " + std::to_string(n.P) + ")",
                                             P, "numbers");
        for (std::size_t j = 1; j <= P; ++j)
            values->push_back(c.Real(list[j - 1], std::string(key) + "[" + std::to_string(j) + "]"));
    }
    const nlohmann::json& w2 = c.Array(c.Member("W2"), "W2 (P = " + std::to_string(n.P) + ")", P + 1, "rows");
    for (std::size_t j = 0; j <= P; ++j) {
        const std::string row_name = "W2 row " + std::to_string(j);
        const nlohmann::json& row = c.Array(w2[j], row_name, N_max + 1, "numbers");
        std::array<double, N_max + 1> values{};
        for (std::size_t k = 0; k <= N_max; ++k)
            values[k] = c.Real(row[k], "W2[" + std::to_string(j) + "][" + std::to_string(k) + "]");
        n.W2.push_back(values);
    }
    // A float network's fh parameters and W2 are floats; any other value was
    // not computed by it.
    if (n.Arithmetic == Arithmetic::Float) {
        const auto refuse_unless_float = [&](double value, const std::string& what) {
            // A double that is exactly a float survives the round trip. 0.5 does, and so does
            // 0.10000000149011612, the float nearest 0.1; a plain 0.1 comes back changed and is
            // refused.
            if (static_cast<double>(static_cast<float>(value)) != value)
                c.Fail(what + " is " + Checked::Shown(value) + ", not a float value, in a float network");
        };
        // Covers the three Hidden lists and W2 only; r, A, B and the learning rate may be any
        // finite doubles.
        for (auto [key, values] : {std::pair{"Hidden_max", &n.Hidden_max}, std::pair{"Hidden_min", &n.Hidden_min},
                                   std::pair{"Hidden_mean", &n.Hidden_mean}})
            for (std::size_t j = 1; j <= P; ++j)
                refuse_unless_float((*values)[j - 1], std::string(key) + "[" + std::to_string(j) + "]");
        for (std::size_t j = 0; j <= P; ++j)
            for (std::size_t k = 0; k <= N_max; ++k)
                refuse_unless_float(n.W2[j][k], "W2[" + std::to_string(j) + "][" + std::to_string(k) + "]");
    }
    n.Learning_rate = c.Real(c.Member("Learning_rate"), "Learning_rate");
    // At least 1, so a file that records no finished epoch is refused.
    n.Epochs_run = static_cast<std::int32_t>(c.Whole(c.Member("epochs_run"), "epochs_run", 1,
                                                     std::numeric_limits<std::int32_t>::max()));
    // The range is that of 32 unsigned bits, so the cast loses nothing, even for 4294967295.
    n.Seed = static_cast<std::uint32_t>(c.Whole(c.Member("seed"), "seed", 0, 0xFFFFFFFFll));

    const nlohmann::json& files = c.Member("training_files");
    // A size of 2 with both names present leaves no room for a third. The presence tests are also
    // needed by the reads below: on a const object, [] requires that the key exists.
    if (!files.is_object() || files.size() != 2 || !files.contains(Train_images_name()) ||
        !files.contains(Train_labels_name()))
        c.Fail("training_files must name exactly " + Train_images_name() + " and " + Train_labels_name());
    n.Train_images_sha256 = c.Hex(files[Train_images_name()], "the SHA-256 of " + Train_images_name(), 64);
    n.Train_labels_sha256 = c.Hex(files[Train_labels_name()], "the SHA-256 of " + Train_labels_name(), 64);

    const nlohmann::json& prints = c.Member("fingerprints");
    if (!prints.is_object() || prints.size() != (first_version ? 3u : 4u) || !prints.contains("w1") ||
        !prints.contains("fh") || !prints.contains("w2") || (!first_version && !prints.contains("tpattern")))
        c.Fail(first_version ? "fingerprints must hold exactly w1, fh and w2"
                             : "fingerprints must hold exactly w1, fh, w2 and tpattern");
    // Hex has already ensured 16 hexadecimal digits, which fill at most 64 bits, so stoull has
    // neither a bad character nor an overflow to report.
    n.W1_print = std::stoull(c.Hex(prints["w1"], "fingerprint w1", 16), nullptr, 16);
    n.Fh_print = std::stoull(c.Hex(prints["fh"], "fingerprint fh", 16), nullptr, 16);
    n.W2_print = std::stoull(c.Hex(prints["w2"], "fingerprint w2", 16), nullptr, 16);
    // For version 1 the optional stays empty. That is the mark by which Network_text,
    // Install_network and Unchecked_pairs_note recognise such a network later.
    if (!first_version)
        n.T_pattern_print = std::stoull(c.Hex(prints["tpattern"], "fingerprint tpattern", 16), nullptr, 16);
    // The fingerprints have only been parsed so far. Comparing them needs a filled state with W1
    // regenerated, which is the work of Install_network.
    return n;
}

void Write_network_file(const std::string& path, const Network_file& network) {
    try {
        // The whole text is built before the writer is called, so an error in rendering leaves the
        // file at `path` as it was.
        Write_file_atomically(path, Network_text(network));
    } catch (const Quorbel_error& error) {
        throw Quorbel_error(std::string("The network was not saved. ") + error.what());
    }
}

Network_file Read_network_file(const std::string& path) {
    const std::string source = Network_source(path);
    // A folder opens as a stream that reads nothing; it is named for what it is.
    std::error_code error;
    // The error_code form does not throw. For a missing path it gives false, and opening the
    // stream below then reports the reason.
    if (std::filesystem::is_directory(path, error)) throw Quorbel_error(source + " is a folder, not a file");
    // Binary keeps the bytes as they are stored, so the byte positions in the messages of
    // Network_from_text match the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Saved at once, since building the message may itself change errno.
        const int reason = errno;
        throw Quorbel_error("Cannot open the network file \"" + path + "\". " + std::strerror(reason));
    }
    std::ostringstream bytes;
    // An empty file leaves `bytes` empty and sets the fail state on that stream alone;
    // Network_from_text then reports the file as empty.
    bytes << in.rdbuf();
    if (in.bad()) throw Quorbel_error("Cannot read the network file \"" + path + "\"");
    return Network_from_text(bytes.str(), source);
}

// The state is overwritten first and checked afterwards, because the fingerprint functions take a
// state. The record must have the sizes Network_from_text ensures: P values in each Hidden list
// and P + 1 rows in W2.
void Install_network(const Network_file& n, Network_state& s, const std::string& source) {
    s.P = n.P;
    s.r = n.r;
    s.A = n.A;
    s.B = n.B;
    for (int i = 1; i <= Y_max; ++i) s.T_pattern[i] = n.T_pattern[static_cast<std::size_t>(i - 1)];
    s.T_pattern_count = Y_max;
    s.Epoch = n.Epochs_run;
    for (int j = 1; j <= n.P; ++j) {
        s.Hidden_max[j] = n.Hidden_max[static_cast<std::size_t>(j - 1)];
        s.Hidden_min[j] = n.Hidden_min[static_cast<std::size_t>(j - 1)];
        s.Hidden_mean[j] = n.Hidden_mean[static_cast<std::size_t>(j - 1)];
    }
    for (int j = 0; j <= n.P; ++j)
        for (int k = 0; k <= N_max; ++k) s.W2[j][k] = n.W2[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)];

    // Always throws, so the tests below stop at the first fingerprint that differs.
    const auto mismatch = [&](const char* what, std::uint64_t found, const char* name, std::uint64_t recorded) {
        throw Quorbel_error(source + ": the fingerprint of " + what + " is " + Hex_16(found) + ", not the file's " +
                            name + " " + Hex_16(recorded) + "; the file was changed after it was saved");
    };
    try {
        // Needs P, r, A and B in place, and the arithmetic of the training: rounding in another
        // one could give different bits and so another fingerprint.
        Fill_W1(s, n.Arithmetic);
    } catch (const Quorbel_error& error) {
        // Reached when the numbers are finite, and so passed the text's checks, but still give no
        // W1.
        throw Quorbel_error(source + ": r, A and B give a W1 that cannot be formed (" + error.what() + ")");
    }
    if (W1_fingerprint(s) != n.W1_print) mismatch("W1, regenerated from r, A and B,", W1_fingerprint(s), "w1", n.W1_print);
    if (Fh_fingerprint(s) != n.Fh_print) mismatch("the fh parameters", Fh_fingerprint(s), "fh", n.Fh_print);
    if (W2_fingerprint(s) != n.W2_print) mismatch("W2", W2_fingerprint(s), "w2", n.W2_print);
    // Without a recorded fingerprint the pairs are taken as they are; Unchecked_pairs_note gives
    // the text that says so.
    if (n.T_pattern_print && T_pattern_fingerprint(s) != *n.T_pattern_print)
        mismatch("the T-pattern's pairs", T_pattern_fingerprint(s), "tpattern", *n.T_pattern_print);
}

std::string Unchecked_pairs_note(const Network_file& n, const std::string& source) {
    if (n.T_pattern_print) return "";
    return source + " is of version 1, which has no fingerprint of the T-pattern's pairs: they are used unchecked";
}

// If reading fails, `s` is untouched; if installing fails, it is already partly overwritten. Both
// steps get the same source text, so their messages begin alike.
Network_file Load_network(const std::string& path, Network_state& s) {
    Network_file network = Read_network_file(path);
    Install_network(network, s, Network_source(path));
    return network;
}
