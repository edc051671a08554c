#include "evaluate/algorithm_frame.h"

#include "frame/duration.h"
#include "frame/handlers.h"
#include "frame/stage_frame.h"
#include "frame/text_number.h"
#include "frame/float_checks.h"
#include "net/forward_pass.h"
#include "net/portable_pass.h"

std::string Test_name(const Test_stage& t) {
    switch (t.button) {
        case Control::Algorithm_3: return "Algorithm-3";
        case Control::Algorithm_2: return "Algorithm-2";
        case Control::Algorithm_4: return "Algorithm-4";
        default: return "Algorithm-1";
    }
}

std::string Total_time_text(std::int32_t elapsed_ms) { return "All_t[ms]=" + Int_to_text(elapsed_ms); }

std::string Per_image_text(const char* prefix, std::int32_t elapsed_ms, char decimal_separator) {
    const double per_image = static_cast<double>(static_cast<long double>(elapsed_ms) / 10000);
    return prefix + Format_general(per_image, decimal_separator);
}

std::string Accuracy_text(double accuracy, char decimal_separator) {
    return Format_fixed2(accuracy, decimal_separator);
}

std::int32_t Elapsed_ms_of(Date_time duration) {
    const Decoded_time t = Decode_duration(duration);
    return t.milliseconds + t.seconds * 1000 + t.minutes * 60000;
}

Failure_place Test_failure_place(const Test_stage& t, int image) {
    const std::string name = Test_name(t);
    return {"in " + name + " at test image " + std::to_string(image),
            {{"algorithm", name}, {"image", std::int64_t{image}}}};
}

namespace {

const Test_stage Algorithm_3_stage{Control::Algorithm_3, Control::Label_Alg_3, Control::Label43,
                                   Control::Label44, "talg3[ms]=", Control::Label7};
const Test_stage Algorithm_2_stage{Control::Algorithm_2, Control::Label_Alg_2, Control::Label9,
                                   Control::Label1, "talg2[ms]=", Control::Label13};
const Test_stage Algorithm_1_stage{Control::Algorithm_1, Control::Label_Alg_1, Control::Label11,
                                   Control::Label10, "talg1[ms]=", Control::Label15};
// Its texts are kept by the headless window only.
const Test_stage Algorithm_4_stage{Control::Algorithm_4, Control::Label_Alg_4, Control::Label_alg4_total,
                                   Control::Label_alg4_per_image, "talg4[ms]=", Control::Label_alg4_accuracy};

// Algorithm-1 shows which image it is at, at most about every two seconds.
struct Progress_count {
    static constexpr bool Shown = true;
    static void Begin(Program& p) { p.s.Progress_mark = p.ui.Now(); }
    static void Before_image(Program& p, int n) {
        Pump_when_due(p, p.s.Progress_mark, [&] { p.ui.Set_text(Control::Label23, Int_to_text(n)); });
    }
};
struct No_progress {
    static constexpr bool Shown = false;
    static void Begin(Program&) {}
    static void Before_image(Program&, int) {}
};

template <class Progress, class Source>
void Test_run(Program& p, const Test_stage& t, Source source) {
    Network_state& s = p.s;
    const Stage stage{t.caption, t.button, true, true};
    Stage_begin(p, stage);

    s.Mark_time = p.ui.Now();
    if (p.observer) p.observer->Test_timing_began(t.caption);
    s.Correct_count = 0;
    Progress::Begin(p);
    constexpr bool Portable = requires { typename Source::Real; };
    for (int n = 1; n <= N_test; ++n) {
        s.Current_sample = n;
        Progress::Before_image(p, n);
        // In double and float the flags are cleared only when one is raised:
        // a clear costs about a fifth of an image's pass on the vector path,
        // and after the check of the image before only what ran since (the
        // prediction, the progress, an observer) can have raised one. x87
        // clears them as it always has.
        if (!Portable || Raised_float_faults()) Clear_float_status();
        if constexpr (Portable)
            portable::Forward_pass<typename Source::Real>(s, s.Test_images[n], source);
        else Forward_pass(s, s.Test_images[n], source);
        Check_float_status([&] { return Test_failure_place(t, n); });
        Predict_digit(s);
        if (s.Test_labels[n] == s.Predicted) ++s.Correct_count;
        if (p.observer) p.observer->Test_image_done(t.caption, n);
    }
    s.Current_sample = N_test + 1;
    s.Accuracy = static_cast<double>(static_cast<long double>(s.Correct_count) / 10000 * 100);
    s.Elapsed_ms = Elapsed_ms_of(p.ui.Now() - s.Mark_time);
    if (p.observer) p.observer->Test_timing_ended(t.caption);

    p.ui.Set_text(t.total_label, Total_time_text(s.Elapsed_ms));
    p.ui.Set_text(t.per_image_label, Per_image_text(t.per_image_prefix, s.Elapsed_ms, p.Decimal_separator));
    p.ui.Set_text(t.accuracy_label, Accuracy_text(s.Accuracy, p.Decimal_separator));
    p.ui.Set_enabled(t.button, true);
    p.ui.Set_font_color(t.caption, Black);
    if (Progress::Shown) p.ui.Set_text(Control::Label23, "10000");
    p.ui.Pump_events();
}

// A test's source of W1 in the run's arithmetic: the x87 one, or the portable
// one of that type, prepared for the whole test where it can be (the stored
// matrix, before the test's timing: as the research's W1, it is set up before).
template <class X87_source, template <class> class Portable_source, class Progress>
void Test_in_arithmetic(Program& p, const Test_stage& t) {
    With_arithmetic(p.options.Arithmetic, [&](auto real) {
        using R = typename decltype(real)::type;
        if constexpr (std::is_same_v<R, long double>) Test_run<Progress>(p, t, X87_source{p.s});
        else {
            Portable_source<R> source{p.s};
            if constexpr (requires { source.Prepare_test(); }) source.Prepare_test();
            Test_run<Progress>(p, t, std::move(source));
        }
    });
}

}  // namespace

void Algorithm_3Click(Program& p) { Test_in_arithmetic<Stored_matrix, portable::Stored, No_progress>(p, Algorithm_3_stage); }
void Algorithm_2Click(Program& p) { Test_in_arithmetic<Regenerated_column, portable::Column, No_progress>(p, Algorithm_2_stage); }
void Algorithm_1Click(Program& p) { Test_in_arithmetic<Regenerated_value, portable::Value, Progress_count>(p, Algorithm_1_stage); }
void Algorithm_4_test(Program& p) { Test_in_arithmetic<Regenerated_row, portable::Row, No_progress>(p, Algorithm_4_stage); }
