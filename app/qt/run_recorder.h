#pragma once
// A window run gathered as quorbel-run gathers its own: the form tells it of the
// stages' colours, the pauses, the message boxes and a replaced P, the gatherer
// takes the results from the program, and the end of Start fills in the rest.
// So a window run gives the report that quorbel-run gives for the same
// parameters and seed.
#include <memory>
#include <optional>
#include <string>

#include "app/record/result_gatherer.h"
#include "app/record/run_result.h"
#include "frame/program.h"

class Run_recorder {
public:
    // At the press of Start: a new result, its gatherer the program's observer.
    void Begin(Program& p, const std::vector<std::string>& command_line);
    bool Recording() const { return gatherer_ != nullptr; }

    void Stage_colour(Control label, Rgb colour);
    void Paused(double ms);
    void Message(const std::string& text);
    void P_replaced();

    // Start has returned: a complete run, or one that ended at the T-pattern.
    record::Run_result Finish(double total_ms);
    // An error ended the run; `error` is the error box's text, `place` where the
    // stage found the fault.
    record::Run_result Fail(const std::string& error, double total_ms, const Failure_place& place = {});

private:
    record::Run_result Take();
    Program* p_ = nullptr;
    std::optional<record::Run_result> result_;
    std::unique_ptr<record::Result_gatherer> gatherer_;
};
