/*
 * Collects a run's figures into a Run_result while the run goes on, driven by calls for the start
 * and end of stages, for pauses, and for test and epoch events. During a test, outputs and
 * predictions are only copied into buffers that the tests share; Test_ended turns them into a
 * fingerprint and a confusion matrix once the stage's time is recorded. Watch must have set the
 * program before the other events arrive, since they read its state and window. Finish closes a
 * complete run, Finish_incomplete one that ended early or failed.
 */
#include "app/record/result_gatherer.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "app/record/fingerprint.h"
#include "app/record/provenance.h"
#include "frame/quorbel_error.h"
#include "frame/float_checks.h"
#include "frame/text_number.h"
#include "frame/window.h"
#include "net/forward_pass.h"
#include "net/w1_filling.h"
#include "net/portable_pass.h"
#include "net/vector_path.h"

namespace record {

namespace {

// The vector unit the run's passes use; none in x87 or on the scalar path.
std::string Vector_unit_of(Arithmetic arithmetic) {
    const vector_path::Level level = vector_path::Selected_level();
    // x87 is tested as well as the level, because a vector level may be selected while the run
    // computes in x87. The empty string is what the reports take as the scalar path.
    if (arithmetic == Arithmetic::X87 || level == vector_path::Level::Scalar) return "";
    return vector_path::Level_name(level);
}

// The labels a finished test writes.
struct Test_labels {
    // `status` identifies the test's stage; the last three are the labels whose texts Test_ended
    // copies.
    Control status;
    const char* name;
    int number;
    Control accuracy, total, per_image;
};
// The names end up in the JSON reports, where Runs_csv finds a test by comparing them with its
// Algorithm_names, so the two lists must agree.
constexpr Test_labels Tests[] = {
    {Control::Label_Alg_3, "Algorithm-3", 3, Control::Label7, Control::Label43, Control::Label44},
    {Control::Label_Alg_2, "Algorithm-2", 2, Control::Label13, Control::Label9, Control::Label1},
    {Control::Label_Alg_1, "Algorithm-1", 1, Control::Label15, Control::Label11, Control::Label10},
    {Control::Label_Alg_4, "Algorithm-4", 4, Control::Label_alg4_accuracy, Control::Label_alg4_total,
     Control::Label_alg4_per_image},
};

// A null result tells Stage_ended that the stage is not a test. The pointer refers to the constant
// table and stays valid.
const Test_labels* Test_of(Control status_label) {
    for (const Test_labels& test : Tests)
        if (test.status == status_label) return &test;
    return nullptr;
}

template <class Duration>
double Ms(Duration d) {
    // The conversion keeps fractions: 1500 microseconds give 1.5.
    return std::chrono::duration<double, std::milli>(d).count();
}

constexpr int Outputs_per_image = N_max + 1;

// The text after the first "=", as in "Time[s]=12".
std::string After_equals(const std::string& text) {
    const std::size_t equals = text.find('=');
    // A text without "=" comes back whole.
    return equals == std::string::npos ? text : text.substr(equals + 1);
}

}  // namespace

bool Repeats_agree(const Algorithm_result& a) {
    // With no repeats the lambda is not called, so front() is not reached on an empty vector and
    // the answer is true.
    return std::all_of(a.Outputs.begin(), a.Outputs.end(), [&](std::uint64_t o) { return o == a.Outputs.front(); });
}

// Compares whole lists of fingerprints, so tests with different numbers of repeats do not agree
// either. A run without tests agrees.
bool Algorithms_agree(const Run_result& r) {
    for (const Algorithm_result& a : r.Algorithms)
        if (!Repeats_agree(a) || a.Outputs != r.Algorithms.front().Outputs) return false;
    return true;
}

// The seed counts as drawn once the run has reached the W1 and W2 stage, whether it stopped there
// or finished it. For an incomplete run Stopped_stage must therefore be set before this is asked.
bool Seed_drawn(const Run_result& r) {
    return r.Stopped_stage == Control::Label_Setting_Array ||
           std::any_of(r.Stages.begin(), r.Stages.end(),
                       [](const Stage_time& stage) { return stage.Label == Control::Label_Setting_Array; });
}

Result_gatherer::Result_gatherer(Run_result& result, bool curve)
    : result_(result),
      curve_(curve),
      outputs_(static_cast<std::size_t>(N_test) * Outputs_per_image),
      predicted_(N_test) {
    // Makes the curve an empty list at once, so that "asked for, no epoch yet" differs from "not
    // asked for".
    if (curve_) result_.Curve.emplace();
}

void Result_gatherer::Stage_began(Control label) {
    stage_ = label;
    // Pauses before this stage must not be taken off its time.
    paused_ms_ = 0;
    stage_start_ = Clock::now();
}

void Result_gatherer::Stage_ended(Control label) {
    if (stage_ != label) return;  // a label set black outside a stage
    stage_.reset();
    // The time is taken before Test_ended runs, so its hashing and counting are not included. A
    // stage of 1200 ms with 200 ms of pauses is stored as 1000.
    result_.Stages.push_back({label, Ms(Clock::now() - stage_start_) - paused_ms_});
    // Test_ended reads the test's result labels, so these must be written before the stage ends.
    if (Test_of(label)) Test_ended(label);
}

// Has to happen before training changes W2; Finish takes a second fingerprint of the final values.
void Result_gatherer::W2_seeded() { result_.Prints.W2_start = W2_fingerprint(p_->s); }

// Images count from 1, the buffers from 0: with ten outputs per image, image 3 fills places 20 to
// 29.
void Result_gatherer::Test_image_done(Control, int image) {
    // Kept aside as they come; the fingerprint and the counts are made after the
    // timed interval, so that it holds the classification alone.
    std::copy_n(p_->s.Output.data(), Outputs_per_image, &outputs_[static_cast<std::size_t>(image - 1) * Outputs_per_image]);
    predicted_[image - 1] = static_cast<std::uint8_t>(p_->s.Predicted);
}

void Result_gatherer::Test_timing_began(Control) { timing_start_ = Clock::now(); }

// Held until Test_ended stores it. Unlike a stage's time, it has no pauses taken off.
void Result_gatherer::Test_timing_ended(Control) { timed_ms_ = Ms(Clock::now() - timing_start_); }

void Result_gatherer::Test_ended(Control label) {
    const Test_labels& test = *Test_of(label);
    Fnv1a_64 outputs;
    // The buffer runs by image and then by output for every test, so equal outputs give equal
    // fingerprints whichever algorithm made them.
    for (double o : outputs_) outputs.Add(o);

    auto same = [&](const Algorithm_result& a) { return a.Number == test.number; };
    auto found = std::find_if(result_.Algorithms.begin(), result_.Algorithms.end(), same);
    // The first run of a test fills in the texts, the counts and the matrix; a repeat finds the
    // entry by its number and adds only a time and a fingerprint.
    if (found == result_.Algorithms.end()) {
        Algorithm_result a;
        a.Name = test.name;
        a.Number = test.number;
        a.Correct = p_->s.Correct_count;
        a.Accuracy_text = p_->ui.Text(test.accuracy);
        a.Total_text = p_->ui.Text(test.total);
        a.Per_image_text = p_->ui.Text(test.per_image);
        // Row is the true digit, column the predicted one. Test_labels counts from 1, predicted_
        // from 0.
        for (int n = 1; n <= N_test; ++n) ++a.Confusion[p_->s.Test_labels[n]][predicted_[n - 1]];
        result_.Algorithms.push_back(a);
        // push_back may move the elements, so the iterator is taken anew.
        found = result_.Algorithms.end() - 1;
    }
    found->Timed_ms.push_back(timed_ms_);
    found->Outputs.push_back(outputs.Value());
}

std::int32_t Result_gatherer::Algorithm_3_correct() {
    // A test by the stored matrix between two epochs must leave the run as it
    // would be without it: what the pass overwrites is put back.
    Network_state& s = p_->s;
    const auto Y = s.Y;
    const auto hidden = s.Hidden;
    const auto output = s.Output;
    const std::int32_t predicted = s.Predicted, sample = s.Current_sample;
    // A local count, so that the state's Correct_count is not touched.
    std::int32_t correct = 0;
    const auto count = [&](auto pass) {
        for (int n = 1; n <= N_test; ++n) {
            // Cleared before each image, so that the check after the pass concerns that pass
            // alone.
            Clear_float_status();
            pass(s.Test_images[n]);
            Check_float_status();
            Predict_digit(s);
            if (s.Test_labels[n] == s.Predicted) ++correct;
        }
    };
    // The tag's type selects the code: long double runs the plain Forward_pass, other types the
    // portable one.
    With_arithmetic(p_->options.Arithmetic, [&](auto real) {
        using R = typename decltype(real)::type;
        if constexpr (std::is_same_v<R, long double>) {
            count([&](const Image_record& image) { Forward_pass(s, image, Stored_matrix{s}); });
        } else {
            portable::Stored<R> source{s};
            source.Prepare_test();  // one source for the whole test, as the stage's
            count([&](const Image_record& image) { portable::Forward_pass<R>(s, image, source); });
        }
    });
    s.Y = Y;
    s.Hidden = hidden;
    s.Output = output;
    s.Predicted = predicted;
    s.Current_sample = sample;
    return correct;
}

void Result_gatherer::Epoch_ended() {
    if (!curve_) return;
    result_.Curve->push_back({p_->s.Epoch, p_->Epoch_mean_squared_error, Algorithm_3_correct()});
}

void Result_gatherer::Finish() {
    const Network_state& s = p_->s;
    const Window& ui = p_->ui;
    result_.Network = ui.Text(Control::Label_name);
    result_.Parameter_line = ui.Text(Control::Label8);
    result_.T_pattern = ui.Text(Control::Edit3);
    result_.Seed_from_clock = p_->Seed_from_clock;
    result_.Time_min_text = ui.Text(Control::Label47);
    result_.Time_s_text = ui.Text(Control::Label48);
    // stoll throws when no number follows the "=", so Finish needs both time labels filled in, as
    // they are after a complete run.
    result_.Total_min = std::stoll(After_equals(result_.Time_min_text));
    result_.Total_s = std::stoll(After_equals(result_.Time_s_text));
    result_.P = s.P;
    result_.Epochs_run = s.Epoch;
    result_.Seed = p_->Seed_used;
    result_.Arithmetic = p_->options.Arithmetic;
    result_.Vector_unit = Vector_unit_of(p_->options.Arithmetic);
    result_.r = s.r;
    result_.A = s.A;
    result_.B = s.B;
    result_.Prints.W1 = W1_fingerprint(s);
    result_.Prints.Fh = Fh_fingerprint(s);
    result_.Prints.W2 = W2_fingerprint(s);
    // The first run of the first test stands for the run; whether the others match is reported
    // separately.
    if (!result_.Algorithms.empty()) result_.Prints.Outputs = result_.Algorithms.front().Outputs.front();
}

void Result_gatherer::Finish_incomplete(Outcome outcome, const std::string& error, const Failure_place& place) {
    result_.Result = outcome;
    result_.Error = error;
    result_.Place = place;
    // Still set when the fault came inside a stage, because Stage_ended did not clear it.
    result_.Stopped_stage = stage_;
    // A run ends early after its stage has ended: "No File" closes the T-pattern stage.
    if (outcome == Outcome::Ended && !stage_ && !result_.Stages.empty())
        result_.Stopped_stage = result_.Stages.back().Label;
    Keep_what_was_read();
}

void Result_gatherer::Keep_what_was_read() {
    const Window& ui = p_->ui;
    result_.P = p_->s.P;
    result_.Arithmetic = p_->options.Arithmetic;
    result_.Vector_unit = Vector_unit_of(p_->options.Arithmetic);
    result_.T_pattern = ui.Text(Control::Edit3);
    auto read = [&](Control edit) {
        try {
            return Read_parameter(ui.Text(edit), p_->Decimal_separator);
        } catch (const Quorbel_error&) {
            // NaN marks an edit that cannot be read; Run_json writes it as null.
            return std::numeric_limits<double>::quiet_NaN();
        }
    };
    if (result_.Origin.Loaded) {  // a network file brought them
        result_.r = p_->s.r;
        result_.A = p_->s.A;
        result_.B = p_->s.B;
    } else {
        result_.r = read(Control::Edit26);
        result_.A = read(Control::Edit5);
        result_.B = read(Control::Edit28);
    }
    try {
        result_.Epochs_asked = Text_to_int(ui.Text(Control::Epoch_number));
    } catch (const Quorbel_error&) {
        result_.Epochs_asked.reset();
    }
    // Relies on Stopped_stage, which Finish_incomplete sets before calling this.
    if (Seed_drawn(result_)) {
        result_.Seed = p_->Seed_used;
        result_.Seed_from_clock = p_->Seed_from_clock;
    }
    result_.Origin.Files = Data_file_hashes(result_.T_pattern);
}

}  // namespace record
