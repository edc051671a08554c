/*
 * Turns stage, text and count events into lines on a stream: a terminal gets one open line redrawn
 * after a carriage return, any other output gets whole lines. Stage_began sets the stage and
 * clears the old text and count, which Progress and Count then fill in; with no stage set, before
 * it or after Stage_ended or Finish, those two return at once. Stage lines go out through Show,
 * while line_ and line_open_ remember what the terminal's open line holds. The clock passed in
 * drives both the rate limits and the estimates.
 */
#include "app/runner/progress.h"

#include "frame/duration.h"

namespace runner {

namespace {

bool Is_test(Control label) {
    return label == Control::Label_Alg_3 || label == Control::Label_Alg_2 || label == Control::Label_Alg_1 ||
           label == Control::Label_Alg_4;
}

// A terminal line changes for a count at most this often: the tests count every
// hundredth image, and their time is measured.
constexpr long long Terminal_interval_ms = 200;

}  // namespace

std::string Time_left_text(long long ms) {
    if (ms < 1000) return "less than a second left";
    // Rounds up to whole seconds: 1001 ms reads "about 2 s left", and 59001 ms becomes 60 s,
    // "about 1 min 0 s left".
    const long long s = (ms + 999) / 1000;
    if (s < 60) return "about " + std::to_string(s) + " s left";
    if (s < 3600) return "about " + std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s left";
    return "about " + std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min left";
}

std::string Progress_printer::Stage_name(Control label) const {
    std::string name(Info(label).caption);
    if (repeats_ > 1 && Is_test(label))
        name += ", repeat " + std::to_string(repeat_) + " of " + std::to_string(repeats_);
    return name;
}

void Progress_printer::Set_repeat(int repeat, int repeats) {
    repeat_ = repeat;
    repeats_ = repeats;
}

std::string Progress_printer::Count_text() const {
    // Needs a count to be set: Stage_line returns before calling this without one, and Count
    // stores one first.
    const Counted& c = *count_;
    const std::string of = std::to_string(c.done) + " of " + std::to_string(c.total);
    switch (c.kind) {
        case Count_kind::Images: return "image " + of;
        case Count_kind::Hidden_values: return (text_.empty() ? "" : text_ + ", ") + "hidden values: image " + of;
        case Count_kind::Epochs: return (text_.empty() ? "epoch " + std::to_string(c.done) : text_) + " of " +
                                        std::to_string(c.total);
    }
    return of;
}

std::string Progress_printer::Stage_line() const {
    std::string line = Stage_name(*stage_) + ": ";
    if (!count_) return line + (text_.empty() ? "started" : text_);
    line += Count_text();
    if (count_->ends_at) {
        // Progress can redraw the line after the estimated end has passed, so a negative remainder
        // is shown as 0.
        const long long left = Duration_ms(*count_->ends_at - clock_());
        line += ", " + Time_left_text(left < 0 ? 0 : left);
        if (count_->kind == Count_kind::Hidden_values) line += " for them";
    }
    return line;
}

std::string Progress_text(Control label, const std::string& text) {
    switch (label) {
        case Control::Label34: return "epoch " + text;
        case Control::Label23: return "image " + text;
        default: return text;  // the loader's own "Loading Train Data 1000"
    }
}

void Progress_printer::Show(const std::string& line) {
    if (terminal_) {
        std::string shown = "\r" + line;
        // Blanks cover the tail of a longer earlier line: going from 20 characters to 15 adds 5.
        if (line.size() < line_.size()) shown += std::string(line_.size() - line.size(), ' ');
        out_ << shown << std::flush;
        line_ = line;
        line_open_ = true;
    } else {
        // One write a line, so that the answer to a signal never lands inside one.
        out_ << line + '\n' << std::flush;
    }
}

void Progress_printer::Close_line() {
    // Does nothing off a terminal, where line_open_ stays false.
    if (!line_open_) return;
    out_ << '\n' << std::flush;
    line_.clear();
    line_open_ = false;
}

void Progress_printer::Stage_began(Control status_label) {
    Close_line();
    stage_ = status_label;
    stage_start_ = clock_();
    // Starting the interval here makes a log wait a full second after "started" for its first
    // count.
    last_line_ = stage_start_;
    text_.clear();
    count_.reset();
    Show(Stage_name(status_label) + ": started");
}

void Progress_printer::Progress(Control label, const std::string& text) {
    if (!stage_) return;
    if (!terminal_ && label != Control::Label34) {
        // A log gets a count at most once a second; every epoch is a line.
        const Date_time now = clock_();
        // A text that comes too early is dropped, not kept for later. Count's log lines share
        // last_line_, so the two are limited together.
        if (Duration_ms(now - last_line_) < Plain_interval_ms) return;
        last_line_ = now;
    }
    text_ = Progress_text(label, text);
    Show(terminal_ ? Stage_line() : Stage_name(*stage_) + ": " + text_);
}

void Progress_printer::Count(Count_kind kind, long long done, long long total) {
    if (!stage_) return;
    const Date_time now = clock_();
    const bool first = !count_ || count_->kind != kind;
    if (first) {
        // A new kind starts its own pace from here, with no estimate until a later count has moved
        // on.
        count_ = Counted{kind, done, done, total, now, std::nullopt};
    } else {
        count_->done = done;
        count_->total = total;
        // The guard avoids dividing by zero. From 1000 images at 0 s to 3000 at 4 s, of 10000, the
        // pace is 2 ms an image, so the 7000 left end 14 s from now.
        if (done > count_->first_done)
            count_->ends_at = now + (now - count_->first_at) / static_cast<double>(done - count_->first_done) *
                                        static_cast<double>(total - done);
    }
    if (terminal_) {
        // A kind's first count and its last one skip the limit, so the line does not stay short of
        // the total.
        if (!first && done < total && Duration_ms(now - last_shown_) < Terminal_interval_ms) return;
        last_shown_ = now;
        Show(Stage_line());
        return;
    }
    // A log has the epochs from the window's text and Algorithm-1's count from
    // its label; the passes the window shows nothing of get a line a second.
    if (kind == Count_kind::Epochs || Is_test(*stage_)) return;
    if (Duration_ms(now - last_line_) < Plain_interval_ms) return;
    last_line_ = now;
    Show(Stage_name(*stage_) + ": " + Count_text());
}

void Progress_printer::Stage_ended(Control status_label) {
    // A label other than the running stage's has no start time to measure from and gives 0.
    const long long ms = stage_ == status_label ? Duration_ms(clock_() - stage_start_) : 0;
    Show(Stage_name(status_label) + ": done in " + std::to_string(ms) + " ms");
    Close_line();
    stage_.reset();
}

void Progress_printer::Note(const std::string& note) {
    std::string text = note;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (terminal_ && line_open_) {
        // Clear the stage line, print the note, then show the stage line again below it.
        const std::string line = line_;
        out_ << '\r' << std::string(line.size(), ' ') << '\r' << text << '\n';
        // Emptied so that Show adds no padding on the new row; the copy still holds the text to
        // redraw.
        line_.clear();
        line_open_ = false;
        Show(line);
    } else {
        out_ << text + '\n' << std::flush;
    }
}

void Progress_printer::Finish() {
    Close_line();
    stage_.reset();
}

}  // namespace runner
