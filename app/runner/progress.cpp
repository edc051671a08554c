#include "app/runner/progress.h"

#include "frame/duration.h"

namespace runner {

namespace {

std::string Stage_name(Control label) { return std::string(Info(label).caption); }

}  // namespace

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
    if (!line_open_) return;
    out_ << '\n' << std::flush;
    line_.clear();
    line_open_ = false;
}

void Progress_printer::Stage_began(Control status_label) {
    Close_line();
    stage_ = status_label;
    stage_start_ = clock_();
    last_line_ = stage_start_;
    Show(Stage_name(status_label) + ": started");
}

void Progress_printer::Progress(Control label, const std::string& text) {
    if (!stage_) return;
    if (!terminal_ && label != Control::Label34) {
        // A log gets a count at most once a second; every epoch is a line.
        const Date_time now = clock_();
        if (Duration_ms(now - last_line_) < Plain_interval_ms) return;
        last_line_ = now;
    }
    Show(Stage_name(*stage_) + ": " + Progress_text(label, text));
}

void Progress_printer::Stage_ended(Control status_label) {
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
