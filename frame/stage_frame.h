#pragma once
// The frame every stage runs in: its status label aqua while it works and black
// after, an optional one-second pause, its own button disabled while it runs.
#include "frame/duration.h"
#include "frame/program.h"

struct Stage {
    Control label;
    Control button;
    bool pauses;
    bool disables_button;
    bool disables_first = false;  // the loader disables its button before the colour change
};

void Stage_begin(Program& p, const Stage& stage);
void Stage_end(Program& p, const Stage& stage);

// Runs `work` inside the frame. An error leaves the label aqua and the button as it was.
template <class Work>
void Run_stage(Program& p, const Stage& stage, Work&& work) {
    Stage_begin(p, stage);
    work();
    Stage_end(p, stage);
}

// Pumping by time, checked before each item of a long loop: when more than
// Refresh_interval has passed since `mark`, show the progress, let the events run
// and move the mark to the clock.
template <class Progress>
void Pump_when_due(Program& p, Date_time& mark, Progress&& show_progress) {
    if (Exceeds(p.ui.Now(), mark, p.s.Refresh_interval)) {
        show_progress();
        p.ui.Pump_events();
        mark = p.ui.Now();
    }
}
inline void Pump_when_due(Program& p, Date_time& mark) {
    Pump_when_due(p, mark, [] {});
}
