#pragma once
// The frame every stage runs in: its status label aqua while it works and black
// after, an optional one-second pause, its own button disabled while it runs.
#include "frame/duration.h"
#include "frame/float_checks.h"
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

// Pumping by time before each item, as Pump_when_due does it, with the same
// clock reads; the exact comparison in whole milliseconds runs only when the
// elapsed time comes near the interval.
//
// The loops that use it clear the status flags once, before the first item, and
// it clears them again after the window's events ran: each item's check leaves
// them clear (or ends the loop), and nothing else between two items raises them,
// so every item starts with clear flags as if it cleared them itself.
class Pump_by_time {
public:
    Pump_by_time(Program& p, Date_time& mark) : p_(p), mark_(mark) { Read_interval(); }

    void Before_item() {
        Before_item([] {});
    }
    // The same, with before_events() run just before the window's events.
    template <class Before_events>
    void Before_item(Before_events&& before_events) {
        const Date_time now = p_.ui.Now();
        // Below interval_ms + 0.5 the elapsed time rounds to at most the interval.
        if (static_cast<long double>(now - mark_) * Ms_per_day < limit_) return;
        if (Exceeds(now, mark_, p_.s.Refresh_interval)) {
            before_events();
            p_.ui.Pump_events();
            Clear_float_status();  // whatever the events did, the next item starts clean
            mark_ = p_.ui.Now();
            Read_interval();
        }
    }

private:
    void Read_interval() { limit_ = static_cast<long double>(Duration_ms(p_.s.Refresh_interval)) + 0.5L; }
    Program& p_;
    Date_time& mark_;
    long double limit_;
};
