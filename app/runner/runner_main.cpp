#include "app/runner/runner_main.h"

#include "app/build_info.h"
#include "app/runner/report.h"

namespace runner {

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
    const Run_result result = Run_experiment(options, environment);
    if (result.Result == Outcome::Complete || result.Result == Outcome::Corrected) {
        if (options.Json) out << Json_report(result).dump(2) << '\n';
        else out << Text_report(result);
        out << std::flush;
    }
    return Exit_status(result);
}

}  // namespace runner
