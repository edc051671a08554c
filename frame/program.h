#pragma once
// What every stage works on: the one state record, the window, and the few
// run settings that the window does not hold (the seed, whether to pause).
#include <cstdint>
#include <optional>

#include "frame/arithmetic.h"
#include "frame/bitmap.h"
#include "frame/window.h"
#include "frame/random_generator.h"
#include "state/network_state.h"
#include "state/hidden_cache.h"

struct Run_options {
    std::optional<std::uint32_t> Fixed_seed;  // set: W2 seeding uses it instead of the clock
    bool Pauses = true;                       // the 1000 ms pause at the start of six stages
    // Which tests the run executes, in the window's order 3, 2, 1.
    bool Run_algorithm_3 = true, Run_algorithm_2 = true, Run_algorithm_1 = true;
    // Each epoch also sums the squared errors of the outputs it computes, for a
    // learning curve; off, the epoch does no work beyond training.
    bool Measure_epoch_error = false;
    // What W1, fh, training and the tests compute in (frame/arithmetic.h).
    ::Arithmetic Arithmetic = ::Arithmetic::X87;
};

// Optional watcher of a run's results, for the command-line runner's fingerprints
// and the files it writes.
class Run_observer {
public:
    virtual ~Run_observer() = default;
    virtual void W2_seeded() {}
    virtual void Training_ended() {}  // before the tests: the network is complete
    virtual void Test_image_done(Control /*stage_label*/, int /*image*/) {}
    // The timed interval of a test: right after its first clock reading and
    // right after its last.
    virtual void Test_timing_began(Control /*stage_label*/) {}
    virtual void Test_timing_ended(Control /*stage_label*/) {}
    // After each complete epoch, before the loop reads Stop_requested: a Stop
    // pressed here ends training with this epoch.
    virtual void Epoch_ended() {}
    // Every thousandth image of a pass over the training images: the fh stage's
    // range pass, and training's first pass, which computes every image's hidden
    // values. For the progress of these long passes.
    virtual void Training_images_done(Control /*stage_label*/, int /*images*/) {}
};

// How often the passes over the training images tell the observer how far they are.
inline constexpr int Training_images_per_report = 1000;

struct Program {
    Program(Network_state& state, Window& window, Hidden_cache& hidden_cache)
        : s(state), ui(window), cache(hidden_cache) {}

    Network_state& s;
    Window& ui;
    Hidden_cache& cache;
    Run_options options;
    Run_observer* observer = nullptr;
    Random_generator random;
    std::uint32_t Seed_used = 0;
    bool Seed_from_clock = false;  // whether the clock gave Seed_used
    // With Measure_epoch_error: the mean over the training images and the ten
    // outputs of (target - output)^2 in the last complete epoch.
    double Epoch_mean_squared_error = 0;
    char Decimal_separator = ',';
    Bitmap Picture_bitmap;
    bool Loading = false;  // a load started by a view button is in progress
};
