// The network file: every double back bit for bit, every damaged or edited text
// refused with what is wrong, a file installed into the state as the run that
// saved it left it, and writing that leaves the old file or the whole new one.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/record/fingerprint.h"
#include "app/record/network_file.h"
#include "data/t_pattern_tables.h"
#include "error_of.h"
#include "net/w1_filling.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Starts every refusal by the reader and the installer, so the expected messages below are built
// by appending to it.
const std::string Source = "The network file \"net.json\"";

// A small network whose fingerprints match what it holds.
Network_file Small_network(int P = 3, Arithmetic arithmetic = Arithmetic::X87) {
    // A float network holds floats only.
    const auto in = [&](double v) { return arithmetic == Arithmetic::Float ? static_cast<float>(v) : v; };
    Network_file n;
    n.Arithmetic = arithmetic;
    n.P = P;
    // r, A, B and the learning rate stay doubles even in a float network. The float rule is tested
    // on the hidden lists and W2, and 1.885 itself is not a float value.
    n.r = 1.885;
    n.A = 0.3;
    n.B = 5.9;
    n.T_pattern_name = "T-pattern-3";
    // The fixed seed gives the same pairs on every call, so two calls with equal arguments build
    // equal networks.
    const T_pattern_table table = Make_T_pattern(T_pattern_order::Random, 7);
    std::copy(table.begin(), table.end(), n.T_pattern.begin());
    for (int j = 1; j <= P; ++j) {
        n.Hidden_max.push_back(in(10.0 + j));
        // For P = 3 the values are -1, -0.5 and -0.333..., and only the third is not exactly a
        // float. The case that relabels a double network as float relies on this: its message
        // names Hidden_min[3].
        n.Hidden_min.push_back(in(-1.0 / j));
        n.Hidden_mean.push_back(in(0.01 * j - 0.02));
    }
    // W2 has P + 1 rows, starting at row 0, while the hidden lists have P entries.
    for (int j = 0; j <= P; ++j) {
        std::array<double, N_max + 1> row{};
        // j * 10 + k is a different whole number for each weight, so its sine differs too and a
        // row or column mixed up in writing or reading shows.
        for (int k = 0; k <= N_max; ++k) row[static_cast<std::size_t>(k)] = in(std::sin(j * 10.0 + k));
        n.W2.push_back(row);
    }
    n.Learning_rate = 0.2;
    n.Epochs_run = 20;
    // The largest seed that 32 bits hold, so a reader going through a signed int would be noticed.
    // The two digests below differ from each other, so swapping them would be noticed as well.
    n.Seed = 4294967295u;
    n.Train_images_sha256 = std::string(64, 'a');
    n.Train_labels_sha256 = std::string(63, '0') + "f";
    // The fingerprints are taken from a state, so the network is first copied into one, in the
    // layout that an install produces.
    const auto s = Make_network_state();
    s->P = P;
    s->r = n.r;
    s->A = n.A;
    s->B = n.B;
    // The file holds no W1, only its fingerprint. W1 is formed here from P, r, A and B, which must
    // therefore be in the state already, and in the network's own arithmetic.
    Fill_W1(*s, arithmetic);
    // The file's lists count from 0 and the state's arrays from 1, so entry j - 1 goes to element
    // j. W2 rows keep their number in both.
    for (int j = 1; j <= P; ++j) {
        s->Hidden_max[j] = n.Hidden_max[j - 1];
        s->Hidden_min[j] = n.Hidden_min[j - 1];
        s->Hidden_mean[j] = n.Hidden_mean[j - 1];
    }
    for (int j = 0; j <= P; ++j)
        for (int k = 0; k <= N_max; ++k) s->W2[j][k] = n.W2[j][k];
    n.W1_print = W1_fingerprint(*s);
    n.Fh_print = Fh_fingerprint(*s);
    n.W2_print = W2_fingerprint(*s);
    // The pairs shift by one as well: the file's 0 to 783 become 1 to 784 in the state. The
    // fingerprint has to wait until they are copied.
    for (int i = 1; i <= Y_max; ++i) s->T_pattern[i] = n.T_pattern[i - 1];
    n.T_pattern_print = T_pattern_fingerprint(*s);
    return n;
}

// A plain == would let -0.0 come back as 0.0 unnoticed, and the round trip below writes both.
bool Same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

void Expect_same(const Network_file& a, const Network_file& b) {
    EXPECT_EQ(a.Arithmetic, b.Arithmetic);
    EXPECT_EQ(a.P, b.P);
    EXPECT_TRUE(Same_bits(a.r, b.r) && Same_bits(a.A, b.A) && Same_bits(a.B, b.B));
    EXPECT_EQ(a.T_pattern_name, b.T_pattern_name);
    for (std::size_t i = 0; i < a.T_pattern.size(); ++i)
        EXPECT_TRUE(a.T_pattern[i].x == b.T_pattern[i].x && a.T_pattern[i].y == b.T_pattern[i].y) << i;
    // Fatal, because the loop below indexes b with the length of a. ASSERT_EQ leaves only this
    // helper, so the calling test goes on after the failure.
    ASSERT_EQ(a.Hidden_max.size(), b.Hidden_max.size());
    for (std::size_t j = 0; j < a.Hidden_max.size(); ++j) {
        EXPECT_TRUE(Same_bits(a.Hidden_max[j], b.Hidden_max[j])) << a.Hidden_max[j];
        EXPECT_TRUE(Same_bits(a.Hidden_min[j], b.Hidden_min[j])) << a.Hidden_min[j];
        EXPECT_TRUE(Same_bits(a.Hidden_mean[j], b.Hidden_mean[j])) << a.Hidden_mean[j];
    }
    ASSERT_EQ(a.W2.size(), b.W2.size());
    for (std::size_t j = 0; j < a.W2.size(); ++j)
        for (std::size_t k = 0; k <= N_max; ++k) EXPECT_TRUE(Same_bits(a.W2[j][k], b.W2[j][k])) << a.W2[j][k];
    EXPECT_TRUE(Same_bits(a.Learning_rate, b.Learning_rate));
    EXPECT_EQ(a.Epochs_run, b.Epochs_run);
    EXPECT_EQ(a.Seed, b.Seed);
    EXPECT_EQ(a.Train_images_sha256, b.Train_images_sha256);
    EXPECT_EQ(a.Train_labels_sha256, b.Train_labels_sha256);
    EXPECT_EQ(a.W1_print, b.W1_print);
    EXPECT_EQ(a.Fh_print, b.Fh_print);
    EXPECT_EQ(a.W2_print, b.W2_print);
    // The value is optional, and two networks that both lack it compare equal.
    EXPECT_EQ(a.T_pattern_print, b.T_pattern_print);
}

// Each arithmetic's network reads back and installs with W1 regenerated in its
// own arithmetic: installed in another, its W1 is not the one trained.
TEST(NetworkFile, TheArithmeticIsPartOfTheNetwork) {
    // One state serves all the installs. A refused one may leave it partly overwritten, which does
    // no harm here because the next install sets it again.
    const auto s = Make_network_state();
    for (Arithmetic a : {Arithmetic::X87, Arithmetic::Double, Arithmetic::Float}) {
        SCOPED_TRACE(Arithmetic_name(a));
        const Network_file n = Small_network(3, a);
        const Network_file back = Network_from_text(Network_text(n), Source);
        Expect_same(back, n);
        EXPECT_NO_THROW(Install_network(back, *s, Source));
        for (Arithmetic other : {Arithmetic::X87, Arithmetic::Double, Arithmetic::Float}) {
            if (other == a) continue;
            // Only the label changes; r, A, B and the recorded fingerprint stay. W1 is then
            // regenerated with other roundings, and over its 785 rows even three columns are
            // enough to give another fingerprint.
            Network_file wrong = back;
            wrong.Arithmetic = other;
            EXPECT_NE(Error_of([&] { Install_network(wrong, *s, Source); }).find("the fingerprint of W1"),
                      std::string::npos);
        }
    }
}

TEST(NetworkFile, EveryDoubleReadsBackBitForBit) {
    // P = 200 gives the largest network, with room for 3 * 200 hidden values, 201 * 10 weights and
    // 4 parameters: 2614 doubles in one round trip.
    Network_file n = Small_network(200);
    // The hard cases of a decimal text, then doubles of every magnitude and sign.
    const double hard[] = {0.1, 1.0 / 3, -0.0, 0.0, 5e-324, -2.2250738585072009e-308, 2.2250738585072014e-308,
                           std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                           9007199254740993.0, 1e23, 0.30000000000000004, 1.885, 5.9, 4.35e-7};
    // The fixed seed makes every run try the same doubles, so a failure can be repeated.
    std::mt19937_64 bits(20261222);
    // The fifteen hard cases go first and so land at the start of Hidden_max.
    std::vector<double> values(std::begin(hard), std::end(hard));
    while (values.size() < 3 * 200 + 201 * 10 + 4) {
        // Random bits spread the exponents evenly from the subnormals to the largest doubles,
        // which a uniform range of values would not. Infinities and NaNs are dropped, as JSON has
        // no number for them.
        const double d = std::bit_cast<double>(bits());
        if (std::isfinite(d)) values.push_back(d);
    }
    // The fingerprints in n are not renewed and no longer match these values. That does not matter
    // here: reading checks only their form, and comparing them with the contents is left to
    // Install_network.
    std::size_t next = 0;
    for (auto* list : {&n.Hidden_max, &n.Hidden_min, &n.Hidden_mean})
        for (double& v : *list) v = values[next++];
    for (auto& row : n.W2)
        for (double& v : row) v = values[next++];
    n.r = values[next++];
    n.A = values[next++];
    n.B = values[next++];
    n.Learning_rate = values[next++];
    Expect_same(Network_from_text(Network_text(n), Source), n);
}

// The valid text of the small network, changed by `edit`.
std::string Edited(const std::function<void(json&)>& edit) {
    // The text is made once, but each call parses its own copy, so one case's edit never reaches
    // the next.
    static const std::string valid = Network_text(Small_network());
    json j = json::parse(valid);
    edit(j);
    return j.dump();
}

// The text and message are strings because most are put together at run time; name only labels a
// failure.
struct Text_case {
    const char* name;
    std::string text;
    std::string message;
};

TEST(NetworkFile, DamagedOrEditedTextsAreRefusedWithWhatIsWrong) {
    const std::string valid = Network_text(Small_network());
    // The edits use JSON positions from 0, but the messages count hidden values and pairs from 1:
    // tpattern_pairs[9] is entry 10 and Hidden_mean[1] is Hidden_mean[2]. W2 rows and columns
    // count from 0 in both.
    const std::vector<Text_case> cases = {
        {"empty", "", Source + " is empty"},
        {"cut short", valid.substr(0, valid.size() / 2),
         Source + " is cut short: its JSON ends after " + std::to_string(valid.size() / 2) +
             " bytes, before it is complete"},
        {"not JSON", "P = 25\n", Source + " is not JSON: byte 1 is where it stops being JSON"},
        {"something after the JSON", valid + "x", Source + " is not JSON: byte " + std::to_string(valid.size() + 1) +
                                                      " is where it stops being JSON"},
        {"another JSON", "[1, 2]", Source + " is not a Quorbel network: it has no \"format\": \"quorbel-network\""},
        {"another format", Edited([](json& j) { j["format"] = "other"; }),
         Source + " is not a Quorbel network: it has no \"format\": \"quorbel-network\""},
        {"newer version", Edited([](json& j) { j["version"] = 3; }),
         Source + " has version 3, newer than the version 2 that this program reads"},
        {"older version", Edited([](json& j) { j["version"] = 0; }),
         Source + " has version 0, not the version 1 or 2 that this program reads"},
        {"version 1 with the pairs' fingerprint", Edited([](json& j) {
             // Version 1 has neither an arithmetic nor a fingerprint of the pairs. The arithmetic
             // is erased too, or the refusal would be about that extra member and the fingerprints
             // would not be reached.
             j["version"] = 1;
             j.erase("arithmetic");
         }),
         Source + ": fingerprints must hold exactly w1, fh and w2"},
        {"the pairs' fingerprint cut", Edited([](json& j) { j["fingerprints"]["tpattern"] = "abc"; }),
         Source + ": fingerprint tpattern is \"abc\"; it must be 16 lowercase hexadecimal digits"},
        {"an unknown arithmetic", Edited([](json& j) { j["arithmetic"] = "half"; }),
         Source + ": arithmetic is \"half\"; it must be x87, double or float, and this program knows no other"},
        {"an arithmetic in capitals", Edited([](json& j) { j["arithmetic"] = "Float"; }),
         Source + ": arithmetic is \"Float\"; it must be x87, double or float, and this program knows no other"},
        {"no arithmetic", Edited([](json& j) { j.erase("arithmetic"); }), Source + " has no \"arithmetic\""},
        {"an arithmetic in version 1", Edited([](json& j) { j["version"] = 1; }),
         Source + " has a member this version does not have: \"arithmetic\""},
        {"a float network holding a double", Edited([](json& j) { j["arithmetic"] = "float"; }),
         Source + ": Hidden_min[3] is -0.3333333333333333, not a float value, in a float network"},
        {"a float network with one W2 weight a double", [] {
             // Starts from a true float network, so the hidden lists pass and the single 0.1 in W2
             // is the first value refused. Relabelling the double network would already stop at
             // Hidden_min[3].
             json j = json::parse(Network_text(Small_network(3, Arithmetic::Float)));
             j["W2"][3][9] = 0.1;
             return j.dump();
         }(),
         Source + ": W2[3][9] is 0.1, not a float value, in a float network"},
        {"version as text", Edited([](json& j) { j["version"] = "1"; }),
         Source + ": version is \"1\"; it must be a whole number"},
        {"an unknown member", Edited([](json& j) { j["W3"] = 1; }),
         Source + " has a member this version does not have: \"W3\""},
        {"no W2", Edited([](json& j) { j.erase("W2"); }), Source + " has no \"W2\""},
        {"P 0", Edited([](json& j) { j["P"] = 0; }), Source + ": P is 0; it must be 1 to 200"},
        {"P 201", Edited([](json& j) { j["P"] = 201; }), Source + ": P is 201; it must be 1 to 200"},
        {"P 2.5", Edited([](json& j) { j["P"] = 2.5; }),
         Source + ": P is 2.5; it must be a whole number, 1 to 200"},
        {"P larger than its lists", Edited([](json& j) { j["P"] = 4; }),
         Source + ": Hidden_max (P = 4) holds 3 numbers; it must hold 4"},
        {"r as text", Edited([](json& j) { j["r"] = "1,885"; }), Source + ": r is \"1,885\"; it must be a number"},
        {"B beyond a double", R"({"format": "quorbel-network", "version": 1, "P": 3, "r": 1.885, "A": 0.3, "B": 1e999})",
         Source + " holds a number beyond the range of a double"},
        {"783 pairs", Edited([](json& j) { j["tpattern_pairs"].erase(0); }),
         Source + ": tpattern_pairs holds 783 pairs; it must hold 784"},
        {"pair of three", Edited([](json& j) { j["tpattern_pairs"][9].push_back(1); }),
         Source + ": T-pattern entry 10 holds 3 numbers; it must hold 2"},
        {"pair beyond 28", Edited([](json& j) { j["tpattern_pairs"][783][1] = 29; }),
         Source + ": T-pattern entry 784 y is 29; it must be 1 to 28"},
        {"a W2 row short", Edited([](json& j) { j["W2"][2].erase(9); }),
         Source + ": W2 row 2 holds 9 numbers; it must hold 10"},
        {"a W2 weight null", Edited([](json& j) { j["W2"][3][4] = nullptr; }),
         Source + ": W2[3][4] is null; it must be a number"},
        {"a mean as text", Edited([](json& j) { j["Hidden_mean"][1] = "x"; }),
         Source + ": Hidden_mean[2] is \"x\"; it must be a number"},
        {"seed beyond 32 bits", Edited([](json& j) { j["seed"] = 4294967296ull; }),
         Source + ": seed is 4294967296; it must be 0 to 4294967295"},
        {"no epochs", Edited([](json& j) { j["epochs_run"] = 0; }),
         Source + ": epochs_run is 0; it must be 1 to 2147483647"},
        {"a digest in capitals", Edited([](json& j) { j["training_files"]["train-labels.idx1-ubyte"] = std::string(64, 'A'); }),
         Source + ": the SHA-256 of train-labels.idx1-ubyte is \"" + std::string(36, 'A') + "...; it must be 64 "
                  "lowercase hexadecimal digits"},
        {"a fingerprint cut", Edited([](json& j) { j["fingerprints"]["fh"] = "0123"; }),
         Source + ": fingerprint fh is \"0123\"; it must be 16 lowercase hexadecimal digits"},
        {"fingerprints missing one", Edited([](json& j) { j["fingerprints"].erase("w1"); }),
         Source + ": fingerprints must hold exactly w1, fh, w2 and tpattern"},
        // Each member just past its limits, at both ends: a coordinate outside
        // 1..28 or a list of another length would make the export's tables,
        // indexed by them, read outside their arrays.
        {"entry 1 x 0", Edited([](json& j) { j["tpattern_pairs"][0][0] = 0; }),
         Source + ": T-pattern entry 1 x is 0; it must be 1 to 28"},
        {"entry 1 x 29", Edited([](json& j) { j["tpattern_pairs"][0][0] = 29; }),
         Source + ": T-pattern entry 1 x is 29; it must be 1 to 28"},
        {"entry 1 y 0", Edited([](json& j) { j["tpattern_pairs"][0][1] = 0; }),
         Source + ": T-pattern entry 1 y is 0; it must be 1 to 28"},
        {"entry 1 y 29", Edited([](json& j) { j["tpattern_pairs"][0][1] = 29; }),
         Source + ": T-pattern entry 1 y is 29; it must be 1 to 28"},
        {"entry 784 x 0", Edited([](json& j) { j["tpattern_pairs"][783][0] = 0; }),
         Source + ": T-pattern entry 784 x is 0; it must be 1 to 28"},
        {"entry 784 x 29", Edited([](json& j) { j["tpattern_pairs"][783][0] = 29; }),
         Source + ": T-pattern entry 784 x is 29; it must be 1 to 28"},
        {"entry 784 y 0", Edited([](json& j) { j["tpattern_pairs"][783][1] = 0; }),
         Source + ": T-pattern entry 784 y is 0; it must be 1 to 28"},
        {"entry 392 x -1", Edited([](json& j) { j["tpattern_pairs"][391][0] = -1; }),
         Source + ": T-pattern entry 392 x is -1; it must be 1 to 28"},
        {"entry 5 y 1.5", Edited([](json& j) { j["tpattern_pairs"][4][1] = 1.5; }),
         Source + ": T-pattern entry 5 y is 1.5; it must be a whole number, 1 to 28"},
        {"a pair of one", Edited([](json& j) { j["tpattern_pairs"][783].erase(1); }),
         Source + ": T-pattern entry 784 holds 1 numbers; it must hold 2"},
        {"785 pairs", Edited([](json& j) { j["tpattern_pairs"].push_back({1, 1}); }),
         Source + ": tpattern_pairs holds 785 pairs; it must hold 784"},
        {"P -1", Edited([](json& j) { j["P"] = -1; }), Source + ": P is -1; it must be 1 to 200"},
        {"P smaller than its lists", Edited([](json& j) { j["P"] = 2; }),
         Source + ": Hidden_max (P = 2) holds 3 numbers; it must hold 2"},
        {"seed -1", Edited([](json& j) { j["seed"] = -1; }), Source + ": seed is -1; it must be 0 to 4294967295"},
        {"epochs beyond 31 bits", Edited([](json& j) { j["epochs_run"] = 2147483648ll; }),
         Source + ": epochs_run is 2147483648; it must be 1 to 2147483647"},
        {"Hidden_max one short", Edited([](json& j) { j["Hidden_max"].erase(2); }),
         Source + ": Hidden_max (P = 3) holds 2 numbers; it must hold 3"},
        {"Hidden_min one long", Edited([](json& j) { j["Hidden_min"].push_back(0.5); }),
         Source + ": Hidden_min (P = 3) holds 4 numbers; it must hold 3"},
        {"Hidden_mean one short", Edited([](json& j) { j["Hidden_mean"].erase(0); }),
         Source + ": Hidden_mean (P = 3) holds 2 numbers; it must hold 3"},
        {"Hidden_mean one long", Edited([](json& j) { j["Hidden_mean"].push_back(0.5); }),
         Source + ": Hidden_mean (P = 3) holds 4 numbers; it must hold 3"},
        {"Hidden_min a number", Edited([](json& j) { j["Hidden_min"] = 1.0; }),
         Source + ": Hidden_min (P = 3) is 1.0; it must be a list of numbers"},
        {"W2 a row short", Edited([](json& j) { j["W2"].erase(3); }),
         Source + ": W2 (P = 3) holds 3 rows; it must hold 4"},
        {"W2 a row long", Edited([](json& j) { j["W2"].push_back(j["W2"][0]); }),
         Source + ": W2 (P = 3) holds 5 rows; it must hold 4"},
        {"a W2 row long", Edited([](json& j) { j["W2"][0].push_back(0.5); }),
         Source + ": W2 row 0 holds 11 numbers; it must hold 10"},
        {"the last W2 row short", Edited([](json& j) { j["W2"][3].erase(0); }),
         Source + ": W2 row 3 holds 9 numbers; it must hold 10"},
        {"a W2 row a number", Edited([](json& j) { j["W2"][1] = 2; }),
         Source + ": W2 row 1 is 2; it must be a list of numbers"},
    };
    for (const Text_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared, so a text refused for another reason than the intended
        // one fails the case.
        EXPECT_EQ(Error_of([&] { Network_from_text(c.text, Source); }), c.message);
    }
}

// Each member at the ends of its range is read as it stands.
TEST(NetworkFile, EveryMemberAtTheEndsOfItsRangeIsRead) {
    // The edit works on the JSON and read looks at the network that comes out, so a value that is
    // accepted but clipped or altered still fails.
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::function<bool(const Network_file&)> read;
    };
    // Captures by value, since the returned function runs after the arguments of pair_is are gone.
    // Its entry counts from 0, so entry 784 is passed as 783.
    const auto pair_is = [](std::size_t entry, int x, int y) {
        return [=](const Network_file& n) { return n.T_pattern[entry].x == x && n.T_pattern[entry].y == y; };
    };
    const std::vector<Case> cases = {
        {"entry 1 at (1, 1)", [](json& j) { j["tpattern_pairs"][0] = {1, 1}; }, pair_is(0, 1, 1)},
        {"entry 1 at (28, 28)", [](json& j) { j["tpattern_pairs"][0] = {28, 28}; }, pair_is(0, 28, 28)},
        {"entry 784 at (1, 28)", [](json& j) { j["tpattern_pairs"][783] = {1, 28}; }, pair_is(783, 1, 28)},
        {"entry 784 at (28, 1)", [](json& j) { j["tpattern_pairs"][783] = {28, 1}; }, pair_is(783, 28, 1)},
        {"seed 0", [](json& j) { j["seed"] = 0; }, [](const Network_file& n) { return n.Seed == 0; }},
        {"seed 4294967295", [](json& j) { j["seed"] = 4294967295u; },
         [](const Network_file& n) { return n.Seed == 4294967295u; }},
        {"1 epoch", [](json& j) { j["epochs_run"] = 1; }, [](const Network_file& n) { return n.Epochs_run == 1; }},
        {"2147483647 epochs", [](json& j) { j["epochs_run"] = 2147483647; },
         [](const Network_file& n) { return n.Epochs_run == 2147483647; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the lambda so that the result is still there for c.read. Error_of gives
        // an empty text when nothing is thrown.
        Network_file n;
        EXPECT_EQ(Error_of([&] { n = Network_from_text(Edited(c.edit), Source); }), "");
        EXPECT_TRUE(c.read(n));
    }
    // P at both ends, with lists of its length.
    for (int P : {1, P_limit}) {
        SCOPED_TRACE(P);
        const Network_file n = Small_network(P);
        const Network_file read = Network_from_text(Network_text(n), Source);
        EXPECT_EQ(read.P, P);
        EXPECT_EQ(read.Hidden_mean.size(), static_cast<std::size_t>(P));
        // One row more than P, so even the smallest network has two rows of W2.
        EXPECT_EQ(read.W2.size(), static_cast<std::size_t>(P + 1));
    }
}

TEST(NetworkFile, InstallGivesTheStateItWasSavedFrom) {
    // 70 columns let the recurrence magnify a difference in rounding, so the W1 fingerprint is a
    // far sharper check than it would be with three.
    const Network_file n = Small_network(70);
    const auto s = Make_network_state();
    Install_network(n, *s, Source);
    EXPECT_EQ(s->P, 70);
    EXPECT_EQ(s->Epoch, 20);
    EXPECT_EQ(s->T_pattern_count, Y_max);
    // The last pair is the one that an error in the shift from 0-based to 1-based would lose: the
    // file's 783 has to arrive at 784.
    EXPECT_EQ(s->T_pattern[784].x, n.T_pattern[783].x);
    EXPECT_EQ(s->T_pattern[784].y, n.T_pattern[783].y);
    // The fingerprints are computed afresh from the installed state, so they cover what was really
    // put there and not what the file claims.
    EXPECT_EQ(W1_fingerprint(*s), n.W1_print);
    EXPECT_EQ(Fh_fingerprint(*s), n.Fh_print);
    EXPECT_EQ(W2_fingerprint(*s), n.W2_print);
    EXPECT_EQ(s->W1[0][3], -0.885);  // 1 - r: the recurrence started from the seed 0
}

TEST(NetworkFile, InstallRefusesWhatDoesNotMatchItsFingerprints) {
    const Network_file valid = Small_network(70);
    // Builds the full refusal: what was checked, the fingerprint found, and the recorded one under
    // its name in the file.
    const auto wrong = [](const char* what, std::uint64_t found, const char* name, std::uint64_t recorded) {
        return Source + ": the fingerprint of " + what + " is " + Hex_16(found) + ", not the file's " + name + " " +
               Hex_16(recorded) + "; the file was changed after it was saved";
    };
    const char* const W1_is = "W1, regenerated from r, A and B,";
    // The message is a function because the fingerprint found is known only after the install,
    // when it can be computed from the state.
    struct Case {
        const char* name;
        std::function<void(Network_file&)> edit;
        // The message, from the state the install left and the edited network.
        std::function<std::string(const Network_state&, const Network_file&)> message;
    };
    const std::vector<Case> cases = {
        // One unit in the last place of r, grown through 69 columns of the recurrence.
        {"r one unit up", [](Network_file& n) { n.r = std::nextafter(n.r, 2.0); },
         [&](const Network_state& s, const Network_file&) { return wrong(W1_is, W1_fingerprint(s), "w1", valid.W1_print); }},
        {"w1 recorded wrongly", [](Network_file& n) { n.W1_print ^= 1; },
         [&](const Network_state&, const Network_file& n) { return wrong(W1_is, valid.W1_print, "w1", n.W1_print); }},
        {"a mean edited", [](Network_file& n) { n.Hidden_mean[69] += 1e-3; },
         [&](const Network_state& s, const Network_file&) {
             // Only the last mean changes, by 0.001. W1 does not depend on it, so that check
             // passes and the fh parameters are the first to disagree.
             return wrong("the fh parameters", Fh_fingerprint(s), "fh", valid.Fh_print);
         }},
        {"a weight edited", [](Network_file& n) { n.W2[70][9] = -n.W2[70][9]; },
         [&](const Network_state& s, const Network_file&) { return wrong("W2", W2_fingerprint(s), "w2", valid.W2_print); }},
        {"one bit of a pair edited", [](Network_file& n) { n.T_pattern[99].x ^= 2; },
         [&](const Network_state& s, const Network_file&) {
             // The reference network carries a fingerprint of its pairs, so the optional can be
             // dereferenced.
             return wrong("the T-pattern's pairs", T_pattern_fingerprint(s), "tpattern", *valid.T_pattern_print);
         }},
        {"a pair's x and y swapped", [](Network_file& n) { std::swap(n.T_pattern[5].x, n.T_pattern[5].y); },
         [&](const Network_state& s, const Network_file&) {
             // A swap leaves the same two numbers in place, so it is found only because the
             // fingerprint depends on their order. The case needs a pair whose x and y differ.
             return wrong("the T-pattern's pairs", T_pattern_fingerprint(s), "tpattern", *valid.T_pattern_print);
         }},
        {"r beyond the bounded range", [](Network_file& n) { n.r = 3; },
         [](const Network_state&, const Network_file&) {
             // With r = 3 row 0 runs 0, 1, -2, -11, -362, -393131 and soon overflows. There is
             // then no W1 to compare, so the arithmetic error is reported inside a message that
             // names the file.
             return Source + ": r, A and B give a W1 that cannot be formed (Floating point overflow)";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh copy and installs into a fresh state, so one change alone
        // explains the refusal.
        Network_file n = valid;
        c.edit(n);
        const auto s = Make_network_state();
        // Has to run before c.message, which reads the state. The install writes its values before
        // it compares them, so after a refusal the state holds the refused network's data.
        const std::string message = Error_of([&] { Install_network(n, *s, Source); });
        EXPECT_EQ(message, c.message(*s, n));
    }
}

// A file of version 1 has no fingerprint of the pairs: it is read, installed with
// its pairs unchecked, said to be so, and written back as version 1.
TEST(NetworkFile, AFileOfVersionOneLoadsWithItsPairsUnchecked) {
    json j = json::parse(Network_text(Small_network()));
    EXPECT_EQ(j["version"], 2);
    j["version"] = 1;
    j["fingerprints"].erase("tpattern");
    j.erase("arithmetic");  // written before networks had one: x87
    // Makes the first pair a copy of the second. With a fingerprint the install would refuse this;
    // without one it goes through, which is what the note below warns about.
    j["tpattern_pairs"][0] = {j["tpattern_pairs"][1][0], j["tpattern_pairs"][1][1]};
    const std::string text = j.dump(1);
    const Network_file n = Network_from_text(text, Source);
    // The absent value is what marks a version 1 network from here on: the note is given because
    // of it, and the text is written back without the newer members.
    EXPECT_FALSE(n.T_pattern_print.has_value());
    EXPECT_EQ(n.Arithmetic, Arithmetic::X87);
    const auto s = Make_network_state();
    EXPECT_NO_THROW(Install_network(n, *s, Source));
    EXPECT_EQ(Unchecked_pairs_note(n, Source),
              Source + " is of version 1, which has no fingerprint of the T-pattern's pairs: they are used unchecked");
    EXPECT_EQ(Unchecked_pairs_note(Small_network(), Source), "");
    // Compared as parsed JSON, so spacing and indentation play no part. The text must again have
    // version 1 and neither newer member.
    EXPECT_EQ(json::parse(Network_text(n)), json::parse(text));
}

TEST(NetworkFile, WritingLeavesTheWholeNewFileOrTheOldOne) {
    const test_support::Temp_dir dir;
    const std::string path = (dir.Path() / "net.json").string();
    // Different values of P make it plain which of the two networks a later read returns.
    const Network_file first = Small_network(2), second = Small_network(5);
    Write_network_file(path, first);
    Write_network_file(path, second);  // over the first
    Expect_same(Read_network_file(path), second);
    // Counts the entries in the folder: only net.json may be there, so any helper file used while
    // writing has to be gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "no file left over";

    // A target that cannot be written to: the folder is a file.
    const std::string blocked = (dir.Path() / "net.json" / "inside.json").string();
    // The parent in this path is the regular file net.json, so the system refuses it as not being
    // a directory. The message joins the outcome, the full path and the system's own reason.
    EXPECT_EQ(Error_of([&] { Write_network_file(blocked, first); }),
              "The network was not saved. Cannot write file \"" + blocked + "\". Not a directory");
    // The failed write must leave nothing behind either, and the network saved before it must
    // still read back complete.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    Expect_same(Read_network_file(path), second);
}

TEST(NetworkFile, MissingFileIsNamed) {
    const test_support::Temp_dir dir;
    // The folder exists and only the file is absent, so the reason given is the missing file
    // itself. The message repeats the path as it was passed.
    const std::string path = (dir.Path() / "absent.json").string();
    EXPECT_EQ(Error_of([&] { Read_network_file(path); }),
              "Cannot open the network file \"" + path + "\". No such file or directory");
}

}  // namespace
