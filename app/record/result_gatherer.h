#pragma once
// Gathers a run's results as the stages run: the time of every stage, the timed
// interval, outputs and predictions of every test run, the W2 start values'
// fingerprint and, when asked for, a learning curve. Whoever drives the run
// installs it as the program's observer and tells it when stages begin and end
// (the status labels' colours) and of pauses; Finish takes the rest from the
// state and the window once Start has returned.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/record/run_result.h"
#include "frame/program.h"

namespace record {

class Result_gatherer : public Run_observer {
public:
    // `curve`: after every epoch, also measure the test accuracy by Algorithm-3.
    Result_gatherer(Run_result& result, bool curve);
    // The program whose run it gathers; before the run.
    void Watch(Program& program) { p_ = &program; }

    void Stage_began(Control status_label);
    void Stage_ended(Control status_label);
    void Paused(double ms) { paused_ms_ += ms; }

    void W2_seeded() override;
    void Test_image_done(Control stage_label, int image) override;
    void Test_timing_began(Control stage_label) override;
    void Test_timing_ended(Control stage_label) override;
    void Epoch_ended() override;

    // The window's texts and the state's values at the end of a complete run.
    void Finish();
    // A run that ended early (Outcome::Ended) or failed: the outcome, the error
    // box's text and the place of the fault, the stage running, and what the run
    // had read (Keep_what_was_read).
    void Finish_incomplete(Outcome outcome, const std::string& error, const Failure_place& place = {});

private:
    using Clock = std::chrono::steady_clock;
    void Test_ended(Control stage_label);
    std::int32_t Algorithm_3_correct();
    // P, the T-pattern's name, r, A and B as the W1 stage reads them from the
    // edits (NaN where it cannot) or as a network file brought them, the epochs
    // asked for, the seed once drawn, and the data files' hashes.
    void Keep_what_was_read();

    Program* p_ = nullptr;
    Run_result& result_;
    bool curve_;
    std::optional<Control> stage_;  // the stage running
    Clock::time_point stage_start_{}, timing_start_{};
    double paused_ms_ = 0;
    double timed_ms_ = 0;
    // The outputs and the predicted digit of every test image of the test running.
    std::vector<double> outputs_;
    std::vector<std::uint8_t> predicted_;
};

}  // namespace record
