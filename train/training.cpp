// Back-propagation of the output layer and the epoch loop. W1, the fh parameters
// and the T-pattern stay fixed during training, so each training image's hidden
// values are computed once per run and every epoch reuses them; every number is
// the one a step recomputing them from the image would give.
#include "train/training.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "frame/duration.h"
#include "frame/handlers.h"
#include "frame/stage_frame.h"
#include "frame/text_number.h"
#include "frame/float_checks.h"
#include "net/forward_pass.h"
#include "net/portable_pass.h"
#include "net/vector_path.h"

void Update_W2(Network_state& s, int n, const double* hidden) {
    const auto& target = s.Train_targets[n];
    for (int k = 0; k <= N_max; ++k) {
        const long double o = s.Output[k];
        s.Output_error[k] = static_cast<double>(((target[k] - o) * o) * (1.0L - o));
    }
    // Each weight's change is (rate * error_k) * h_j; the first product is the
    // same for a whole column k, so it is formed once per column, in extended,
    // and every element of the column goes on from it. The elements are
    // independent of each other, so the order changes nothing: two columns at a
    // time, each h_j loaded once for both.
    static_assert((N_max + 1) % 2 == 0, "the columns go in pairs");
    const long double rate = s.Learning_rate;
    const int P = s.P;
    for (int k = 0; k <= N_max; k += 2) {
        const long double scaled_error = rate * s.Output_error[k];
        const long double scaled_error_next = rate * s.Output_error[k + 1];
        for (int j = 0; j <= P; ++j) {
            const long double h = hidden[j];
            double& step = s.W2_step[j][k];
            double& step_next = s.W2_step[j][k + 1];
            // The sums read the steps from where they are stored: left to itself
            // the compiler rounds them through a scratch slot and copies them over.
            step = static_cast<double>(scaled_error * h);
            asm("" : "+m"(step));
            step_next = static_cast<double>(scaled_error_next * h);
            asm("" : "+m"(step_next));
            s.W2[j][k] = static_cast<double>(static_cast<long double>(s.W2[j][k]) + step);
            s.W2[j][k + 1] = static_cast<double>(static_cast<long double>(s.W2[j][k + 1]) + step_next);
        }
    }
}

Failure_place Training_failure_place(const Network_state& s, int image, Training_item item, int index) {
    const char* name = item == Training_item::Neuron ? "neuron" : "output";
    Failure_place place;
    place.Text = "in training at epoch " + std::to_string(s.Epoch) + ", training image " + std::to_string(image);
    place.Values = {{"epoch", std::int64_t{s.Epoch}}, {"image", std::int64_t{image}}, {name, {}}};
    if (index >= 0) {
        place.Text += std::string(", ") + name + " " + std::to_string(index);
        place.Values.back().Value = std::int64_t{index};
    }
    return place;
}

namespace {

// Output k's sum and sigmoid formed again in R, as the step formed them.
template <class R>
void Form_output_again(const Network_state& s, const double* hidden, int k) {
    if constexpr (std::is_same_v<R, long double>) {
        double sum = 0;
        for (int j = 0; j <= s.P; ++j) sum = static_cast<double>(static_cast<long double>(hidden[j]) * s.W2[j][k] + sum);
        volatile double output = Sigmoid(sum);
        static_cast<void>(output);
    } else {
        R sum = 0;
        for (int j = 0; j <= s.P; ++j) sum = static_cast<R>(hidden[j]) * static_cast<R>(s.W2[j][k]) + sum;
        volatile R output = Portable_math<R>::Sigmoid(sum);
        static_cast<void>(output);
    }
}

}  // namespace

int Faulty_output(const Network_state& s, const double* hidden, Arithmetic arithmetic) {
    for (int k = 0; k <= N_max; ++k) {
        bool finite = std::isfinite(s.Output[k]) && std::isfinite(s.Output_error[k]);
        for (int j = 0; j <= s.P && finite; ++j) finite = std::isfinite(s.W2[j][k]) && std::isfinite(s.W2_step[j][k]);
        if (!finite) return k;
    }
    // All finite: a sum that overflowed gives the output 1 or 0 and changes no
    // weight of its column, so forming each output again from the same weights,
    // in the run's arithmetic, raises the fault once more.
    for (int k = 0; k <= N_max; ++k) {
        Clear_float_status();
        With_arithmetic(arithmetic, [&](auto real) { Form_output_again<typename decltype(real)::type>(s, hidden, k); });
        if (Raised_float_faults()) return k;
    }
    return -1;
}

void BackPropagationClick(Program& p) {
    Network_state& s = p.s;
    const int n = s.Current_sample;
    With_arithmetic(p.options.Arithmetic, [&](auto real) {
        using R = typename decltype(real)::type;
        if constexpr (std::is_same_v<R, long double>) {
            Forward_pass(s, s.Train_images[n], Stored_matrix{s});
            Update_W2(s, n, s.Hidden.data());
        } else {
            portable::Stored<R> source{s};
            portable::Forward_pass<R>(s, s.Train_images[n], source);
            portable::Update_W2<R>(s, n, s.Hidden.data());
        }
    });
}

namespace {

// The hidden values of training image n into `hidden`, in arithmetic R.
template <class R>
void Hidden_of_training_image(Network_state& s, int n, double* hidden) {
    if constexpr (std::is_same_v<R, long double>) {
        Stored_matrix source{s};
        Input_from_image(s, s.Train_images[n]);
        Hidden_sums(s.Y, s.P, source, hidden);
        hidden[0] = 1.0;
        for (int j = 1; j <= s.P; ++j) hidden[j] = Fh(hidden[j], s.Hidden_max[j], s.Hidden_min[j], s.Hidden_mean[j]);
    } else {
        portable::Stored<R> source{s};
        R values[P_limit + 1];
        portable::Hidden_layer(s, s.Train_images[n], source, values);
        for (int j = 0; j <= s.P; ++j) hidden[j] = values[j];
    }
}

// Training image n's progress report, when one is due.
void Report_hidden_values(Program& p, int n) {
    if (n % Training_images_per_report == 0 && p.observer) {
        p.observer->Training_images_done(Control::Label_Epoch_training, n);
        Clear_float_status();  // as after the events: the next image starts clean
    }
}

// Training image n's hidden values are in its row of the cache: checked, and reported.
void Hidden_values_done(Program& p, int n, const double* hidden) {
    Network_state& s = p.s;
    Check_float_status(
        [&] { return Training_failure_place(s, n, Training_item::Neuron, First_not_finite(hidden, 1, s.P)); });
    Report_hidden_values(p, n);
}

// On the vector path the raw sums of Stored_images images are formed together
// and normalised together into their rows of the cache; the images then go on
// one by one as above. Should a group raise a fault, its images are formed
// again one by one, which finds the image; a group without one needs no check
// of its images. Where the one-by-one pass leaves an image's inputs seen (s.Y:
// the image before at the window's events, the image at a fault, the last one
// at the end), the group leaves them too.
template <class R>
bool Fill_hidden_cache_in_groups(Program& p, Pump_by_time& pump) {
    Network_state& s = p.s;
    const Vector_kernels<R>* kernels = vector_path::Kernels<R>();
    if (!kernels || Counting_build) return false;
    using Group = vector_path::Image_group<R>;
    Group group(*kernels, s, Group::Order::T_pattern);
    R max[P_limit + 1], min[P_limit + 1], mean[P_limit + 1];
    for (int j = 1; j <= s.P; ++j) {
        max[j] = static_cast<R>(s.Hidden_max[j]);
        min[j] = static_cast<R>(s.Hidden_min[j]);
        mean[j] = static_cast<R>(s.Hidden_mean[j]);
    }
    for (int n0 = 1; n0 <= N_train; n0 += Stored_images) {
        group.Form_sums_of_training_images(s, n0);
        if (!Raised_float_faults()) group.Fh_of_images(max, min, mean, p.cache.Row_of(n0, s.P));
        const bool faulty = Raised_float_faults() != 0;
        if (faulty) Clear_float_status();
        group.Each_image(
            pump, s, faulty,
            [&](int m, int) {
                const int n = n0 + m;
                if (!faulty) return Report_hidden_values(p, n);
                double* hidden = p.cache.Row_of(n, s.P);
                Hidden_of_training_image<R>(s, n, hidden);
                Hidden_values_done(p, n, hidden);
            },
            [](int) {});
    }
    group.Leave_last_inputs(s);
    return true;
}

template <class R>
void Fill_hidden_cache_in(Program& p) {
    Network_state& s = p.s;
    Pump_by_time pump(p, s.Mark_time);
    Clear_float_status();
    if constexpr (!std::is_same_v<R, long double>)
        if (Fill_hidden_cache_in_groups<R>(p, pump)) return;
    for (int n = 1; n <= N_train; ++n) {
        pump.Before_item();
        double* hidden = p.cache.Row_of(n, s.P);
        Hidden_of_training_image<R>(s, n, hidden);
        Hidden_values_done(p, n, hidden);
    }
}

}  // namespace

void Fill_hidden_cache(Program& p) {
    With_arithmetic(p.options.Arithmetic, [&](auto real) { Fill_hidden_cache_in<typename decltype(real)::type>(p); });
}

namespace {

// Adds the squared differences of image n's outputs from its targets, one by one.
void Add_squared_error(const Network_state& s, int n, const double* outputs, long double& squared_error) {
    for (int k = 0; k <= N_max; ++k) {
        const long double d = static_cast<long double>(s.Train_targets[n][k]) - outputs[k];
        squared_error += d * d;
    }
}

// The training step on cached image n, checked.
template <bool Measure_error, class R>
void Step_on_cached(Program& p, int n, long double& squared_error) {
    Network_state& s = p.s;
    s.Current_sample = n;
    const double* hidden = p.cache.Row_of(n, s.P);
    if constexpr (std::is_same_v<R, long double>) Output_layer(s, hidden);
    else portable::Output_layer<R>(s, hidden);
    if constexpr (Measure_error) Add_squared_error(s, n, &s.Output[0], squared_error);
    if constexpr (std::is_same_v<R, long double>) Update_W2(s, n, hidden);
    else portable::Update_W2<R>(s, n, hidden);
    Check_float_status([&] {
        return Training_failure_place(s, n, Training_item::Output, Faulty_output(s, hidden, p.options.Arithmetic));
    });
}

// Where a run's kernel leaves its results, kept when the run raised no fault.
struct Run_results {
    double w2[P_limit + 1][N_max + 1];
    double w2_step[P_limit + 1][N_max + 1];
    double outputs[Pump_by_time::Longest_run][N_max + 1];
    double errors[N_max + 1];
};

// On the vector path the images go in runs between two reads of the clock, and
// the status flags are read once per run. A run that raised a fault leaves W2
// as it was, and its images are trained again one by one, which names the
// image and the output.
template <bool Measure_error, class R>
bool Epoch_in_runs(Program& p, Pump_by_time& pump, long double& squared_error) {
    Network_state& s = p.s;
    const Vector_kernels<R>* kernels = vector_path::Hook_kernels<R>();
    if (!kernels) return false;
    const auto results = std::make_unique<Run_results>();
    Training_run<R> run{};
    run.P = s.P;
    run.rate = static_cast<R>(s.Learning_rate);
    run.w2 = &s.W2[0][0];
    run.w2_after = &results->w2[0][0];
    run.w2_step = &results->w2_step[0][0];
    run.outputs = &results->outputs[0][0];
    run.errors = results->errors;
    run.every_output = Measure_error;
    const std::size_t rows_bytes = sizeof(double) * (N_max + 1) * (s.P + 1);
    for (int n0 = 1; n0 <= N_train;) {
        run.count = pump.Before_run(N_train + 1 - n0);
        run.hidden = p.cache.Row_of(n0, s.P);
        run.targets = s.Train_targets[n0].data();
        kernels->Train_steps(run);
        const int last = n0 + run.count - 1;
        if (Raised_float_faults()) {
            Clear_float_status();
            for (int n = n0; n <= last; ++n) Step_on_cached<Measure_error, R>(p, n, squared_error);
        } else {
            std::memcpy(&s.W2[0][0], results->w2, rows_bytes);
            std::memcpy(&s.W2_step[0][0], results->w2_step, rows_bytes);
            const double* outputs = results->outputs[Measure_error ? run.count - 1 : 0];
            std::copy(outputs, outputs + N_max + 1, &s.Output[0]);
            std::copy(results->errors, results->errors + N_max + 1, &s.Output_error[0]);
            s.Current_sample = last;
            if constexpr (Measure_error)
                for (int n = n0; n <= last; ++n) Add_squared_error(s, n, results->outputs[n - n0], squared_error);
        }
        n0 = last + 1;
    }
    return true;
}

template <bool Measure_error, class R>
void Epoch_over_cache(Program& p) {
    Network_state& s = p.s;
    Pump_by_time pump(p, s.Mark_time);
    long double squared_error = 0;
    Clear_float_status();
    bool done = false;
    if constexpr (!std::is_same_v<R, long double>) done = Epoch_in_runs<Measure_error, R>(p, pump, squared_error);
    if (!done) {
        for (int n = 1; n <= N_train; ++n) {
            pump.Before_item();
            Step_on_cached<Measure_error, R>(p, n, squared_error);
        }
    }
    if constexpr (Measure_error)
        p.Epoch_mean_squared_error = static_cast<double>(squared_error / (static_cast<long double>(N_train) * (N_max + 1)));
    // Leave the layer as the last step leaves it.
    std::copy(p.cache.Row_of(N_train, s.P), p.cache.Row_of(N_train, s.P) + s.P + 1, s.Hidden.data());
}

}  // namespace

void Run_epoch(Program& p) {
    With_arithmetic(p.options.Arithmetic, [&](auto real) {
        using R = typename decltype(real)::type;
        if (p.options.Measure_epoch_error) Epoch_over_cache<true, R>(p);
        else Epoch_over_cache<false, R>(p);
    });
}

void EpochTrainingClick(Program& p) {
    Network_state& s = p.s;
    const Stage stage{Control::Label_Epoch_training, Control::EpochTraining, false, true};
    Run_stage(p, stage, [&] {
        s.Mark_time = p.ui.Now();
        s.Epoch = 0;
        const std::int32_t requested = Text_to_int(p.ui.Text(Control::Epoch_number));
        bool cache_filled = false;
        for (;;) {
            ++s.Epoch;
            p.ui.Set_text(Control::Label34, Int_to_text(s.Epoch));
            p.ui.Pump_events();
            if (!cache_filled) {
                Fill_hidden_cache(p);
                cache_filled = true;
            }
            Run_epoch(p);
            if (p.observer) p.observer->Epoch_ended();
            if (s.Epoch == requested || s.Stop_requested) break;
        }
    });
}
