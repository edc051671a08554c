#pragma once
// The one error type the logic raises; its text is what the user reads.
#include <stdexcept>
#include <string>

class Quorbel_error : public std::runtime_error {
public:
    explicit Quorbel_error(const std::string& message) : std::runtime_error(message) {}
};

// Raised by a window whose user closed it while a stage was running: it unwinds
// the stage and the run so that the process can end.
struct Window_closed {};
