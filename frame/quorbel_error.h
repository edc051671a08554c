#pragma once
// The one error type the logic raises; its text is what the user reads.
#include <stdexcept>
#include <string>
#include <utility>

class Quorbel_error : public std::runtime_error {
public:
    // `detail` says where the fault lies (which file, which item) when the message
    // is a fixed text that cannot: the window shows the message alone, the
    // command-line runner adds the detail on a line of its own.
    explicit Quorbel_error(const std::string& message, std::string detail = {})
        : std::runtime_error(message), detail_(std::move(detail)) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

// Raised by a window whose user closed it while a stage was running: it unwinds
// the stage and the run so that the process can end.
struct Window_closed {};
