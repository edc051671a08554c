#pragma once
// The one error type the logic raises; its text is what the user reads.
#include <stdexcept>
#include <string>
#include <utility>

#include "frame/failure_place.h"

class Quorbel_error : public std::runtime_error {
public:
    // `detail` says where the fault lies (which file, which item) when the message
    // is a fixed text that cannot: the window shows the message alone, the
    // command-line runner adds the detail on a line of its own, and the run's
    // record keeps it.
    explicit Quorbel_error(const std::string& message, std::string detail = {})
        : std::runtime_error(message), place_{std::move(detail), {}} {}
    // A fault found in a stage's numbers: the place's text is the detail, and its
    // values go into the run's record too.
    Quorbel_error(const std::string& message, Failure_place place)
        : std::runtime_error(message), place_(std::move(place)) {}
    const std::string& Detail() const { return place_.Text; }
    const Failure_place& Place() const { return place_; }

private:
    Failure_place place_;
};

// Raised by a window whose user closed it while a stage was running: it unwinds
// the stage and the run so that the process can end.
struct Window_closed {};
