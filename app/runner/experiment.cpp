#include "app/runner/experiment.h"

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/network_run.h"
#include "app/record/fingerprint.h"
#include "app/record/network_file.h"
#include "app/record/provenance.h"
#include "app/record/result_gatherer.h"
#include "app/record/run_files.h"
#include "app/record/watched_window.h"
#include "app/runner/interrupt.h"
#include "app/runner/progress.h"
#include "frame/error_text.h"
#include "frame/handlers.h"
#include "frame/paths.h"
#include "frame/quorbel_error.h"
#include "frame/text_number.h"
#include "net/vector_path.h"

namespace runner {

using record::Algorithm_result;
using record::Algorithms_agree;
using record::Data_file_hashes;
using record::Loaded_network;
using record::Outcome;
using record::Provenance_at_start;
using record::Repeats_agree;
using record::Result_gatherer;
using record::Run_files;
using record::Run_result;
using record::Sha256_of_file;
using record::Watched_window;
using record::Window_watcher;

namespace {

namespace fs = std::filesystem;

// Makes the data folder the working directory for the run, then restores the old one.
class Working_folder {
public:
    explicit Working_folder(const std::string& folder) {
        std::error_code error;
        previous_ = fs::current_path(error);
        if (!error) fs::current_path(folder, error);
        if (error) throw std::runtime_error("cannot change into the data folder '" + folder + "': " + error.message());
    }
    ~Working_folder() {
        std::error_code error;
        fs::current_path(previous_, error);
    }
    Working_folder(const Working_folder&) = delete;
    Working_folder& operator=(const Working_folder&) = delete;

private:
    fs::path previous_;
};

// Watches the window and the run: progress to the printer, the message boxes,
// and the stages and pauses to the gatherer of the results.
class Run_watcher : public Window_watcher, public Result_gatherer {
public:
    Run_watcher(Progress_printer& printer, Run_result& result, bool curve, bool seed_from_clock)
        : Result_gatherer(result, curve), printer_(printer), result_(result), from_clock_(seed_from_clock) {}

    Run_observer* Files = nullptr;  // the files the run writes
    std::string P_typed;  // the text of P_number when Start was pressed

    std::function<void()> On_epoch_ended;

    void Stage_began(Control label) override {
        if (label == Control::Label_Epoch_training) {
            Set_stop_effect(Stop_effect::Training);
            epochs_asked_ = Epochs_asked();
        }
        Result_gatherer::Stage_began(label);
        printer_.Stage_began(label);
    }
    void Stage_ended(Control label) override {
        if (label == Control::Label_Epoch_training) Set_stop_effect(Stop_effect::After_training);
        Result_gatherer::Stage_ended(label);
        printer_.Stage_ended(label);
    }
    void Paused(double ms) override { Result_gatherer::Paused(ms); }
    void Progress(Control label, const std::string& text) override { printer_.Progress(label, text); }
    void Text_set(Control c, const std::string& text) override {
        if (c != Control::P_number) return;
        // Start writes P_number only to replace a P it does not take.
        result_.P_replaced = true;
        printer_.Note("quorbel-run: P_number '" + P_typed + "' is not a whole number from 1 to 200; the run uses P = " +
                      text + " as the window does");
    }
    void Message(const std::string& text) override {
        result_.Messages.push_back(text);
        printer_.Note(text);
        if (text == "No File" && No_file_detail) {
            No_file_found = No_file_detail();
            printer_.Note("quorbel-run: " + No_file_found);
        }
    }
    std::function<std::string()> No_file_detail;  // what the window's "No File" found
    std::string No_file_found;                    // its text, once said: the place where the run ended

    void W2_seeded() override {
        Result_gatherer::W2_seeded();
        printer_.Note("seed " + std::to_string(program_->Seed_used) + (from_clock_ ? " (from the clock)" : ""));
    }
    void Epoch_ended() override {
        Result_gatherer::Epoch_ended();
        if (epochs_asked_ > 0) printer_.Count(Count_kind::Epochs, program_->s.Epoch, epochs_asked_);
        if (On_epoch_ended) On_epoch_ended();
    }
    void Training_images_done(Control stage_label, int images) override {
        printer_.Count(stage_label == Control::Label_Fh_activ_fun_parameters ? Count_kind::Images
                                                                              : Count_kind::Hidden_values,
                       images, N_train);
    }
    void Training_ended() override {
        if (Files) Files->Training_ended();
    }
    void Test_image_done(Control stage_label, int image) override {
        Result_gatherer::Test_image_done(stage_label, image);
        if (Files) Files->Test_image_done(stage_label, image);
        if (image % 100 == 0) printer_.Count(Count_kind::Images, image, N_test);  // often enough for a line
    }
    void Watch(Program& program) {
        Result_gatherer::Watch(program);
        program_ = &program;
    }

private:
    using Count_kind = Progress_printer::Count_kind;
    // The epochs the training stage was asked for; 0 or less: until stopped.
    std::int32_t Epochs_asked() const {
        try {
            return Text_to_int(program_->ui.Text(Control::Epoch_number));
        } catch (const Quorbel_error&) {
            return 0;  // the stage itself says why
        }
    }
    Progress_printer& printer_;
    Run_result& result_;
    std::int32_t epochs_asked_ = 0;
    const Program* program_ = nullptr;
    bool from_clock_;
};

// Beside the window's "Please download..." text: which folder was looked in, for
// which files, and how to fill it.
std::string Missing_mnist_note(Window& window) {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    const std::string folder = error ? std::string("FOLDER") : here.string();
    std::string missing, looked_for;
    int missing_count = 0;
    for (const char* file : {Train_images_file, Train_labels_file, Test_images_file, Test_labels_file}) {
        looked_for += std::string(looked_for.empty() ? "" : ", ") + file;
        if (window.File_exists(file)) continue;
        missing += std::string(missing.empty() ? "" : ", ") + file;
        ++missing_count;
    }
    const std::string lacks = missing_count == 4 ? "has none of the four MNIST files it looks for, "
                                                 : "lacks " + missing + " of the four MNIST files it looks for, ";
    return "quorbel-run: the data folder " + folder + " " + lacks + looked_for +
           "; prepare it with 'bash scripts/get-mnist.sh " + folder +
           "' in the project folder, or name another with --workdir";
}

// The selected tests again, in the window's order and Algorithm-4 last, as
// often as asked; the window's own run, with Algorithm-4 after it, was the first.
void Repeat_tests(Program& program, int repeats, bool algorithm_4, Progress_printer& printer) {
    for (int repeat = 2; repeat <= repeats; ++repeat) {
        printer.Set_repeat(repeat, repeats);
        if (program.options.Run_algorithm_3) Algorithm_3Click(program);
        if (program.options.Run_algorithm_2) Algorithm_2Click(program);
        if (program.options.Run_algorithm_1) Algorithm_1Click(program);
        if (algorithm_4) Algorithm_4_test(program);
    }
}

}  // namespace

Run_result Run_experiment(const Options& options, const Run_environment& environment,
                          const std::vector<std::string>& command_line) {
    Run_result result;
    result.Origin = Provenance_at_start(command_line);
    result.Repeats = options.Repeats;
    Headless_window window;
    window.Record_calls = false;  // a run makes millions of calls; nothing here reads them
    if (environment.Prepare_window) environment.Prepare_window(window);
    Progress_printer printer(environment.Progress, environment.Terminal, [&window] { return window.Now(); });

    auto fail = [&](Outcome outcome, const std::string& text) {
        printer.Finish();
        result.Result = outcome;
        result.Error = text;
        printer.Note(text);
        return result;
    };

    // Files are named from where the command was given, not from the data folder.
    const auto from_here = [](const std::optional<std::string>& path) -> std::optional<std::string> {
        std::error_code error;
        if (!path || path->empty()) return path;
        const fs::path full = fs::absolute(*path, error);
        return error ? *path : full.lexically_normal().string();
    };
    const std::optional<std::string> load_path = from_here(options.Load_network);
    const std::optional<std::string> save_path = from_here(options.Save_network);
    const std::optional<std::string> predictions_path = from_here(options.Predictions);

    std::optional<Working_folder> folder;
    if (options.Workdir) {
        try {
            folder.emplace(*options.Workdir);
        } catch (const std::exception& error) {
            return fail(Outcome::Not_started, std::string("quorbel-run: ") + error.what());
        }
    }

    std::unique_ptr<Network_state> state;
    std::unique_ptr<Hidden_cache> cache;
    try {
        state = Make_network_state();
        cache = std::make_unique<Hidden_cache>();
    } catch (const std::bad_alloc&) {
        return fail(Outcome::Not_started, "quorbel-run: not enough memory for the network state");
    }
    Network_state& s = *state;

    Run_watcher watcher(printer, result, options.Curve, !options.Seed && !options.Load_network);
    Watched_window ui(window, watcher);
    Program program(s, ui, *cache);
    program.Decimal_separator = environment.Decimal_separator.value_or(Locale_decimal_separator());
    program.options.Fixed_seed = options.Seed;
    program.options.Pauses = options.Pauses;
    program.options.Run_algorithm_3 = options.Algorithm_3;
    program.options.Run_algorithm_2 = options.Algorithm_2;
    program.options.Run_algorithm_1 = options.Algorithm_1;
    program.options.Measure_epoch_error = options.Curve;
    program.options.Arithmetic = options.Arithmetic.value_or(Arithmetic::X87);
    vector_path::Select_level(options.Scalar ? vector_path::Level::Scalar : vector_path::Best_level());
    program.observer = &watcher;
    watcher.Watch(program);
    Run_files files(
        save_path, predictions_path, options.Outputs, program,
        [&window] { return window.Text(Control::Edit3); }, [&printer](const std::string& line) { printer.Note(line); });
    watcher.Files = &files;
    watcher.No_file_detail = [&window] {
        const std::string path = T_pattern_path(window.Text(Control::Edit3));
        const std::string file = "the T-pattern file \"" + path + "\" ";
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::is_directory(status)) return file + "is a folder, not a file";
        if (status.type() == fs::file_type::not_found) return file + "is not there";
        return file + "cannot be reached" + (error ? " (" + error.message() + ")" : std::string());
    };
    if (const auto problem = files.Problem()) return fail(Outcome::Not_started, *problem);
    // A network from a file is checked whole before anything runs.
    std::optional<Network_file> network;
    if (load_path) {
        try {
            network = Load_network(*load_path, s);
        } catch (const Quorbel_error& error) {
            return fail(Outcome::Not_started, error.what());
        }
        if (const std::string note = Unchecked_pairs_note(*network, Network_source(*load_path)); !note.empty())
            printer.Note(note);
        program.Seed_used = network->Seed;
        program.options.Arithmetic = network->Arithmetic;
        result.Origin.Loaded = Loaded_network{*options.Load_network, Sha256_of_file(*load_path), std::nullopt};
    }
    // Events run at every epoch's start and every two seconds: there a signal
    // presses Stop, as a user would in the window; so does the end of each epoch,
    // so that a short epoch is the last. A signal that comes before training
    // waits for it, since Start clears a stop asked for before the run.
    Set_stop_effect(Stop_effect::Before_training);
    auto stop_if_asked = [&] {
        const bool training = window.Font_color(Control::Label_Epoch_training) == Aqua;
        if (training && Take_interrupt() && !s.Stop_requested) {
            printer.Note("quorbel-run: stop requested; training ends after epoch " + std::to_string(s.Epoch));
            Stop_buttonClick(program);
        }
    };
    window.On_pump = [&, earlier = window.On_pump] {
        if (earlier) earlier();
        stop_if_asked();
    };
    watcher.On_epoch_ended = stop_if_asked;

    std::optional<std::chrono::steady_clock::time_point> start;
    auto total_ms = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *start).count();
    };
    try {
        FormCreate(program);
        if (!s.Files_ok) {
            printer.Note(Missing_mnist_note(window));
            printer.Finish();
            result.Result = Outcome::Not_started;
            return result;
        }
        // Typed into the edits once the window shows, as a user would.
        for (const Edit_text& edit : options.Edits) window.Set_text(edit.edit, edit.text);
        watcher.P_typed = window.Text(Control::P_number);
        printer.Set_repeat(1, options.Repeats);  // the window's run of the tests is the first
        start = std::chrono::steady_clock::now();
        if (network) {
            window.Set_text(Control::Edit3, network->T_pattern_name);
            Start_with_installed_network(program);
        } else {
            Start_buttonClick(program);
        }
        result.Total_ms = total_ms();
        // Algorithm-4 is not the window's: it runs once the window's run has
        // ended, so that the run's total time stays the window's.
        if (s.Files_ok && options.Algorithm_4) Algorithm_4_test(program);
        if (s.Files_ok) Repeat_tests(program, options.Repeats, options.Algorithm_4, printer);
    } catch (const Quorbel_error& error) {
        printer.Finish();
        if (start) result.Total_ms = total_ms();
        watcher.Finish_incomplete(Outcome::Failed, Error_box_text(error.what()), error.Place());
        printer.Note(result.Error);
        if (!error.Detail().empty()) printer.Note("quorbel-run: " + error.Detail());
        return result;
    } catch (const std::exception& error) {
        printer.Finish();
        if (start) result.Total_ms = total_ms();
        watcher.Finish_incomplete(Outcome::Failed, Error_box_text(error.what()));
        printer.Note(result.Error);
        return result;
    }
    printer.Finish();
    if (!s.Files_ok) {
        watcher.Finish_incomplete(Outcome::Ended, "", Failure_place{watcher.No_file_found, {}});
        return result;
    }

    result.Result = result.P_replaced ? Outcome::Corrected : Outcome::Complete;
    watcher.Finish();
    // Read after the run, so that the hashing lengthens no stage.
    result.Origin.Files = Data_file_hashes(result.T_pattern);
    if (network) {
        // A loaded network's T-pattern comes from its file: no T-pattern file was read.
        result.Origin.Files.pop_back();
        const std::string here[] = {result.Origin.Files[0].Sha256.value_or(""), result.Origin.Files[1].Sha256.value_or("")};
        const bool match = here[0] == network->Train_images_sha256 && here[1] == network->Train_labels_sha256;
        result.Origin.Loaded->Training_files_match = match;
        if (!match)
            printer.Note("quorbel-run: the network in \"" + *options.Load_network + "\" was trained on other data: the " +
                         "SHA-256 of its training_files are not those of " + result.Origin.Files[0].Path + " and " +
                         result.Origin.Files[1].Path + " here; it was tested all the same");
    }
    for (const Algorithm_result& a : result.Algorithms)
        if (!Repeats_agree(a))
            printer.Note("quorbel-run: the " + std::to_string(a.Outputs.size()) + " runs of " + a.Name +
                         " gave different outputs");
    if (!Algorithms_agree(result)) printer.Note("quorbel-run: the tests gave different outputs");
    files.Write_predictions();
    result.Files_not_written = files.Failures();
    return result;
}

int Exit_status(const Run_result& result) {
    switch (result.Result) {
        case Outcome::Complete:
        case Outcome::Corrected:
            for (const Algorithm_result& a : result.Algorithms)
                if (!Repeats_agree(a)) return Exit_incomplete;
            if (!result.Files_not_written.empty()) return Exit_file_not_written;
            return result.Result == Outcome::Complete ? Exit_complete : Exit_corrected;
        default: return Exit_incomplete;
    }
}

}  // namespace runner
