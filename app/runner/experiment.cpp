#include "app/runner/experiment.h"
#include "app/runner/interrupt.h"
#include "frame/error_text.h"

#include <filesystem>
#include <memory>

#include "frame/handlers.h"
#include "frame/quorbel_error.h"
#include "app/fingerprint.h"
#include "app/runner/progress.h"
#include "app/runner/watched_window.h"
#include "frame/text_number.h"

namespace runner {

namespace {

namespace fs = std::filesystem;

// The labels a finished test writes.
struct Test_labels {
    Control status;
    const char* name;
    Control accuracy, total, per_image;
};
constexpr Test_labels Tests[] = {
    {Control::Label_Alg_3, "Algorithm-3", Control::Label7, Control::Label43, Control::Label44},
    {Control::Label_Alg_2, "Algorithm-2", Control::Label13, Control::Label9, Control::Label1},
    {Control::Label_Alg_1, "Algorithm-1", Control::Label15, Control::Label11, Control::Label10},
};

// The text after the first "=", as in "Time[s]=12".
std::string After_equals(const std::string& text) {
    const std::size_t equals = text.find('=');
    return equals == std::string::npos ? text : text.substr(equals + 1);
}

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
// the results of each test as it ends, and the fingerprints taken during the run.
class Run_watcher : public Window_watcher, public Run_observer {
public:
    Run_watcher(Progress_printer& printer, const Network_state& s, const Headless_window& window, Run_result& result)
        : printer_(printer), s_(s), window_(window), result_(result) {}

    bool P_replaced = false;
    std::string P_typed;  // the text of P_number when Start was pressed
    Fnv1a_64 Outputs;

    std::function<void()> On_epoch_ended;

    void Stage_began(Control label) override {
        if (label == Control::Label_Epoch_training) Set_stop_effect(Stop_effect::Training);
        printer_.Stage_began(label);
    }
    void Stage_ended(Control label) override {
        if (label == Control::Label_Epoch_training) Set_stop_effect(Stop_effect::After_training);
        for (const Test_labels& test : Tests)
            if (test.status == label) {
                Algorithm_result r;
                r.Name = test.name;
                r.Correct = s_.Correct_count;
                r.Accuracy = window_.Text(test.accuracy);
                r.All_t_ms = s_.Elapsed_ms;
                r.Per_image_text = window_.Text(test.per_image);
                r.Per_image_ms = After_equals(r.Per_image_text);
                result_.Algorithms.push_back(r);
            }
        printer_.Stage_ended(label);
    }
    void Progress(Control label, const std::string& text) override { printer_.Progress(label, text); }
    void Text_set(Control c, const std::string& text) override {
        if (c != Control::P_number) return;
        // Start writes P_number only to replace a P it does not take.
        P_replaced = true;
        printer_.Note("quorbel-run: P_number '" + P_typed + "' is not a whole number from 1 to 200; the run uses P = " +
                      text + " as the window does");
    }
    void Message(const std::string& text) override {
        result_.Messages.push_back(text);
        printer_.Note(text);
    }

    void W2_seeded() override {
        result_.Prints.W2_start = W2_fingerprint(s_);
        printer_.Note("seed " + std::to_string(program_->Seed_used) + (from_clock_ ? " (from the clock)" : ""));
    }
    void Epoch_ended() override {
        if (On_epoch_ended) On_epoch_ended();
    }
    void Test_image_done(Control stage_label, int /*image*/) override {
        if (!first_test_) first_test_ = stage_label;
        if (*first_test_ == stage_label) Add_outputs(Outputs, s_);
    }

    // The program whose seed is reported, and whether the clock gives it.
    void Watch(const Program& program, bool seed_from_clock) {
        program_ = &program;
        from_clock_ = seed_from_clock;
    }

private:
    Progress_printer& printer_;
    const Network_state& s_;
    const Headless_window& window_;
    Run_result& result_;
    std::optional<Control> first_test_;
    const Program* program_ = nullptr;
    bool from_clock_ = false;
};

}  // namespace

Run_result Run_experiment(const Options& options, const Run_environment& environment) {
    Run_result result;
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

    Run_watcher watcher(printer, s, window, result);
    Watched_window ui(window, watcher);
    Program program(s, ui, *cache);
    program.Decimal_separator = environment.Decimal_separator.value_or(Locale_decimal_separator());
    program.options.Fixed_seed = options.Seed;
    program.options.Pauses = options.Pauses;
    program.options.Run_algorithm_3 = options.Algorithm_3;
    program.options.Run_algorithm_2 = options.Algorithm_2;
    program.options.Run_algorithm_1 = options.Algorithm_1;
    program.observer = &watcher;
    watcher.Watch(program, !options.Seed);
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

    try {
        FormCreate(program);
        if (!s.Files_ok) {
            printer.Finish();
            result.Result = Outcome::Not_started;
            return result;
        }
        // Typed into the edits once the window shows, as a user would.
        for (const Edit_text& edit : options.Edits) window.Set_text(edit.edit, edit.text);
        watcher.P_typed = window.Text(Control::P_number);
        Start_buttonClick(program);
    } catch (const Quorbel_error& error) {
        fail(Outcome::Failed, Error_box_text(error.what()));
        if (!error.Detail().empty()) printer.Note("quorbel-run: " + error.Detail());
        return result;
    } catch (const std::exception& error) {
        return fail(Outcome::Failed, Error_box_text(error.what()));
    }
    printer.Finish();
    if (!s.Files_ok) {
        result.Result = Outcome::Ended;
        return result;
    }

    result.Result = watcher.P_replaced ? Outcome::Corrected : Outcome::Complete;
    result.Network = window.Text(Control::Label_name);
    result.Parameter_line = window.Text(Control::Label8);
    result.T_pattern = window.Text(Control::Edit3);
    result.P = s.P;
    result.Epochs_run = s.Epoch;
    result.Seed = program.Seed_used;
    result.Seed_from_clock = !options.Seed;
    result.r = s.r;
    result.A = s.A;
    result.B = s.B;
    result.Time_min_text = window.Text(Control::Label47);
    result.Time_s_text = window.Text(Control::Label48);
    result.Total_min = std::stoll(After_equals(result.Time_min_text));
    result.Total_s = std::stoll(After_equals(result.Time_s_text));
    result.Prints.W1 = W1_fingerprint(s);
    result.Prints.Fh = Fh_fingerprint(s);
    result.Prints.W2 = W2_fingerprint(s);
    result.Prints.Outputs = watcher.Outputs.Value();
    return result;
}

int Exit_status(const Run_result& result) {
    switch (result.Result) {
        case Outcome::Complete: return Exit_complete;
        case Outcome::Corrected: return Exit_corrected;
        default: return Exit_incomplete;
    }
}

}  // namespace runner
