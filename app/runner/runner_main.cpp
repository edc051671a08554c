#include "app/runner/runner_main.h"

#include <cerrno>
#include <cstring>

#include "app/build_info.h"
#include "app/record/json_text.h"
#include "app/record/report.h"
#include "app/record/results_file.h"

namespace runner {

using record::Outcome;
using record::Run_result;

namespace {

// The report of a complete run as asked for, or the text report when the JSON
// cannot be made: a completed run's results are never lost for want of a format.
// `as_asked` goes false when the text stands in for the JSON.
std::string Report(const Options& options, const Run_result& result, std::ostream& err, bool& as_asked) {
    as_asked = true;
    if (!options.Json) return record::Text_report(result);
    if (!record::Is_valid_utf8(result.T_pattern))
        err << "quorbel-run: the T-pattern name \"" << record::Bytes_shown(result.T_pattern)
            << "\" is not valid UTF-8; the JSON report gives each byte shown as \\xHH as U+FFFD\n";
    try {
        // Replacing, not throwing, on any other text that is not UTF-8.
        return record::Json_report(result).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
    } catch (const std::exception& error) {
        err << "quorbel-run: the JSON report cannot be made (" << error.what() << "); the results follow as text\n";
        as_asked = false;
        return record::Text_report(result);
    }
}

std::string Incomplete_report(const Run_result& result) {
    return record::Run_json(result).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

// Writes the report to `out`; when that fails, says why and writes it to `err`
// instead. Returns whether `out` took it.
bool Write(const std::string& report, std::ostream& out, std::ostream& err) {
    errno = 0;
    out << report << std::flush;
    if (out) return true;
    const int reason = errno;
    err << "quorbel-run: the report cannot be written to standard output"
        << (reason ? std::string(" (") + std::strerror(reason) + ")" : std::string()) << "; here it is:\n"
        << report << std::flush;
    return false;
}

}  // namespace

int Runner_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool err_is_terminal,
                const std::function<void(Headless_window&)>& prepare_window) {
    Options options;
    try {
        options = Parse_options(args);
    } catch (const Usage_error& error) {
        err << "quorbel-run: " << error.what() << "\nTry 'quorbel-run --help'.\n" << std::flush;
        return Exit_usage;
    }
    if (options.Help) {
        out << Help_text() << std::flush;
        return Exit_complete;
    }
    if (options.Version) {
        out << Version_text("quorbel-run") << std::flush;
        return Exit_complete;
    }

    Run_environment environment{err, err_is_terminal, std::nullopt, prepare_window};
    std::vector<std::string> command_line{"quorbel-run"};
    command_line.insert(command_line.end(), args.begin(), args.end());
    const Run_result result = Run_experiment(options, environment, command_line);
    if (result.Result == Outcome::Not_started) return Exit_status(result);
    if (result.Result == Outcome::Failed || result.Result == Outcome::Ended) {
        // With --json, its record as the window's Save results writes it; the
        // status says the run did not complete, whether or not the record got out.
        if (options.Json) Write(Incomplete_report(result), out, err);
        return Exit_status(result);
    }
    try {
        bool as_asked = true;
        const std::string report = Report(options, result, err, as_asked);
        const bool written = Write(report, out, err);
        return as_asked && written ? Exit_status(result) : Exit_report_not_written;
    } catch (const std::exception& error) {
        err << "quorbel-run: the report cannot be written (" << error.what() << ")\n" << std::flush;
        return Exit_report_not_written;
    }
}

}  // namespace runner
