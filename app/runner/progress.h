#pragma once
// The run's progress on stderr: each stage as it starts and ends, with the texts
// the window shows while it works (the MNIST progress, the epoch, Algorithm-1's
// count) and how far the long passes are. On a terminal a stage is one line
// rewritten in place at every change, with an estimate of the time left; elsewhere
// (a log file, a pipe) each change is a line of its own, the counts at most one a
// second.
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "frame/controls.h"
#include "state/network_state.h"

namespace runner {

class Progress_printer {
public:
    Progress_printer(std::ostream& out, bool terminal, std::function<Date_time()> clock)
        : out_(out), terminal_(terminal), clock_(std::move(clock)) {}

    void Stage_began(Control status_label);
    void Stage_ended(Control status_label);
    // A progress label's new text; shown while a stage runs.
    void Progress(Control label, const std::string& text);
    // How far the stage is: `done` of `total` of what `kind` counts. The time left
    // is estimated from the pace since the kind's first count in the stage.
    enum class Count_kind {
        Images,         // the fh stage's training images, a test's test images
        Hidden_values,  // training's first pass, over the training images
        Epochs,         // complete epochs of training, of those asked for
    };
    void Count(Count_kind kind, long long done, long long total);
    // The tests' names carry "repeat N of M" from now on (a run with repeats).
    void Set_repeat(int repeat, int repeats);
    // A line of its own (a message box, the seed), kept apart from the stage line;
    // line breaks in it become blanks.
    void Note(const std::string& text);
    // Ends a stage line left open, as by an error inside the stage.
    void Finish();

private:
    void Show(const std::string& line);  // the current stage line, replaced in place
    void Close_line();
    std::string Stage_name(Control label) const;
    std::string Stage_line() const;  // the terminal's line: the stage, its text, its count
    std::string Count_text() const;
    std::ostream& out_;
    bool terminal_;
    std::function<Date_time()> clock_;
    std::optional<Control> stage_;
    static constexpr long long Plain_interval_ms = 1000;
    Date_time stage_start_ = 0;
    Date_time last_line_ = 0;  // when the last count was printed
    std::string line_;        // what the open terminal line shows
    bool line_open_ = false;
    int repeat_ = 0, repeats_ = 0;
    std::string text_;  // the stage's progress text as it reads on stderr
    struct Counted {
        Count_kind kind;
        long long first_done, done, total;
        Date_time first_at;               // when the first count of the kind came
        std::optional<Date_time> ends_at;  // the estimate, once there are two counts
    };
    std::optional<Counted> count_;
    Date_time last_shown_ = 0;  // when the terminal line last changed for a count
};

// How a progress label's text reads on stderr.
std::string Progress_text(Control label, const std::string& text);

// The time left as the terminal shows it: "about 3 s left", "about 2 min 10 s left".
std::string Time_left_text(long long ms);

}  // namespace runner
