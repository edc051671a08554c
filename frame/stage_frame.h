#pragma once
// The frame every stage runs in: its status label aqua while it works and black
// after, an optional one-second pause, its own button disabled while it runs.
#include <algorithm>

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
//
// Before_run reads the clock once for a run of items instead: the runs grow
// while one lasts less than 50 us and shrink when one lasts more than 200 us,
// so the events still run within a fraction of the clock's millisecond of
// being due. A clock that moves a millisecond or more per read, as the tests'
// clocks do, keeps every run at one item: each item reads it, as before.
class Pump_by_time {
public:
    static constexpr int Longest_run = 1024;

    Pump_by_time(Program& p, Date_time& mark) : p_(p), mark_(mark), last_read_(mark) { Read_interval(); }

    void Before_item() {
        Before_item([] {});
    }
    // The same, with before_events() run just before the window's events.
    template <class Before_events>
    void Before_item(Before_events&& before_events) {
        Pump_if_due(p_.ui.Now(), before_events);
    }

    // Before the first item of a run: the run's length, at most `most`.
    int Before_run(int most) {
        return Before_run(most, [] {});
    }
    // The same, with before_events() run just before the window's events.
    template <class Before_events>
    int Before_run(int most, Before_events&& before_events) {
        const Date_time now = p_.ui.Now();
        const long double since_last_read = static_cast<long double>(now - last_read_) * Ms_per_day;
        if (since_last_read < 0.05L) run_ = std::min(2 * run_, Longest_run);
        else if (since_last_read > 0.2L) run_ = std::max(run_ / 2, 1);
        last_read_ = now;
        Pump_if_due(now, before_events);
        return std::min(run_, most);
    }

private:
    template <class Before_events>
    void Pump_if_due(Date_time now, Before_events&& before_events) {
        // Below interval_ms + 0.5 the elapsed time rounds to at most the interval.
        if (static_cast<long double>(now - mark_) * Ms_per_day < limit_) return;
        if (Exceeds(now, mark_, p_.s.Refresh_interval)) {
            before_events();
            p_.ui.Pump_events();
            Clear_float_status();  // whatever the events did, the next item starts clean
            mark_ = p_.ui.Now();
            last_read_ = mark_;
            Read_interval();
        }
    }
    void Read_interval() { limit_ = static_cast<long double>(Duration_ms(p_.s.Refresh_interval)) + 0.5L; }
    Program& p_;
    Date_time& mark_;
    Date_time last_read_;
    int run_ = 1;
    long double limit_;
};
