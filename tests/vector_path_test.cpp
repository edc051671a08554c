// The vector path of double and float against the scalar path, bit for bit, at
// every level this processor runs (each forced in turn): the sine lane by lane,
// W1, the four sources' passes, and the fh and training stages. The P are
// chosen to end in part vectors of every width (2, 4, 8 and 16 lanes) and to
// change the group sizes at 16 and 17.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frame/float_checks.h"
#include "data/input_vector.h"
#include "frame/duration.h"
#include "frame/quorbel_error.h"
#include "net/fh_parameters.h"
#include "net/portable_pass.h"
#include "net/vector_path.h"
#include "error_of.h"
#include "net/w1_filling.h"
#include "program_fixture.h"
#include "train/training.h"

namespace {

using vector_path::Level;

// Chooses a level for the scope of the object, then the best one again.
struct Level_chosen {
    explicit Level_chosen(Level level) { vector_path::Select_level(level); }
    ~Level_chosen() { vector_path::Select_level(vector_path::Best_level()); }
};

std::vector<Level> Vector_levels() {
    std::vector<Level> levels = vector_path::Levels_here();
    levels.erase(levels.begin());  // Scalar
    return levels;
}

// What `run` gives on the scalar path, `run` gives on every vector level too.
template <class Run>
void Expect_every_level_as_scalar(Run run) {
    decltype(run()) scalar;
    {
        Level_chosen chosen(Level::Scalar);
        scalar = run();
    }
    for (Level level : Vector_levels()) {
        SCOPED_TRACE(vector_path::Level_name(level));
        Level_chosen chosen(level);
        EXPECT_EQ(run(), scalar);
    }
}

template <class T>
std::vector<std::uint64_t> Bits_of(const T* values, int n) {
    std::vector<std::uint64_t> bits;
    for (int i = 0; i < n; ++i) {
        std::uint64_t b = 0;
        std::memcpy(&b, &values[i], sizeof(T));
        bits.push_back(b);
    }
    return bits;
}

template <class T>
struct Vector_path : ::testing::Test {
    Headless_program h;
    Network_state& s = h.s;
    std::mt19937 random{11};

    Image_record Random_image() {
        Image_record image{};
        image[0] = 1;
        for (int k = 1; k <= Y_max; ++k) image[k] = random() % 3 == 0 ? static_cast<std::uint8_t>(random()) : 0;
        return image;
    }
    // A T-pattern that is not the identity: the order of every sum changes.
    void Shuffled_pattern() {
        h.Identity_pattern();
        std::mt19937 order{3};
        for (int i = Y_max; i > 1; --i) std::swap(s.T_pattern[i], s.T_pattern[1 + static_cast<int>(order() % i)]);
    }
    void Prepare(int P, bool shuffled = false) {
        h.program.options.Arithmetic = std::is_same_v<T, float> ? Arithmetic::Float : Arithmetic::Double;
        s.P = P;
        if (shuffled) Shuffled_pattern();
        else h.Identity_pattern();
        // W1 as another fill left it: every element must be formed again.
        for (int i = 0; i <= Y_max; ++i)
            for (int j = 1; j <= P_limit; ++j) s.W1[i][j] = 42;
        Setting_Array_W1Click(h.program);
        for (int j = 1; j <= P; ++j) {
            s.Hidden_max[j] = static_cast<T>(40.0 + j);
            s.Hidden_min[j] = static_cast<T>(-30.0 - j);
            s.Hidden_mean[j] = static_cast<T>(0.01 * j);
        }
    }
    std::vector<std::uint64_t> W1_bits() const {
        std::vector<std::uint64_t> bits;
        for (int i = 0; i <= Y_max; ++i) {
            const auto row = Bits_of(&s.W1[i][1], s.P);
            bits.insert(bits.end(), row.begin(), row.end());
        }
        return bits;
    }
    // Hidden and Output after a pass.
    std::vector<std::uint64_t> Layers() const {
        auto bits = Bits_of(&s.Hidden[0], s.P + 1);
        const auto out = Bits_of(&s.Output[0], N_max + 1);
        bits.insert(bits.end(), out.begin(), out.end());
        return bits;
    }
    // W1's columns beyond P as an earlier run may have left them: a pass must
    // not read them as numbers (0 * infinity would raise a fault).
    void Stale_columns_beyond_P() {
        for (int i = 0; i <= Y_max; ++i)
            for (int j = s.P + 1; j <= P_limit; ++j) s.W1[i][j] = std::numeric_limits<double>::infinity();
    }
    // The inputs and layers of one pass and the faults it raised.
    template <template <class> class Source>
    std::pair<int, std::vector<std::uint64_t>> Pass_and_faults(const Image_record& image) {
        Source<T> source{s};
        Clear_float_status();
        portable::Forward_pass<T>(s, image, source);
        const int faults = Raised_float_faults();
        Clear_float_status();
        auto bits = Bits_of(&s.Y[0], Y_max + 1);
        const auto layers = Layers();
        bits.insert(bits.end(), layers.begin(), layers.end());
        return {faults, bits};
    }
    // W2 of values of T between -1 and 1, the same each time.
    void Random_W2() {
        std::mt19937 values{7};
        std::uniform_real_distribution<T> any(-1, 1);
        for (int j = 0; j <= s.P; ++j)
            for (int k = 0; k <= N_max; ++k) s.W2[j][k] = any(values);
    }
    // The faults of one pass by a stored-matrix source and s.Y, Hidden and
    // Output after it.
    std::pair<int, std::vector<std::uint64_t>> Stored_pass(portable::Stored<T>& source, const Image_record& image) {
        Clear_float_status();
        portable::Forward_pass<T>(s, image, source);
        const int faults = Raised_float_faults();
        Clear_float_status();
        auto bits = Bits_of(&s.Y[0], Y_max + 1);
        const auto layers = Layers();
        bits.insert(bits.end(), layers.begin(), layers.end());
        return {faults, bits};
    }
    // The inputs and layers of one pass, which raises no fault.
    template <template <class> class Source>
    std::vector<std::uint64_t> Pass(const Image_record& image) {
        const auto [faults, layers] = Pass_and_faults<Source>(image);
        EXPECT_EQ(faults, 0);
        return layers;
    }
};
using Device_types = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Vector_path, Device_types);

// Every level's `kernel` on x against `scalar` on each value: the same bits and
// the same status flags raised.
template <class T>
void Expect_every_level_gives(const std::vector<T>& x, T (*scalar)(T), void (*Vector_kernels<T>::*kernel)(const T*, int, T*),
                              const char* name) {
    std::vector<T> want;
    Clear_float_status();
    for (T v : x) want.push_back(scalar(v));
    const int scalar_faults = Raised_float_faults();
    for (Level level : Vector_levels()) {
        SCOPED_TRACE(vector_path::Level_name(level));
        std::vector<T> lanes(x.size());
        Clear_float_status();
        (vector_path::Kernels_of<T>(level)->*kernel)(x.data(), static_cast<int>(x.size()), lanes.data());
        EXPECT_EQ(Raised_float_faults(), scalar_faults);
        const auto want_bits = Bits_of(want.data(), static_cast<int>(x.size()));
        const auto got_bits = Bits_of(lanes.data(), static_cast<int>(x.size()));
        for (std::size_t n = 0; n < x.size(); ++n) ASSERT_EQ(got_bits[n], want_bits[n]) << name << "(" << x[n] << ")";
    }
}

// The reductions' k is (long)(t -+ 1/2) for t = x * inverse, the sum rounded
// before it is cut: t at a half (2.5 gives 3, not the even 2), the number just
// below 1/2 (whose sum rounds up to 1), float's integers from 2^23 to 2^24
// (an odd one's sum is a tie that rounds to the even one above), and the clamp
// at 1e9. Each edge as its window of the x within 64 units in the last place of
// edge / inverse; `reached` says whether an x of the window gives t = edge
// exactly (the steps of x * inverse may pass over it).
template <class T>
bool Add_edge_window(std::vector<T>& x, T edge, T inverse) {
    T v = edge / inverse;
    for (int n = 0; n < 64; ++n) v = std::nextafter(v, -std::numeric_limits<T>::infinity());
    bool reached = false;
    for (int n = 0; n <= 128; ++n, v = std::nextafter(v, std::numeric_limits<T>::infinity())) {
        x.push_back(v);
        reached = reached || v * inverse == edge;
    }
    return reached;
}

template <class T>
std::vector<T> Reduction_edges() {
    const T below_half = std::nextafter(T(0.5), T(0));
    std::vector<T> edges = {below_half, T(0.5), T(1.5), T(2.5), T(3.5), T(1e9), std::nextafter(T(1e9), T(2e9))};
    if (std::is_same_v<T, float>) edges.insert(edges.end(), {T(8388609), T(8388611), T(16777215)});
    const std::size_t positive = edges.size();
    for (std::size_t n = 0; n < positive; ++n) edges.push_back(-edges[n]);
    return edges;
}

// Values whose bits set them apart: zeros, the smallest numbers of each sign,
// the largest finite ones, infinities and NaNs of both signs.
template <class T>
std::vector<T> Special_values() {
    using Limits = std::numeric_limits<T>;
    return {T(0),           T(-0.0),        Limits::denorm_min(), -Limits::denorm_min(), Limits::min(), -Limits::min(),
            T(-1e-30),      Limits::max(),  -Limits::max(),       Limits::infinity(),    -Limits::infinity(),
            Limits::quiet_NaN(), -Limits::quiet_NaN()};
}

TYPED_TEST(Vector_path, SineOfEveryLaneIsTheScalarSine) {
    using T = TypeParam;
    std::vector<T> x;
    for (double B : {0.5, 1.5707963, 5.9, 300.0})
        for (int i = 0; i <= Y_max; ++i) x.push_back(static_cast<T>(((static_cast<T>(i) / 784) * static_cast<T>(M_PI)) / static_cast<T>(B)));
    for (int k = -40; k <= 40; ++k)  // around the quadrants' edges, both signs
        for (T d : {T(0), T(1e-7), T(-1e-7), T(0.7853), T(-0.7854)}) x.push_back(static_cast<T>(k * 0.78539816339) + d);
    const T inf = std::numeric_limits<T>::infinity();
    for (T v : {T(0), T(-0.0), std::numeric_limits<T>::denorm_min(), T(5999), T(-6000.5), T(1.5e9), T(-4e9), T(1e30),
                inf, -inf, std::numeric_limits<T>::quiet_NaN()})
        x.push_back(v);
    for (T v : Special_values<T>()) x.push_back(v);
    for (T edge : Reduction_edges<T>())
        // every edge but 1e9's neighbour (t's steps are wider there) is reached by some x
        EXPECT_TRUE(Add_edge_window<T>(x, edge, QUORBEL_INVERSE_HALF_PI(T)) || std::abs(edge) > T(1e9)) << edge;
    x.push_back(1);  // a part vector at the end
    // Infinity's reduction is invalid, in the lanes as in the scalar sine.
    Expect_every_level_gives<T>(x, &Portable_math<T>::Sin, &Vector_kernels<T>::Sin, "sin");
    for (Level level : Vector_levels()) {
        SCOPED_TRACE(vector_path::Level_name(level));
        // A NaN among finite values raises nothing, as in the scalar sine.
        const T some[] = {T(0.5), std::numeric_limits<T>::quiet_NaN(), T(-2)};
        T out[3];
        Clear_float_status();
        vector_path::Kernels_of<T>(level)->Sin(some, 3, out);
        EXPECT_EQ(Raised_float_faults(), 0);
        EXPECT_TRUE(std::isnan(out[1]));
    }
}

TYPED_TEST(Vector_path, ExponentialOfEveryLaneIsTheScalarExponential) {
    using T = TypeParam;
    const T limit = std::is_same_v<T, float> ? 80 : 700;
    std::vector<T> x;
    for (int k = -200; k <= 200; ++k) x.push_back(static_cast<T>(k * 0.34657359));  // around the halves of ln 2
    for (T v : {limit, -limit, std::nextafter(limit, T(1000)), std::nextafter(-limit, T(-1000)), T(1e30), T(-1e30),
                T(0), T(-0.0), std::numeric_limits<T>::denorm_min(), std::numeric_limits<T>::infinity(),
                -std::numeric_limits<T>::infinity(), std::numeric_limits<T>::quiet_NaN(), T(-3)})
        x.push_back(v);
    std::mt19937 random{5};
    std::uniform_real_distribution<T> any(-limit, limit);
    for (int n = 0; n < 1000; ++n) x.push_back(any(random));
    for (T v : Special_values<T>()) x.push_back(v);
    // Within the limits t stays below 1010 (float 116): the edges up to 3.5,
    // those that some x reaches.
    for (T edge : Reduction_edges<T>())
        if (std::abs(edge) < 4) Add_edge_window<T>(x, edge, QUORBEL_INVERSE_LN2(T));
    for (T edge : {limit, -limit}) Add_edge_window<T>(x, edge, T(1));  // the limits' neighbours, which the bits tell apart
    Expect_every_level_gives<T>(x, &Portable_math<T>::Exp, &Vector_kernels<T>::Exp, "exp");
}

// The four sources of W1 and their passes on one image.
template <class T>
struct Source_pass {
    const char* name;
    std::vector<std::uint64_t> (Vector_path<T>::*pass)(const Image_record&);
};
template <class T>
std::vector<Source_pass<T>> Sources() {
    return {{"Algorithm-3's stored matrix", &Vector_path<T>::template Pass<portable::Stored>},
            {"Algorithm-2's column", &Vector_path<T>::template Pass<portable::Column>},
            {"Algorithm-1's values", &Vector_path<T>::template Pass<portable::Value>},
            {"Algorithm-4's rows", &Vector_path<T>::template Pass<portable::Row>}};
}

// P = 1, 7, 16, 17, 18, 25, 32, 33, 65 and 200 end the groups of Algorithm-1 and the
// walks of Algorithm-2 and 4 (runs of two tiles of L neurons) in part tiles of
// every width, or in whole ones; from 33 Algorithm-4's walks are skewed on
// every level (33 the fewest neurons that float's take with AVX-512), their
// walks ending on either chain of sums (P odd and even). Algorithm-2's
// wavefront's last block holds one neuron at P = 17, 25, 33 and 65 with
// AVX-512 (a lone neuron beside the blocks), and two at 18. The T-pattern is
// shuffled: the inputs take the pixels in its order.
TYPED_TEST(Vector_path, W1AndTheSourcesPassesAreTheScalarOnes) {
    const auto sources = Sources<TypeParam>();
    for (int P : {1, 7, 16, 17, 18, 25, 32, 33, 65, 200}) {
        SCOPED_TRACE(P);
        std::vector<Image_record> images = {this->Random_image(), this->Random_image()};
        images[1].fill(255);  // every weight counts
        images[1][0] = 1;
        std::vector<std::vector<std::uint64_t>> passes;
        std::vector<std::uint64_t> w1;
        {
            Level_chosen scalar(Level::Scalar);
            this->Prepare(P, true);
            w1 = this->W1_bits();
            this->Stale_columns_beyond_P();
            for (const Image_record& image : images)
                for (const auto& source : sources) passes.push_back((this->*source.pass)(image));
        }
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            this->Prepare(P, true);
            ASSERT_EQ(this->W1_bits(), w1);
            this->Stale_columns_beyond_P();
            std::size_t at = 0;
            for (const Image_record& image : images)
                for (const auto& source : sources) {
                    SCOPED_TRACE(source.name);
                    EXPECT_EQ((this->*source.pass)(image), passes[at++]);
                }
        }
    }
}

// The regenerated sources' passes of `image` at r and P on every level
// against the scalar path's, their layers and the faults they raise; the
// faults of the scalar path's passes.
template <class T>
std::vector<int> Regenerated_passes_as_scalar(Vector_path<T>& fixture, double r, int P, const Image_record& image) {
    using Result = std::pair<int, std::vector<std::uint64_t>>;
    using Pass_of = Result (Vector_path<T>::*)(const Image_record&);
    const std::pair<const char*, Pass_of> sources[] = {
        {"Algorithm-2's column", &Vector_path<T>::template Pass_and_faults<portable::Column>},
        {"Algorithm-1's values", &Vector_path<T>::template Pass_and_faults<portable::Value>},
        {"Algorithm-4's rows", &Vector_path<T>::template Pass_and_faults<portable::Row>}};
    std::vector<Result> scalar;
    {
        Level_chosen chosen(Level::Scalar);
        fixture.Prepare(P);
        fixture.s.r = r;
        for (const auto& source : sources) scalar.push_back((fixture.*source.second)(image));
    }
    for (Level level : Vector_levels()) {
        SCOPED_TRACE(vector_path::Level_name(level));
        Level_chosen chosen(level);
        fixture.Prepare(P);
        fixture.s.r = r;
        for (std::size_t k = 0; k < std::size(sources); ++k) {
            SCOPED_TRACE(sources[k].first);
            // (The member taken out first: GCC 12's bounds check of an indexed
            // member-function pointer, called in place, reads a wrong index.)
            const Pass_of pass = sources[k].second;
            const Result result = (fixture.*pass)(image);
            EXPECT_EQ(result.first, scalar[k].first);
            EXPECT_EQ(result.second, scalar[k].second);
        }
    }
    std::vector<int> faults;
    for (const Result& result : scalar) faults.push_back(result.first);
    return faults;
}

// Weights whose steps overflow after a few neurons (r = 1e30 in double, 1e10
// in float): each regenerated source raises on the vector path the faults
// that the scalar path raises, and no more (no step beyond neuron P, no term
// of a lane beyond the last neuron or row), with the same layers.
TYPED_TEST(Vector_path, RegeneratedWeightsThatOverflowRaiseWhatTheScalarPathRaises) {
    using T = TypeParam;
    // No pixel zero: where a weight overflows, its term is an infinity, not
    // the invalid 0 * infinity that would hide a lane's fault behind the scalar ones.
    Image_record image{};
    image[0] = 1;
    for (int k = 1; k <= Y_max; ++k) image[k] = static_cast<std::uint8_t>(1 + k % 250);
    bool some_fault = false, some_clean = false;
    for (int P : {1, 2, 3, 4, 5, 6, 9, 17}) {
        SCOPED_TRACE(P);
        for (int faults : Regenerated_passes_as_scalar<T>(*this, std::is_same_v<T, float> ? 1e10 : 1e30, P, image))
            (faults ? some_fault : some_clean) = true;
    }
    EXPECT_TRUE(some_fault && some_clean) << "the P chosen lie on both sides of the overflow";
}

// r one step of T above 2: row 0's weights (its seed is 0) leave [-1, 1] by
// that step, and overflow some 40 neurons on in double (20 in float), the other
// rows' later. One neuron short of the first overflow nothing may be raised:
// a walk that took one step beyond neuron P in its last lanes would raise it
// (such P take the skewed walks of Algorithm-4 on most levels).
TYPED_TEST(Vector_path, WeightsThatOverflowOneNeuronBeyondPRaiseNothing) {
    using T = TypeParam;
    Image_record image{};
    image[0] = 1;
    for (int k = 1; k <= Y_max; ++k) image[k] = static_cast<std::uint8_t>(1 + k % 250);
    const double r = std::nextafter(T(2), T(3));
    int first = 0;  // the least P whose scalar pass raises a fault
    {
        Level_chosen scalar(Level::Scalar);
        for (int P = 1; P <= P_limit && first == 0; ++P) {
            this->Prepare(P);
            this->s.r = r;
            if (this->template Pass_and_faults<portable::Row>(image).first != 0) first = P;
        }
    }
    ASSERT_GT(first, 17) << "the overflow comes late enough to take the skewed walks";
    for (int P : {first - 1, first}) {
        SCOPED_TRACE(P);
        for (int faults : Regenerated_passes_as_scalar<T>(*this, r, P, image)) EXPECT_EQ(faults != 0, P == first);
    }
}

// A test by the stored matrix, prepared once, on every level: each image's
// inputs, hidden values and outputs are the scalar pass's, with the T-pattern
// shuffled, at P that end its sweeps in part vectors of every width and take
// one sweep or several (up to four). A test prepared at one level and passed
// at another (the level chosen again meanwhile) is the scalar pass too.
TYPED_TEST(Vector_path, StoredMatrixTestIsTheScalarPass) {
    using T = TypeParam;
    using Result = std::pair<int, std::vector<std::uint64_t>>;
    Network_state& s = this->s;
    std::vector<Image_record> images = {this->Random_image(), this->Random_image(), this->Random_image()};
    images[1].fill(255);
    images[1][0] = 1;
    // The T-pattern of the research's data keeps the stored order, which the
    // sweeps then read without the pattern's rows; any other takes them, even
    // one that keeps the stored order but for its last pixel, pixel 1 again (a
    // pattern may take a pixel twice).
    enum class Pattern { Shuffled, Stored_order, Last_is_first };
    struct Case {
        int P;
        Pattern pattern;
    };
    std::vector<Case> cases;
    for (Pattern pattern : {Pattern::Shuffled, Pattern::Stored_order})
        for (int P : {1, 7, 13, 16, 17, 25, 65, 129, 200}) cases.push_back({P, pattern});
    for (int P : {25, 200}) cases.push_back({P, Pattern::Last_is_first});
    for (const Case& c : cases) {
        const int P = c.P;
        SCOPED_TRACE(testing::Message() << "P " << P << ", pattern " << static_cast<int>(c.pattern));
        this->Prepare(P, c.pattern == Pattern::Shuffled);
        if (c.pattern == Pattern::Last_is_first) s.T_pattern[Y_max] = s.T_pattern[1];
        this->Stale_columns_beyond_P();
        this->Random_W2();
        std::vector<Result> scalar;
        {
            Level_chosen chosen(Level::Scalar);
            portable::Stored<T> source{s};
            source.Prepare_test();
            EXPECT_EQ(source.test, nullptr);
            for (const Image_record& image : images) scalar.push_back(this->Stored_pass(source, image));
        }
        for (const Result& result : scalar) ASSERT_EQ(result.first, 0);
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            portable::Stored<T> source{s};
            {
                Level_chosen chosen(level);
                source.Prepare_test();
                ASSERT_NE(source.test, nullptr);
                for (std::size_t n = 0; n < images.size(); ++n) EXPECT_EQ(this->Stored_pass(source, images[n]), scalar[n]);
            }
            for (Level other : vector_path::Levels_here()) {
                SCOPED_TRACE("passed at " + vector_path::Level_name(other));
                Level_chosen chosen(other);
                EXPECT_EQ(this->Stored_pass(source, images[0]), scalar[0]);
            }
        }
    }
}

// Faults in the images of a prepared test: a sum that overflows (in a whole
// vector of neurons and in the last part one), fh's range 0 (a division by
// zero), an output sum that overflows, a weight of W2 beyond float's range
// (in float each image's conversion overflows; the test is then not prepared,
// and preparing it raises nothing). Each image raises on every level the faults
// of the scalar pass and leaves the same inputs and layers.
TYPED_TEST(Vector_path, StoredMatrixTestRaisesWhatTheScalarPassRaises) {
    using T = TypeParam;
    using Result = std::pair<int, std::vector<std::uint64_t>>;
    Network_state& s = this->s;
    constexpr int P = 25;
    const double most = std::numeric_limits<T>::max();
    struct Case {
        const char* name;
        void (*spoil)(Network_state& s, double most);
        bool faulty_in_double;
    };
    const Case cases[] = {
        {"a sum overflows in the first vector", [](Network_state& s, double most) { s.W1[1][2] = s.W1[2][2] = most; }, true},
        {"a sum overflows in the last vector", [](Network_state& s, double most) { s.W1[1][P] = s.W1[2][P] = most; }, true},
        {"fh's range is 0", [](Network_state& s, double) { s.Hidden_max[P] = s.Hidden_min[P] = 0.25; }, true},
        {"an output's sum overflows",
         [](Network_state& s, double most) {
             for (int j = 0; j <= P; ++j) s.W2[j][3] = std::copysign(most, s.Hidden[j]);
         },
         true},
        {"a weight of W2 lies beyond float's range", [](Network_state& s, double) { s.W2[4][6] = 1e39; }, false},
    };
    Image_record image{};
    image.fill(255);
    image[0] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto spoiled = [&] {
            this->Prepare(P, true);
            this->Random_W2();
            {
                Level_chosen chosen(Level::Scalar);
                portable::Stored<T> source{s};
                this->Stored_pass(source, image);  // s.Hidden, for the signs of the output case
            }
            c.spoil(s, most);
        };
        Result scalar;
        {
            Level_chosen chosen(Level::Scalar);
            spoiled();
            portable::Stored<T> source{s};
            scalar = this->Stored_pass(source, image);
        }
        EXPECT_EQ(scalar.first != 0, (std::is_same_v<T, float> || c.faulty_in_double));
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            spoiled();
            portable::Stored<T> source{s};
            Clear_float_status();
            source.Prepare_test();
            EXPECT_EQ(Raised_float_faults(), 0);
            EXPECT_EQ(source.test != nullptr, (std::is_same_v<T, double> || c.faulty_in_double));
            EXPECT_EQ(this->Stored_pass(source, image), scalar);
        }
    }
}

// An observer that leaves a status flag raised after every test image.
struct Test_flag_observer : Run_observer {
    void Test_image_done(Control, int) override { std::feraiseexcept(FE_OVERFLOW); }
};

// The Algorithm-3 stage on every level: a sum that overflows in one test image
// names that image and leaves the scalar path's inputs and layers; without it
// the test ends as on the scalar path, though an observer raises a flag after
// every image, with the same count and last image's layers.
TYPED_TEST(Vector_path, StoredMatrixStageIsTheScalarOne) {
    using T = TypeParam;
    Network_state& s = this->s;
    constexpr int Odd = 7777;
    for (int n = 1; n <= N_test; ++n) {
        s.Test_images[n] = Image_record{};
        s.Test_images[n][0] = 1;
        s.Test_images[n][5] = static_cast<std::uint8_t>(n % 200);
        s.Test_images[n][600] = static_cast<std::uint8_t>(n % 7 * 30);
        s.Test_labels[n] = n % 10;
    }
    s.Test_images[Odd][1] = s.Test_images[Odd][2] = 255;
    Test_flag_observer observer;
    for (bool faulty : {false, true}) {
        SCOPED_TRACE(faulty ? "faulty image" : "no fault");
        const auto run = [&] {
            this->Prepare(6);
            this->Random_W2();
            if (faulty) s.W1[1][4] = s.W1[2][4] = static_cast<double>(std::numeric_limits<T>::max());
            this->h.program.observer = faulty ? nullptr : &observer;
            std::string text = "none";
            try {
                Algorithm_3Click(this->h.program);
            } catch (const Quorbel_error& e) {
                text = std::string(e.what()) + " " + e.Detail();
            }
            this->h.program.observer = nullptr;
            Clear_float_status();
            auto bits = Bits_of(&s.Y[0], Y_max + 1);
            const auto layers = this->Layers();
            bits.insert(bits.end(), layers.begin(), layers.end());
            bits.push_back(static_cast<std::uint64_t>(s.Correct_count));
            return std::make_pair(text, bits);
        };
        std::pair<std::string, std::vector<std::uint64_t>> scalar;
        {
            Level_chosen chosen(Level::Scalar);
            scalar = run();
        }
        if (faulty) ASSERT_NE(scalar.first.find("at test image " + std::to_string(Odd)), std::string::npos) << scalar.first;
        else ASSERT_EQ(scalar.first, "none");
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            EXPECT_EQ(run(), scalar);
        }
    }
}

// An infinite r (in float, any r beyond its range): every step is infinite
// or invalid. Lanes that hold no neuron must raise nothing, even where the
// scalar path takes no step at all (P = 1) and where a pixel is 0 (0 times
// infinity is invalid).
TYPED_TEST(Vector_path, AnInfiniteRRaisesWhatTheScalarPathRaises) {
    const Image_record image = this->Random_image();
    for (double r : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        for (int P : {1, 7, 40}) {
            SCOPED_TRACE(testing::Message() << "r " << r << ", P " << P);
            Regenerated_passes_as_scalar<TypeParam>(*this, r, P, image);
        }
}

// The inputs of every byte are its quotient by 255, one image at a time and
// pixel by pixel for a group, whose bytes are turned first: in stored order
// and in another.
TYPED_TEST(Vector_path, InputsOfEveryByteAreTheQuotients) {
    using T = TypeParam;
    std::vector<Image_record> records(Stored_images);
    for (int m = 0; m < Stored_images; ++m)
        for (int i = 0; i <= Y_max; ++i) records[m][i] = static_cast<std::uint8_t>(i - 1 + 7 * m);  // every byte
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "pixels in reverse" : "pixels in order");
        std::int16_t rows[Y_max + 1] = {0};
        for (int i = 1; i <= Y_max; ++i) rows[i] = static_cast<std::int16_t>(reversed ? Y_max + 1 - i : i);
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            const Vector_kernels<T>& kernels = *vector_path::Kernels_of<T>(level);
            std::vector<T> y(Y_max + 1), grouped((Y_max + 1) * Stored_images);
            kernels.Input(records[5].data(), y.data());
            const std::uint8_t* pointers[Stored_images];
            for (int m = 0; m < Stored_images; ++m) pointers[m] = records[m].data();
            std::vector<std::uint8_t> turned((Y_max + 1) * Stored_images);
            kernels.Stored_bytes(pointers, turned.data());
            kernels.Stored_inputs(turned.data(), rows, grouped.data());
            EXPECT_EQ(y[0], T(1));
            for (int m = 0; m < Stored_images; ++m) {
                EXPECT_EQ(grouped[m], T(1));
                for (int i = 1; i <= Y_max; ++i) {
                    const T want = static_cast<T>(records[m][rows[i]]) / static_cast<T>(255);
                    ASSERT_EQ(Bits_of(&grouped[i * Stored_images + m], 1), Bits_of(&want, 1))
                        << "image " << m << ", input " << i;
                    if (m == 5 && !reversed) {
                        ASSERT_EQ(Bits_of(&y[i], 1), Bits_of(&want, 1)) << "byte " << int{records[m][i]};
                    }
                }
            }
        }
    }
}

// The sums of groups of images, whole and in part, in stored and T-pattern
// order, at P that fill the tiles of neurons and P that leave a part.
TYPED_TEST(Vector_path, GroupsOfImagesAreTheScalarSums) {
    using T = TypeParam;
    using Group = vector_path::Image_group<T>;
    Network_state& s = this->s;
    std::vector<Image_record> images(Stored_images);
    for (Image_record& image : images) image = this->Random_image();
    images[3].fill(255);
    const std::uint8_t* records[Stored_images];
    for (int m = 0; m < Stored_images; ++m) records[m] = images[m].data();
    for (int P : {1, 5, 6, 7, 11, 12, 13, 25, 31, 200}) {
        SCOPED_TRACE(P);
        for (auto order : {Group::Order::Stored, Group::Order::T_pattern}) {
            SCOPED_TRACE(order == Group::Order::Stored ? "stored order" : "T-pattern order");
            this->Prepare(P, true);
            this->Stale_columns_beyond_P();
            // The scalar path's inputs and sums of each image.
            std::vector<std::vector<std::uint64_t>> want_sums, want_inputs;
            {
                Level_chosen scalar(Level::Scalar);
                portable::Stored<T> source{s};
                for (const Image_record& image : images) {
                    Image_record ordered = image;
                    if (order == Group::Order::T_pattern) Apply_T_pattern(s, image, ordered);
                    T y[Y_max + 1], sums[P_limit + 1];
                    portable::Input(ordered, y);
                    portable::Hidden_sums(y, P, source, sums);
                    want_sums.push_back(Bits_of(sums + 1, P));
                    double inputs[Y_max + 1];
                    for (int i = 0; i <= Y_max; ++i) inputs[i] = y[i];
                    want_inputs.push_back(Bits_of(inputs, Y_max + 1));
                }
            }
            for (Level level : Vector_levels()) {
                SCOPED_TRACE(vector_path::Level_name(level));
                Group group(*vector_path::Kernels_of<T>(level), s, order);
                for (int count : {Stored_images, 9, 1}) {
                    SCOPED_TRACE(count);
                    Clear_float_status();
                    group.Form_sums(records, count);
                    EXPECT_EQ(Raised_float_faults(), 0);
                    for (int m = 0; m < count; ++m) {
                        T sums[P_limit + 1];
                        double inputs[Y_max + 1];
                        group.Sums_of(m, sums);
                        group.Inputs_of(m, inputs);
                        ASSERT_EQ(Bits_of(sums + 1, P), want_sums[m]) << "image " << m;
                        ASSERT_EQ(Bits_of(inputs, Y_max + 1), want_inputs[m]) << "image " << m;
                    }
                }
            }
        }
    }
}

// fh's two passes and training's cache and epochs, through the stages' own entry points.
TYPED_TEST(Vector_path, FhAndTrainingAreTheScalarOnes) {
    Network_state& s = this->s;
    for (int n = 1; n <= N_train; ++n) s.Train_images[n] = this->Random_image();
    for (int n = 1; n <= N_train; ++n) s.Train_targets[n][s.Train_images[n][100] % 10] = 1;
    {
        const int P = 19;
        const auto run = [&] {
            this->Prepare(P, true);
            // s.Y and s.Hidden as the passes leave them, too.
            Fh_activ_fun_parametersClick(this->h.program);
            std::vector<std::uint64_t> bits = Bits_of(&s.Y[0], Y_max + 1);
            const auto after_fh = Bits_of(&s.Hidden[0], P + 1);
            bits.insert(bits.end(), after_fh.begin(), after_fh.end());
            Fill_hidden_cache(this->h.program);
            const auto after_cache = Bits_of(&s.Y[0], Y_max + 1);
            bits.insert(bits.end(), after_cache.begin(), after_cache.end());
            Run_epoch(this->h.program);
            const auto range = Bits_of(&s.Hidden_max[0], P + 1);
            bits.insert(bits.end(), range.begin(), range.end());
            for (const auto& part : {Bits_of(&s.Hidden_min[0], P + 1), Bits_of(&s.Hidden_mean[0], P + 1),
                                     Bits_of(this->h.cache->Row_of(1, P), N_train * (P + 1))})
                bits.insert(bits.end(), part.begin(), part.end());
            for (int j = 0; j <= P; ++j) {
                const auto row = Bits_of(&s.W2[j][0], N_max + 1);
                bits.insert(bits.end(), row.begin(), row.end());
            }
            return bits;
        };
        Expect_every_level_as_scalar(run);
    }
}

// Training on the cached hidden values: the vector path trains in runs of
// images, the clock and the status flags read once per run. A training set of
// values of T straight in the cache.
template <class T>
struct Vector_training : Vector_path<T> {
    void Training_set(int P) {
        Network_state& s = this->s;
        this->h.program.options.Arithmetic = std::is_same_v<T, float> ? Arithmetic::Float : Arithmetic::Double;
        s.P = P;
        s.Epoch = 1;
        s.Learning_rate = 0.3;
        std::uniform_real_distribution<double> value(-0.5, 0.5);
        for (int n = 1; n <= N_train; ++n) {
            double* hidden = this->h.cache->Row_of(n, P);
            hidden[0] = 1;
            for (int j = 1; j <= P; ++j) hidden[j] = static_cast<T>(value(this->random));
            s.Train_targets[n].fill(0);
            s.Train_targets[n][this->random() % 10] = 1;
        }
        for (int j = 0; j <= P_limit; ++j)
            for (int k = 0; k <= N_max; ++k) {
                s.W2[j][k] = static_cast<T>(0.2 * value(this->random));
                s.W2_step[j][k] = -1;  // rows beyond P keep theirs
            }
    }
    // Everything an epoch leaves that a user or a later stage can see.
    std::vector<std::uint64_t> Trained() const {
        const Network_state& s = this->s;
        std::vector<std::uint64_t> bits;
        for (const auto& part : {Bits_of(&s.W2[0][0], (P_limit + 1) * (N_max + 1)),
                                 Bits_of(&s.W2_step[0][0], (P_limit + 1) * (N_max + 1)), Bits_of(&s.Output[0], N_max + 1),
                                 Bits_of(&s.Output_error[0], N_max + 1), Bits_of(&s.Hidden[0], s.P + 1),
                                 Bits_of(&this->h.program.Epoch_mean_squared_error, 1)})
            bits.insert(bits.end(), part.begin(), part.end());
        bits.push_back(static_cast<std::uint64_t>(s.Current_sample));
        return bits;
    }
    // `epochs` epochs from the same start on the scalar path and on every vector
    // level: the same bits.
    template <class Start>
    void Expect_the_scalar_epochs(int epochs, Start start) {
        Expect_every_level_as_scalar([&] {
            start();
            for (int e = 0; e < epochs; ++e) Run_epoch(this->h.program);
            return Trained();
        });
    }
};
TYPED_TEST_SUITE(Vector_training, Device_types);

// P + 1 rows end in every part of a group of pairs (four rows, or two), P = 200
// is the largest; the stopped clock lets the runs grow to their longest. Every
// other P measures the epoch's error, and one trains a second epoch on the
// first's weights.
TYPED_TEST(Vector_training, EpochsAreTheScalarOnesAtEveryP) {
    struct Case {
        int P, epochs;
        bool measure;
    };
    for (const Case c : {Case{1, 1, true}, Case{2, 1, false}, Case{3, 2, true}, Case{6, 1, false}, Case{17, 1, true},
                         Case{200, 1, false}}) {
        SCOPED_TRACE(c.P);
        this->h.program.options.Measure_epoch_error = c.measure;
        this->Expect_the_scalar_epochs(c.epochs, [&] {
            this->random.seed(c.P);
            this->Training_set(c.P);
        });
    }
}

// A clock that moves a millisecond per read keeps every run at one image, and
// the window's events run before the same images as on the scalar path.
TYPED_TEST(Vector_training, AClockThatMovesPerReadPumpsBeforeTheSameImages) {
    Network_state& s = this->s;
    std::vector<int> pumped_at;
    this->h.window.Clock = [&] {
        this->h.clock.Advance(1);
        return this->h.clock.Now();
    };
    this->h.window.On_pump = [&] { pumped_at.push_back(s.Current_sample); };
    std::vector<int> scalar;
    this->Expect_the_scalar_epochs(1, [&] {
        if (!pumped_at.empty() && scalar.empty()) scalar = pumped_at;
        EXPECT_EQ(pumped_at, scalar);
        pumped_at.clear();
        this->h.clock.Ms = 0;
        s.Mark_time = this->h.clock.Now();
        this->random.seed(3);
        this->Training_set(5);
    });
    EXPECT_EQ(pumped_at, scalar);
    EXPECT_GT(scalar.size(), 20u);
}

// A fault in a sum or a weight's step, in the middle of a run: both paths
// stop at the same image and output with the same message, and leave the
// same weights, steps, outputs and error terms.
TYPED_TEST(Vector_training, AFaultStopsWhereTheScalarPathStops) {
    using T = TypeParam;
    Network_state& s = this->s;
    const int odd = 2345;
    struct Case {
        const char* name;
        double weight;        // of hidden neurons 1 and 2 into output 7
        double rate;
        double others_bias;   // hidden value 0 of the images but 2345
        double odd_bias;      // image 2345's hidden value 0
        double odd_hidden;    // and its values 1 and 2
        const char* place;
    };
    const double huge = static_cast<double>(std::numeric_limits<T>::max());
    const Case cases[] = {
        // Output 7's sum overflows at image 2345; its output is 1 and its weights stay.
        {"a sum beyond the range", huge, 0.3, 1, 1, 1, "2345, output 7"},
        // 0 times an infinite weight: not a number from image 1 on.
        {"an infinite weight", HUGE_VAL, 0.3, 1, 1, 1, "1, output 7"},
        // The other images change no weight, and with the biases 0 image
        // 2345's outputs are 1 / 2: the steps of its bias overflow.
        {"a step beyond the range", 0.01, huge / 4, 0, 1e10, 0, "2345, output 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = [&] {
            this->random.seed(7);
            this->Training_set(2);
            for (int n = 1; n <= N_train; ++n) {
                double* hidden = this->h.cache->Row_of(n, 2);
                hidden[0] = n == odd ? c.odd_bias : c.others_bias;
                hidden[1] = hidden[2] = n == odd ? c.odd_hidden : 0;
            }
            if (c.others_bias == 0)
                for (int k = 0; k <= N_max; ++k) s.W2[0][k] = 0;
            s.W2[1][7] = s.W2[2][7] = c.weight;
            s.Learning_rate = c.rate;
            const Told_place place = Place_of([&] { Run_epoch(this->h.program); });
            return std::make_pair(place.text, this->Trained());
        };
        std::pair<std::string, std::vector<std::uint64_t>> scalar;
        {
            Level_chosen chosen(Level::Scalar);
            scalar = run();
        }
        ASSERT_EQ(scalar.first, std::string("in training at epoch 1, training image ") + c.place);
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            const auto vector = run();
            EXPECT_EQ(vector.first, scalar.first);
            EXPECT_EQ(vector.second, scalar.second);
        }
    }
}

// A progress report that leaves a status flag raised, as a careless observer
// might: the next image starts clean all the same.
struct Flag_raising_observer : Run_observer {
    void Training_images_done(Control, int) override { std::feraiseexcept(FE_OVERFLOW); }
};

// The window's events during the passes see the inputs and sums the scalar
// path leaves in s.Y and s.Hidden there (the image before), with a clock that
// makes an image due every few images (every other one, whose events never
// open a group of 32, and every third one, whose do), and each pass leaves the
// last image's at its end.
TYPED_TEST(Vector_path, EventsSeeTheInputsOfTheScalarPath) {
    Network_state& s = this->s;
    Flag_raising_observer observer;
    this->h.program.observer = &observer;
    for (int n = 1; n <= N_train; ++n) s.Train_images[n] = this->Random_image();
    Manual_clock& clock = this->h.clock;
    this->h.window.Clock = [&clock] {
        clock.Advance(1);  // each read a millisecond on: an image is due every few reads
        return clock.Now();
    };
    std::vector<std::uint64_t> seen;
    const auto see = [&] {
        std::uint64_t inputs = 0, sums = 0;
        for (std::uint64_t bits : Bits_of(&s.Y[0], Y_max + 1)) inputs = inputs * 1000003 + bits;
        for (std::uint64_t bits : Bits_of(&s.Hidden[0], s.P + 1)) sums = sums * 1000003 + bits;
        seen.push_back(inputs);
        seen.push_back(sums);
    };
    this->h.window.On_pump = see;
    for (double interval_ms : {1.5, 2.5}) {
        SCOPED_TRACE(interval_ms);
        const auto run = [&] {
            this->Prepare(3, true);
            seen.clear();
            s.Refresh_interval = interval_ms / Ms_per_day;
            Range_pass(this->h.program);
            see();
            Fill_hidden_cache(this->h.program);
            see();
            return seen;
        };
        std::vector<std::uint64_t> scalar;
        {
            Level_chosen chosen(Level::Scalar);
            scalar = run();
        }
        ASSERT_GT(scalar.size(), 20000u);
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            EXPECT_EQ(run(), scalar);
        }
    }
}

// The progress reports of the range pass see the range of the images up to
// theirs, as on the scalar path, with a clock that stands still: the vector
// path goes through its groups in runs of many images, and a report falls
// inside a run.
struct Range_seeing_observer : Run_observer {
    const Network_state* s = nullptr;
    std::vector<std::uint64_t> seen;
    void Training_images_done(Control, int images) override {
        std::uint64_t range = static_cast<std::uint64_t>(images);
        for (const auto* side : {&s->Hidden_max[0], &s->Hidden_min[0]})
            for (std::uint64_t bits : Bits_of(side, s->P + 1)) range = range * 1000003 + bits;
        seen.push_back(range);
    }
};

TYPED_TEST(Vector_path, ProgressReportsSeeTheRangeOfTheImagesUpToTheirs) {
    Network_state& s = this->s;
    Range_seeing_observer observer;
    observer.s = &s;
    this->h.program.observer = &observer;
    // Neuron 1's sum grows from each image to the next (pixel 300 holds n /
    // 256, pixel 301 n % 256, weighed 512 to 1), so that its range is another
    // one at every image.
    for (int n = 1; n <= N_train; ++n) {
        s.Train_images[n] = this->Random_image();
        s.Train_images[n][300] = static_cast<std::uint8_t>(n / 256);
        s.Train_images[n][301] = static_cast<std::uint8_t>(n % 256);
    }
    const auto run = [&] {
        this->Prepare(7);
        for (int i = 0; i <= Y_max; ++i) s.W1[i][1] = i == 300 ? 1 : i == 301 ? 1.0 / 512 : 0;
        for (int j = 0; j <= s.P; ++j) {
            s.Hidden_max[j] = 0;
            s.Hidden_min[j] = 100;
        }
        observer.seen.clear();
        Range_pass(this->h.program);
        return observer.seen;
    };
    std::vector<std::uint64_t> scalar;
    {
        Level_chosen chosen(Level::Scalar);
        scalar = run();
    }
    ASSERT_EQ(scalar.size(), static_cast<std::size_t>(N_train / Training_images_per_report));
    for (Level level : Vector_levels()) {
        SCOPED_TRACE(vector_path::Level_name(level));
        Level_chosen chosen(level);
        EXPECT_EQ(run(), scalar);
    }
}

// A sum that overflows in one image of a group: both passes that form groups
// name the same image and neuron as the scalar path and leave the same s.Y,
// whether the image lies inside its group, ends it or opens the next.
TYPED_TEST(Vector_path, GroupsOfImagesNameTheFaultyImage) {
    using T = TypeParam;
    Network_state& s = this->s;
    for (int odd : {778, 800, 801}) {
        SCOPED_TRACE(odd);
        for (int n = 1; n <= N_train; ++n) {
            s.Train_images[n] = Image_record{};
            s.Train_images[n][0] = 1;
            s.Train_images[n][5] = static_cast<std::uint8_t>(n % 200);
        }
        s.Train_images[odd][1] = s.Train_images[odd][2] = 255;
        const auto messages = [&] {
            this->Prepare(6);
            s.W1[1][4] = s.W1[2][4] = static_cast<double>(std::numeric_limits<T>::max());
            std::vector<std::string> texts;
            for (auto pass : {&Range_pass, &Fill_hidden_cache}) {
                try {
                    pass(this->h.program);
                    texts.push_back("none");
                } catch (const Quorbel_error& e) {
                    texts.push_back(std::string(e.what()) + " " + e.Detail());
                }
                std::uint64_t inputs = 0;  // s.Y, folded
                for (std::uint64_t bits : Bits_of(&s.Y[0], Y_max + 1)) inputs = inputs * 1000003 + bits;
                texts.push_back(std::to_string(inputs));
            }
            return texts;
        };
        std::vector<std::string> scalar;
        {
            Level_chosen chosen(Level::Scalar);
            scalar = messages();
        }
        const std::string place = "training image " + std::to_string(odd) + ", neuron 4";
        ASSERT_NE(scalar[0].find(place), std::string::npos) << scalar[0] << " / " << scalar[2];
        ASSERT_NE(scalar[2].find(place), std::string::npos) << scalar[2];
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            EXPECT_EQ(messages(), scalar);
        }
    }
}

// An image whose sums are finite but whose normalised value overflows (a range
// of the smallest width, which only that image's sum leaves): the group's sums
// raise nothing, the image's own step throws, and the message and s.Y are
// those of the scalar path, wherever the image lies in its group.
TYPED_TEST(Vector_path, AFaultInTheNormalisedValuesNamesTheImage) {
    using T = TypeParam;
    Network_state& s = this->s;
    for (int odd : {33, 47, 64}) {
        SCOPED_TRACE(odd);
        for (int n = 1; n <= N_train; ++n) s.Train_images[n] = Image_record{};
        s.Train_images[odd][300] = 7;
        const auto message = [&] {
            this->Prepare(5);
            for (int i = 0; i <= Y_max; ++i) s.W1[i][4] = i == 0 ? 0 : 0.001;
            s.Hidden_min[4] = 0;  // the other images' sum of neuron 4 is 0
            s.Hidden_max[4] = static_cast<double>(std::numeric_limits<T>::denorm_min());
            std::string text = "none";
            try {
                Fill_hidden_cache(this->h.program);
            } catch (const Quorbel_error& e) {
                text = std::string(e.what()) + " " + e.Detail();
            }
            std::uint64_t inputs = 0;  // s.Y, folded
            for (std::uint64_t bits : Bits_of(&s.Y[0], Y_max + 1)) inputs = inputs * 1000003 + bits;
            return text + " " + std::to_string(inputs);
        };
        std::string scalar;
        {
            Level_chosen chosen(Level::Scalar);
            scalar = message();
        }
        ASSERT_NE(scalar.find("training image " + std::to_string(odd) + ", neuron 4"), std::string::npos) << scalar;
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            EXPECT_EQ(message(), scalar);
        }
    }
}

// W1 alone at the P that end its blocks of columns in part blocks of every
// length (1 to 7 columns beyond whole blocks of 8 and of 4 or 2, or in the
// first block), or in whole ones; the columns beyond P stay as they were.
TYPED_TEST(Vector_path, W1EndsInEveryPartBlockAsOnTheScalarPath) {
    const auto every_column = [&](int P) {
        this->Prepare(P);
        this->s.P = P_limit;
        const auto bits = this->W1_bits();
        this->s.P = P;
        return bits;
    };
    for (int P : {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 19, 22, 45, 63, 64, 199}) {
        SCOPED_TRACE(P);
        std::vector<std::uint64_t> w1;
        {
            Level_chosen scalar(Level::Scalar);
            w1 = every_column(P);
        }
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            ASSERT_EQ(every_column(P), w1);
        }
    }
}

// W1's rows at any alignment: &W1[0][1] lies on 64 bytes by the state's
// layout alone, so the rows' kernel takes every offset of a double from it,
// gives the same rows and writes nothing before, between or after them. P
// ends in whole blocks, in part blocks and in a single column.
TYPED_TEST(Vector_path, W1RowsAreTheSameAtEveryAlignment) {
    using T = TypeParam;
    constexpr std::size_t Stride = P_limit, Rows = Y_max + 1, Size = Rows * Stride + 16;
    const double sentinel = -7.25;
    for (Level level : Vector_levels()) {
        SCOPED_TRACE(vector_path::Level_name(level));
        const auto* kernels = vector_path::Kernels_of<T>(level);
        alignas(64) T seeds[Vector_column_rows];
        kernels->W1_column(seeds, true, T(1.885), T(0.3), T(5.9));
        for (int P : {25, 13, 9, 200}) {
            SCOPED_TRACE(P);
            std::vector<std::uint64_t> first;
            for (int offset = 0; offset < 8; ++offset) {
                std::vector<double> buffer(Size, sentinel);
                // The first double of the rows `offset` doubles past a 64-byte boundary.
                const auto at = reinterpret_cast<std::uintptr_t>(buffer.data());
                double* rows = buffer.data() + (64 - at % 64) % 64 / sizeof(double) + offset;
                kernels->W1_rows(seeds, T(1.885), T(0.3), T(5.9), P, rows);
                std::vector<std::uint64_t> got;
                for (std::size_t i = 0; i < Rows; ++i) {
                    const auto row = Bits_of(rows + i * Stride, P);
                    got.insert(got.end(), row.begin(), row.end());
                    for (std::size_t j = P; j < Stride; ++j) ASSERT_EQ(rows[i * Stride + j], sentinel) << i << ", " << j;
                }
                for (double* d = buffer.data(); d < rows; ++d) ASSERT_EQ(*d, sentinel);
                for (double* d = rows + Rows * Stride; d < buffer.data() + Size; ++d) ASSERT_EQ(*d, sentinel);
                if (offset == 0) first = got;
                else ASSERT_EQ(got, first) << "offset " << offset;
            }
        }
    }
}

// W1 from parameters that may leave the range: where the scalar path stops at
// an element, the vector path stops there too, with the same message and
// place, every element before it filled and every one after it left as it
// was; where it does not, both fill the same W1. The places (found on the
// scalar path) lie in the first block of columns, inside later blocks, in the
// last part block, and in rows of every kind of group, and differ between
// double and float.
TYPED_TEST(Vector_path, W1FromAnyParametersStopsWhereTheScalarPathStops) {
    struct Case {
        double r, A, B;
        int P;
    };
    const Case cases[] = {
        {1e30, 0.3, 5.9, 40},   // the steps leave the range after a few columns
        {10, 1, 1, 33},         // inside a block: row 135, column 10 (double); row 138, column 7 (float)
        {-0.5, 1, 5.9, 15},     // in the last part block: row 757, its last column (double); row 740 (float)
        {-0.5, 1, 5.9, 14},     // double stops one column beyond P
        {3, 0.3, 5.9, 11},      // double stops beyond P, float at row 0 in the last part block
        {1e10, 0.01, 5.9, 25},  // row 0, column 7 (double); row 18, column 4 (float)
        {0.1, 3, 5.9, 200},     // seeds beyond 1 that the steps bring back: no fault
        {2, 10, 5.9, 25},       // r within [0, 2] but seeds beyond 1 that leave the range
        {2, 1 + 1e-6, 783 / 392.0, 33},  // one seed beyond 1, row 783's: it stops there, at column 20 or 17
        {1.885, 0.3, 0, 25},    // B = 0: the first seed divides 0 by 0
        // One float ulp beyond the bounds that rule faults out (r <= 2, |A| <= 1):
        // row 392's seed near 1 leaves the range at column 22 (double) or 19 (float).
        {std::nextafter(2.0f, 3.0f), 1, 1, 40},
        {2, std::nextafter(1.0f, 2.0f), 1, 40},
    };
    Network_state& s = this->s;
    const Arithmetic arithmetic = std::is_same_v<TypeParam, float> ? Arithmetic::Float : Arithmetic::Double;
    const auto fill = [&](const Case& c) {
        for (int i = 0; i <= Y_max; ++i) {
            for (int j = 1; j <= P_limit; ++j) s.W1[i][j] = 42;
            s.W1_column[i] = 42;  // the record after W1: no store goes beyond row 784
        }
        s.P = c.P;
        s.r = c.r;
        s.A = c.A;
        s.B = c.B;
        std::string message;
        try {
            Fill_W1(s, arithmetic);
        } catch (const Quorbel_error& e) {
            message = std::string(e.what()) + " " + e.Detail();
        }
        return std::pair{message, Raised_float_faults()};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << ", A " << c.A << ", B " << c.B << ", P " << c.P);
        std::pair<std::string, int> scalar;
        std::vector<std::uint64_t> scalar_w1;
        {
            Level_chosen chosen(Level::Scalar);
            scalar = fill(c);
            s.P = P_limit;  // the columns beyond P too: they stay as they were
            scalar_w1 = this->W1_bits();
        }
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            EXPECT_EQ(fill(c), scalar);
            s.P = P_limit;
            EXPECT_EQ(this->W1_bits(), scalar_w1);
            for (int i = 0; i <= Y_max; ++i) ASSERT_EQ(s.W1_column[i], 42.0) << i;
        }
    }
}

// The bounds within which the vector path takes no fault check before it
// stores W1, at their edges in T: just inside, every such fill raises nothing
// and equals the scalar path's on every level (the seeds reach +-1, r = 2 takes
// them to -1 and back); just outside, and for NaNs, the check stays. The sine
// the bounds rest on stays within [-1, 1] over every angle the seeds take.
TYPED_TEST(Vector_path, W1FaultsAreRuledOutOnlyWithinTheirBounds) {
    using T = TypeParam;
    const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
    const T below_0 = -std::numeric_limits<T>::denorm_min(), above_1 = std::nextafter(T(1), T(2)),
            below_1 = std::nextafter(T(1), T(0)), above_2 = std::nextafter(T(2), T(3));
    struct Case {
        T r, A, B;
        bool ruled_out;
    };
    const Case cases[] = {
        {T(1.885), T(0.3), T(5.9), true},  // the defaults
        {2, 1, 1, true},         {2, -1, -1, true},      {0, 1, -1, true},         {T(-0.0), -1, 1, true},
        {2, 1, inf, true},       {above_2, 1, 1, false}, {below_0, 1, 1, false},   {2, above_1, 1, false},
        {2, -above_1, 1, false}, {2, 1, below_1, false}, {2, 1, -below_1, false},  {2, 1, 0, false},
        {nan, 1, 1, false},      {2, nan, 1, false},     {2, 1, nan, false},       {-inf, 1, 1, false},
    };
    const Arithmetic arithmetic = std::is_same_v<T, float> ? Arithmetic::Float : Arithmetic::Double;
    Network_state& s = this->s;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.r << ", A " << c.A << ", B " << c.B);
        EXPECT_EQ(W1_faults_ruled_out(c.r, c.A, c.B), c.ruled_out);
        if (!c.ruled_out) continue;
        s.P = P_limit;
        s.r = c.r;
        s.A = c.A;
        s.B = c.B;
        std::vector<std::uint64_t> scalar;
        {
            Level_chosen chosen(Level::Scalar);
            Fill_W1(s, arithmetic);
            scalar = this->W1_bits();
        }
        for (Level level : Vector_levels()) {
            SCOPED_TRACE(vector_path::Level_name(level));
            Level_chosen chosen(level);
            for (int i = 0; i <= Y_max; ++i)
                for (int j = 1; j <= P_limit; ++j) s.W1[i][j] = 42;
            Fill_W1(s, arithmetic);
            EXPECT_EQ(Raised_float_faults(), 0);
            EXPECT_EQ(this->W1_bits(), scalar);
        }
    }
    // Angles out to the padded seed column's last row's over B = +-1, finely
    // and around each multiple of pi / 2, where sin and cos reach 1.
    std::vector<T> angles;
    const T far = T(Vector_column_rows - 1) / T(784) * T(3.14159265358979323846);
    for (int n = -50000; n <= 50000; ++n) angles.push_back(far * T(n) / T(50000));
    for (int k = -2; k <= 2; ++k) {
        T x = T(k) * T(1.57079632679489661923);
        for (int n = 0; n < 8; ++n) x = std::nextafter(x, -inf);
        for (int n = 0; n < 16; ++n, x = std::nextafter(x, inf)) angles.push_back(x);
    }
    for (Level level : Vector_levels()) {
        SCOPED_TRACE(vector_path::Level_name(level));
        std::vector<T> sines(angles.size());
        vector_path::Kernels_of<T>(level)->Sin(angles.data(), static_cast<int>(angles.size()), sines.data());
        for (std::size_t n = 0; n < angles.size(); ++n) ASSERT_LE(std::fabs(sines[n]), T(1)) << angles[n];
    }
}

TEST(Vector_levels, SelectingChoosesWhatThePassesUse) {
    const Level best = vector_path::Best_level();
    {
        Level_chosen chosen(Level::Scalar);
        EXPECT_EQ(vector_path::Selected_level(), Level::Scalar);
        EXPECT_EQ(vector_path::Kernels<double>(), nullptr);
    }
    EXPECT_EQ(vector_path::Selected_level(), best);
    ASSERT_NE(vector_path::Kernels<float>(), nullptr);
    EXPECT_EQ(vector_path::Kernels<float>()->Isa, vector_path::Level_name(best));
    // A level beyond this processor's is not taken.
    EXPECT_EQ(vector_path::Select_level(Level::Avx512), best);
    EXPECT_EQ(vector_path::Kernels_of<double>(static_cast<Level>(static_cast<int>(best) + 1)), nullptr);
}

}  // namespace
