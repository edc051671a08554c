#pragma once
// A whole program on the headless window, with a clock that moves only when the
// test (or a pause) moves it, and no real sleeping.
#include <memory>

#include "frame/handlers.h"
#include "app/headless_window.h"

struct Headless_program {
    std::unique_ptr<Network_state> state = Make_network_state();
    std::unique_ptr<Hidden_cache> cache = std::make_unique<Hidden_cache>();
    Headless_window window;
    Manual_clock clock;
    Program program{*state, window, *cache};
    Network_state& s = *state;

    Headless_program() {
        window.Clock = [this] { return clock.Now(); };
        window.Pause = [this](int ms) { clock.Advance(ms); };
        program.Decimal_separator = ',';
        program.options.Fixed_seed = 1;
        // What start-up sets, without its check for the data files.
        s.Refresh_interval = 2000 / 86400000.0;
        s.Learning_rate = 0.2;
        s.Mnist_pending = true;
        s.Files_ok = true;
        program.Picture_bitmap.Set_size(280, 280);
    }

    // The identity T-pattern: entry i names record byte i.
    void Identity_pattern() {
        for (int i = 1; i <= Y_max; ++i) s.T_pattern[i] = {(i - 1) % Image_side + 1, (i - 1) / Image_side + 1};
        s.T_pattern_count = Y_max;
    }
};
