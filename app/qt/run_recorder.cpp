/*
 * Gathers one run into a result. Begin creates the result and its gatherer, the notifications feed
 * them, and Finish or Fail hands the result out through Take, which drops both. Notifications
 * outside a run are ignored, but Finish and Fail need a Begin before them.
 */
#include "app/qt/run_recorder.h"

#include <string>

#include "app/record/provenance.h"
#include "app/record/watched_window.h"

void Run_recorder::Begin(Program& p, const std::vector<std::string>& command_line) {
    p_ = &p;
    result_.emplace();
    result_->Origin = record::Provenance_at_start(command_line);
    gatherer_ = std::make_unique<record::Result_gatherer>(*result_, false);
    gatherer_->Watch(p);
    p.observer = gatherer_.get();
}

void Run_recorder::Stage_colour(Control label, Rgb colour) {
    if (!gatherer_ || !record::Is_status_label(label)) return;
    // A status label turning Aqua opens its stage and turning Black closes it; other colours
    // change nothing.
    if (colour == Aqua) gatherer_->Stage_began(label);
    else if (colour == Black) gatherer_->Stage_ended(label);
}

void Run_recorder::Paused(double ms) {
    if (gatherer_) gatherer_->Paused(ms);
}

void Run_recorder::Message(const std::string& text) {
    if (result_) result_->Messages.push_back(text);
}

void Run_recorder::P_replaced() {
    if (result_) result_->P_replaced = true;
}

record::Run_result Run_recorder::Finish(double total_ms) {
    record::Run_result& r = *result_;
    r.Total_ms = total_ms;
    // A run that ended early skips the outcome choice and the file hashes below.
    if (!p_->s.Files_ok) {
        gatherer_->Finish_incomplete(record::Outcome::Ended, "");
        return Take();
    }
    r.Result = r.P_replaced ? record::Outcome::Corrected : record::Outcome::Complete;
    gatherer_->Finish();
    // After the run, so that the hashing lengthens no stage.
    r.Origin.Files = record::Data_file_hashes(r.T_pattern);
    return Take();
}

record::Run_result Run_recorder::Fail(const std::string& error, double total_ms, const Failure_place& place) {
    result_->Total_ms = total_ms;
    gatherer_->Finish_incomplete(record::Outcome::Failed, error, place);
    return Take();
}

record::Run_result Run_recorder::Take() {
    // The program holds a raw pointer to the gatherer, so it is cleared before the gatherer is
    // destroyed.
    p_->observer = nullptr;
    gatherer_.reset();
    record::Run_result r = std::move(*result_);
    // Moving out of an optional leaves it engaged; without the reset, Message and P_replaced would
    // still write to the old result.
    result_.reset();
    return r;
}
