#pragma once
// The run's progress on stderr: each stage as it starts and ends, with the texts
// the window shows while it works (the MNIST progress, the epoch, Algorithm-1's
// count). On a terminal a stage is one line rewritten in place at every change;
// elsewhere (a log file, a pipe) each change is a line of its own, the counts of
// the loader and of Algorithm-1 at most one a second.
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
    // A line of its own (a message box, the seed), kept apart from the stage line;
    // line breaks in it become blanks.
    void Note(const std::string& text);
    // Ends a stage line left open, as by an error inside the stage.
    void Finish();

private:
    void Show(const std::string& line);  // the current stage line, replaced in place
    void Close_line();
    std::ostream& out_;
    bool terminal_;
    std::function<Date_time()> clock_;
    std::optional<Control> stage_;
    static constexpr long long Plain_interval_ms = 1000;
    Date_time stage_start_ = 0;
    Date_time last_line_ = 0;  // when the last count was printed
    std::string line_;        // what the open terminal line shows
    bool line_open_ = false;
};

// How a progress label's text reads on stderr.
std::string Progress_text(Control label, const std::string& text);

}  // namespace runner
