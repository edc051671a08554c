#pragma once
// The vector path of the double and float arithmetics: the widest instruction
// set this processor has, chosen once at run time, or the scalar code of
// net/portable_pass.h when the run asks for it (--scalar) or a test does. Both
// give the same bits; the vector path is faster.
//
// The scalar code calls the hooks below first and goes on itself when they
// decline: a source without a vector kernel, the scalar level, or the build
// that counts the work of the scalar code.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/input_vector.h"
#include "net/vector_table.h"
#include "net/work_count.h"
#include "state/network_state.h"

namespace portable {
template <class T>
struct Stored;
template <class T>
struct Column;
template <class T>
struct Value;
template <class T>
struct Row;
}  // namespace portable

namespace vector_path {

// The instruction sets, narrowest first. Base is the target's own 16-byte unit
// (SSE2 on x86-64, NEON on ARM64).
enum class Level { Scalar, Base, Avx2, Avx512 };

// The widest level that this processor and this build have.
Level Best_level();
// Every level this processor and build can run, Scalar first.
std::vector<Level> Levels_here();
// The level the passes use: Best_level() until Select_level() chose another.
Level Selected_level();
// Chooses the level; one beyond Best_level() gives Best_level(). Returns the level chosen.
Level Select_level(Level level);
// "scalar", "sse2" or "neon", "avx2", "avx512".
std::string Level_name(Level level);

// The kernels of the selected level; nullptr at Scalar.
template <class T>
const Vector_kernels<T>* Kernels();
// Those of a given level (nullptr at Scalar or a level not here), for the tests.
template <class T>
const Vector_kernels<T>* Kernels_of(Level level);

template <class T>
const Vector_kernels<T>* Hook_kernels() {
    return Counting_build ? nullptr : Kernels<T>();
}

template <class T>
bool Input(const std::uint8_t* record, T* y) {
    const auto* k = Hook_kernels<T>();
    if (k) k->Input(record, y);
    return k != nullptr;
}

template <class T, class Source>
bool Hidden_sums(const T*, int, Source&, T*) {
    return false;
}

template <class T>
bool Hidden_sums(const T* y, int P, portable::Stored<T>& source, T* sums) {
    const auto* k = Hook_kernels<T>();
    if (k) k->Stored_sums(y, &source.s.W1[0][1], P, sums);
    return k != nullptr;
}

// The sums of a source that regenerates W1 from r, A and B, by its kernel.
template <class T>
bool Regenerated_sums(void (*Vector_kernels<T>::*kernel)(const T*, int, T, T, T, T*), const T* y, int P,
                      const Network_state& s, T* sums) {
    const auto* k = Hook_kernels<T>();
    if (k) (k->*kernel)(y, P, static_cast<T>(s.r), static_cast<T>(s.A), static_cast<T>(s.B), sums);
    return k != nullptr;
}

template <class T>
bool Hidden_sums(const T* y, int P, portable::Column<T>& source, T* sums) {
    return Regenerated_sums(&Vector_kernels<T>::Column_sums, y, P, source.s, sums);
}

template <class T>
bool Hidden_sums(const T* y, int P, portable::Value<T>& source, T* sums) {
    return Regenerated_sums(&Vector_kernels<T>::Value_sums, y, P, source.s, sums);
}

template <class T>
bool Hidden_sums(const T* y, int P, portable::Row<T>& source, T* sums) {
    return Regenerated_sums(&Vector_kernels<T>::Row_sums, y, P, source.s, sums);
}

// The raw sums of many images, Stored_images at a time, the images as the
// lanes (fh's range and mean passes, training's hidden values), their inputs
// in stored order or in the T-pattern's. W1 and the T-pattern are read once,
// when the group is made: they must not change while it is used.
template <class T>
class Image_group {
public:
    static_assert(N_train % Stored_images == 0, "the training images fill whole groups");
    enum class Order { Stored, T_pattern };
    Image_group(const Vector_kernels<T>& kernels, const Network_state& s, Order order)
        : kernels_(kernels), P_(s.P), rows_(order == Order::Stored ? Stored_order() : Pixel_order_of(s)),
          buffers_(std::make_unique<Buffers>()) {
        kernels_.Stored_pack(&s.W1[0][1], P_, buffers_->packed);
    }
    // The inputs and sums of the stored images records[0 .. count - 1], 1 <=
    // count <= Stored_images; the lanes beyond count repeat the last image,
    // and so raise nothing it does not raise. The Stored_images records ahead
    // (unless nullptr) are asked for from memory meanwhile.
    void Form_sums(const std::uint8_t* const* records, int count, const std::uint8_t* const* ahead = nullptr) {
        before_ = records_[Stored_images - 1];
        for (int m = 0; m < Stored_images; ++m) records_[m] = records[m < count ? m : count - 1];
        kernels_.Stored_bytes(records_, buffers_->bytes);
        kernels_.Stored_sums_images(buffers_->bytes, rows_.data(), buffers_->packed, P_, buffers_->sums, ahead);
    }
    // The same for training images n0 .. n0 + count - 1, asking for the
    // images of the group after the next: they come from memory in short runs
    // that the processor does not foresee.
    void Form_sums_of_training_images(const Network_state& s, int n0, int count = Stored_images) {
        const std::uint8_t* records[Stored_images];
        for (int m = 0; m < count; ++m) records[m] = s.Train_images[n0 + m].data();
        const std::uint8_t* ahead[Stored_images];
        const int n_ahead = n0 + 2 * Stored_images;
        const bool asked = n_ahead + Stored_images - 1 <= N_train;
        if (asked)
            for (int m = 0; m < Stored_images; ++m) ahead[m] = s.Train_images[n_ahead + m].data();
        Form_sums(records, count, asked ? ahead : nullptr);
    }
    // Goes on through the group's images as the one-by-one pass does: image(m,
    // end) for m = 0 .. Stored_images - 1 in turn, in runs that `pump` gives
    // (its Before_run), the window's events before a run as they fall due; end
    // is the run's end, before which no events run. s.Y holds the inputs the
    // one-by-one pass leaves where they can be seen: the image before's at the
    // window's events (the last one of the group before at the group's first
    // events), image m's when image(m) throws; leave(m) leaves the rest of
    // image m there as well, and of the last image at the group's end. When
    // `formed_again` (the group's sums raised a fault), image(m) forms image m
    // again by the scalar code, which leaves all of it itself. The inputs are
    // formed from the images where they are seen, not copied at each group's
    // end: Leave_last_inputs() leaves those of the last image at the end.
    template <class Pump, class Image, class Leave>
    void Each_image(Pump& pump, Network_state& s, bool formed_again, Image&& image, Leave&& leave) const {
        const auto leave_image = [&](int m) {
            if (formed_again) return;
            Leave_inputs(records_[m], s);
            leave(m);
        };
        for (int m = 0; m < Stored_images;) {
            const int end = m + pump.Before_run(Stored_images - m, [&] {
                if (m > 0) leave_image(m - 1);
                else if (before_) Leave_inputs(before_, s);  // the scalar code's, if it formed that group
            });
            for (; m < end; ++m) {
                try {
                    image(m, end);
                } catch (...) {
                    leave_image(m);
                    throw;
                }
            }
        }
        if (!formed_again) leave(Stored_images - 1);
    }
    // The last image's inputs into s.Y, as the one-by-one pass leaves them at its end.
    void Leave_last_inputs(Network_state& s) const { Leave_inputs(records_[Stored_images - 1], s); }
    // portable::Fh of every image's sums, max[j], min[j] and mean[j] for j =
    // 1..P: image m's hidden values 0..P at hidden[m * (P + 1)].
    void Fh_of_images(const T* max, const T* min, const T* mean, double* hidden) const {
        kernels_.Fh_images(buffers_->sums, max, min, mean, P_, hidden);
    }
    // Image m's raw sum of neuron j, 1 <= j <= P.
    T Sum(int m, int j) const { return buffers_->sums[(j - 1) * Stored_images + m]; }
    // Image m's sums into sums[1..P].
    template <class Out>
    void Sums_of(int m, Out* sums) const {
        for (int j = 1; j <= P_; ++j) sums[j] = Sum(m, j);
    }
    // Image m's inputs, in the group's order, into y[0..784], as the sums took them.
    void Inputs_of(int m, double* y) const {
        std::vector<T> inputs((Y_max + 1) * Stored_images);
        kernels_.Stored_inputs(buffers_->bytes, rows_.data(), inputs.data());
        for (int i = 0; i <= Y_max; ++i) y[i] = inputs[i * Stored_images + m];
    }

private:
    // The inputs of an image's record in the group's order, as portable::Input forms them.
    void Leave_inputs(const std::uint8_t* record, Network_state& s) const {
        s.Y[0] = 1;
        for (int i = 1; i <= Y_max; ++i) s.Y[i] = static_cast<T>(record[rows_[i]]) / static_cast<T>(255);
    }
    struct Buffers {
        alignas(64) std::uint8_t bytes[(Y_max + 1) * Stored_images];  // the images' bytes, turned
        alignas(64) T sums[P_limit * Stored_images];
        alignas(64) T packed[(Y_max + 1) * P_limit];
    };
    const Vector_kernels<T>& kernels_;
    int P_;
    // Input i is the image's pixel rows_[i]: the inputs, formed from the
    // stored images, are read in that order.
    Pixel_order rows_;
    static Pixel_order Stored_order() {
        Pixel_order order;
        for (int i = 0; i <= Y_max; ++i) order[i] = static_cast<std::int16_t>(i);
        return order;
    }
    const std::uint8_t* records_[Stored_images] = {};  // the group's images
    const std::uint8_t* before_ = nullptr;             // the last image of the group before, or nullptr
    std::unique_ptr<Buffers> buffers_;
};

// A test by the stored matrix on the vector path (portable::Stored's
// Prepare_test): W1, fh, W2 and the T-pattern's order in T, made once before
// the test's images and read by each image's pass from one place, where the
// scalar pass converts W1's doubles, fh and W2 for every image. Made only
// where each of those doubles is a value of T (always in a double run; in a
// float run unless a loaded network holds others), so that converting them
// once raises nothing: the scalar pass's conversions raise nothing either.
// W1, fh, W2 and the T-pattern must not change while it is used.
template <class T>
class Stored_test {
public:
    // nullptr on the scalar path, in the build that counts the work, and
    // where a value is not one of T: the images then take the scalar pass.
    static std::unique_ptr<const Stored_test> Make(const Network_state& s);
    // The pass of `image` into s.Y, s.Hidden and s.Output; false, and nothing
    // done, when the level chosen is no longer the one it was made for.
    bool Pass(Network_state& s, const Image_record& image) const {
        if (Hook_kernels<T>() != kernels_) return false;
        // A test takes its images in turn, each next record just after this
        // one: on its way while this one is formed (a hint, harmless beyond).
        for (std::size_t b = 0; b < sizeof image; b += 64) __builtin_prefetch(image.data() + sizeof image + b, 0, 3);
        kernels_->Stored_test_image(*data_, image.data(), s.Y.data(), s.Hidden.data(), s.Output.data());
        return true;
    }

private:
    Stored_test(const Vector_kernels<T>& kernels, std::unique_ptr<Stored_test_data<T>> data)
        : kernels_(&kernels), data_(std::move(data)) {}
    const Vector_kernels<T>* kernels_;
    std::unique_ptr<Stored_test_data<T>> data_;
};

// A whole image's pass, by a source that holds a test's data.
template <class Source>
bool Forward_pass(Network_state&, const Image_record&, Source&) {
    return false;
}

template <class T>
bool Forward_pass(Network_state& s, const Image_record& image, portable::Stored<T>& source) {
    return source.test && source.test->Pass(s, image);
}

// W2's rows of ten doubles lie one after the other.
static_assert(sizeof(Network_state::W2) == sizeof(double) * (N_max + 1) * (P_limit + 1));
static_assert(sizeof(Network_state::W2_step) == sizeof(Network_state::W2));
static_assert(N_max + 1 == 10, "the output kernels hold ten outputs");

template <class T>
bool Outputs(const Network_state& s, const double* hidden, T* outputs) {
    const auto* k = Hook_kernels<T>();
    if (k) k->Outputs(hidden, &s.W2[0][0], s.P, outputs);
    return k != nullptr;
}

template <class T>
bool Update_W2(Network_state& s, const double* hidden, const T* scaled_error) {
    const auto* k = Hook_kernels<T>();
    if (k) k->Update_W2(hidden, scaled_error, &s.W2[0][0], &s.W2_step[0][0], s.P);
    return k != nullptr;
}

}  // namespace vector_path
