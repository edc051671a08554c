// Measuring fh: the range of every neuron's raw sum over the 60000 training
// images (in stored pixel order), then the mean of its scaled value over images
// 1 to 1000 (in T-pattern order).
#include <cmath>
#include <type_traits>

#include "frame/handlers.h"
#include "frame/stage_frame.h"
#include "data/input_vector.h"
#include "net/fh_parameters.h"
#include "frame/float_checks.h"
#include "net/forward_pass.h"
#include "net/portable_pass.h"
#include "net/vector_path.h"

Failure_place Fh_failure_place(const Network_state& s, int neuron, int image) {
    Failure_place place;
    place.Text = "in fh";
    if (image > 0) {
        place.Text += " at training image " + std::to_string(image);
        place.Values.push_back({"image", std::int64_t{image}});
    } else {
        place.Values.push_back({"image", {}});
    }
    if (neuron > 0) {
        place.Text += ", neuron " + std::to_string(neuron) +
                      ": Hidden_min = " + Place_number(s.Hidden_min[neuron]) +
                      ", Hidden_max = " + Place_number(s.Hidden_max[neuron]);
        if (s.Hidden_max[neuron] == s.Hidden_min[neuron]) place.Text += ", a range of width 0";
        place.Values.push_back({"neuron", std::int64_t{neuron}});
        place.Values.push_back({"hidden_min", s.Hidden_min[neuron]});
        place.Values.push_back({"hidden_max", s.Hidden_max[neuron]});
    } else {
        place.Values.push_back({"neuron", {}});
    }
    return place;
}

namespace {

// The raw sums of an image in stored pixel order into s.Hidden, in arithmetic R.
template <class R>
void Raw_sums_in_stored_order(Network_state& s, const Image_record& image) {
    if constexpr (std::is_same_v<R, long double>) {
        Stored_matrix source{s};
        To_input_vector(image, s.Y);
        Hidden_sums(s.Y, s.P, source, s.Hidden.data());
    } else {
        portable::Stored<R> source{s};
        R y[Y_max + 1], sums[P_limit + 1];
        portable::Input(image, y);
        for (int i = 0; i <= Y_max; ++i) s.Y[i] = y[i];
        portable::Hidden_sums(y, s.P, source, sums);
        for (int j = 1; j <= s.P; ++j) s.Hidden[j] = sums[j];
    }
}

// Image n's progress report, when one is due.
void Report_range(Program& p, int n) {
    if (n % Training_images_per_report == 0 && p.observer)
        p.observer->Training_images_done(Control::Label_Fh_activ_fun_parameters, n);
}

// Image n's range, its raw sums in s.Hidden.
void Widen_range(Program& p, int n) {
    Network_state& s = p.s;
    for (int j = 1; j <= s.P; ++j) {
        const double S = s.Hidden[j];
        if (S > s.Hidden_max[j]) s.Hidden_max[j] = S;
        if (S < s.Hidden_min[j]) s.Hidden_min[j] = S;
    }
    Check_float_status([&] { return Fh_failure_place(s, First_not_finite(s.Hidden.data(), 1, s.P), n); });
    Report_range(p, n);
}

// Image n's range, without the window's events.
template <class R>
void Range_of_image_alone(Program& p, int n) {
    Network_state& s = p.s;
    Clear_float_status();
    s.Hidden[0] = s.Hidden_max[0] = s.Hidden_min[0] = 1;
    Raw_sums_in_stored_order<R>(s, s.Train_images[n]);
    Widen_range(p, n);
}

template <class R>
void Range_of_image(Program& p, int n) {
    Pump_when_due(p, p.s.Mark_time);
    Range_of_image_alone<R>(p, n);
}

// On the vector path the sums of Stored_images images are formed together; the
// images then go on one by one as above, their sums read where the group keeps
// them. Should the sums of a group raise a fault, its images are formed again
// one by one, which finds the image. Where the one-by-one pass leaves an
// image's sums and inputs seen (s.Hidden and s.Y: the image before at the
// window's events, the image at a fault, the last one at the end), the group
// leaves them too. A group without a fault raises none in its images' ranges
// (finite sums, compared), so they are not checked; the status flags are
// cleared where something else may have raised them (the window's events, the
// progress report).
template <class R>
bool Range_pass_in_groups(Program& p) {
    Network_state& s = p.s;
    const Vector_kernels<R>* kernels = vector_path::Kernels<R>();
    if (!kernels || Counting_build) return false;
    using Group = vector_path::Image_group<R>;
    Group group(*kernels, s, Group::Order::Stored);
    Pump_by_time pump(p, s.Mark_time);
    const auto leave_sums = [&](int m) {
        s.Hidden[0] = 1;
        group.Sums_of(m, s.Hidden.data());
    };
    for (int n0 = 1; n0 <= N_train; n0 += Stored_images) {
        Clear_float_status();
        group.Form_sums_of_training_images(s, n0);
        if (Raised_float_faults()) {
            group.Each_image(pump, s, true, [&](int m, int) { Range_of_image_alone<R>(p, n0 + m); }, leave_sums);
            continue;
        }
        s.Hidden_max[0] = s.Hidden_min[0] = 1;
        // The images from `widened` on up to the run's end or the next report,
        // whichever comes first, widen the range together, neuron by neuron:
        // each neuron's range takes their sums in image order, as image by
        // image, and is what it would be wherever the range can be seen.
        int widened = 0;
        const int report = (Training_images_per_report - n0 % Training_images_per_report) % Training_images_per_report;
        group.Each_image(
            pump, s, false,
            [&](int m, int end) {
                const int n = n0 + m;
                if (m == widened) {
                    widened = report >= m && report < end ? report + 1 : end;
                    for (int j = 1; j <= s.P; ++j) {
                        double max = s.Hidden_max[j], min = s.Hidden_min[j];
                        for (int k = m; k < widened; ++k) {
                            const double S = group.Sum(k, j);
                            if (S > max) max = S;
                            if (S < min) min = S;
                        }
                        s.Hidden_max[j] = max;
                        s.Hidden_min[j] = min;
                    }
                }
                if (n % Training_images_per_report == 0) {
                    Report_range(p, n);
                    Clear_float_status();
                }
            },
            leave_sums);
    }
    group.Leave_last_inputs(s);
    return true;
}

template <class R>
void Range_pass_in(Program& p) {
    p.s.Mark_time = p.ui.Now();
    if constexpr (!std::is_same_v<R, long double>)
        if (Range_pass_in_groups<R>(p)) return;
    for (int n = 1; n <= N_train; ++n) Range_of_image<R>(p, n);
}

}  // namespace

void Range_pass(Program& p) {
    With_arithmetic(p.options.Arithmetic, [&](auto real) { Range_pass_in<typename decltype(real)::type>(p); });
}

// The raw sums of images 1..images in T-pattern order into rows of P + 1 on
// the vector path, Stored_images at a time (the last group in part); their
// faults are checked after all of them, as on the scalar path.
template <class R>
bool Mean_sums_in_groups(const Network_state& s, int images, R* sums) {
    const Vector_kernels<R>* kernels = vector_path::Kernels<R>();
    if (!kernels || Counting_build) return false;
    vector_path::Image_group<R> group(*kernels, s, vector_path::Image_group<R>::Order::T_pattern);
    for (int n0 = 1; n0 <= images; n0 += Stored_images) {
        const int count = images - n0 + 1 < Stored_images ? images - n0 + 1 : Stored_images;
        group.Form_sums_of_training_images(s, n0, count);
        for (int m = 0; m < count; ++m) group.Sums_of(m, sums + static_cast<std::size_t>(n0 + m - 1) * (s.P + 1));
    }
    return true;
}

// The raw sums of images 1..1000 are computed image by image (each image is
// reordered and converted once); the means are then formed neuron by neuron, in
// image order, exactly as a neuron-outer loop forms them.
// In double and float the sums, scaled values and means are of that type.
template <class R>
void Portable_mean_pass(Program& p) {
    Network_state& s = p.s;
    constexpr int Mean_images = 1000;
    R* sums = reinterpret_cast<R*>(p.cache.Values.get());  // as in the x87 pass, the cache is free until training
    const int row = s.P + 1;
    Clear_float_status();
    if (!Mean_sums_in_groups<R>(s, Mean_images, sums)) {
        portable::Stored<R> source{s};
        for (int n = 1; n <= Mean_images; ++n) {
            Image_record reordered;
            Apply_T_pattern(s, s.Train_images[n], reordered);
            R y[Y_max + 1];
            portable::Input(reordered, y);
            portable::Hidden_sums(y, s.P, source, sums + static_cast<std::size_t>(n - 1) * row);
        }
    }
    Check_float_status([&] {
        for (int n = 1; n <= Mean_images; ++n)
            for (int j = 1; j <= s.P; ++j)
                if (!std::isfinite(sums[static_cast<std::size_t>(n - 1) * row + j])) return Fh_failure_place(s, j, n);
        return Fh_failure_place(s, 0, 0);
    });
    for (int j = 1; j <= s.P; ++j) {
        const R max = static_cast<R>(s.Hidden_max[j]), min = static_cast<R>(s.Hidden_min[j]);
        R mean_sum = 0;
        for (int n = 1; n <= Mean_images; ++n) {
            const R h = portable::Scaled(sums[static_cast<std::size_t>(n - 1) * row + j], max, min);
            s.Hidden[j] = h;
            mean_sum = mean_sum + h;
        }
        Check_float_status([&] { return Fh_failure_place(s, j, 0); });
        s.Mean_sum = mean_sum / static_cast<R>(1000);
        s.Hidden_mean[j] = s.Mean_sum;
    }
}

void Mean_pass(Program& p) {
    if (p.options.Arithmetic == Arithmetic::Double) return Portable_mean_pass<double>(p);
    if (p.options.Arithmetic == Arithmetic::Float) return Portable_mean_pass<float>(p);
    Network_state& s = p.s;
    constexpr int Mean_images = 1000;
    double* sums = p.cache.Values.get();  // 1000 rows of the training cache, free until training
    const int row = s.P + 1;
    Stored_matrix source{s};
    Clear_float_status();
    for (int n = 1; n <= Mean_images; ++n) {
        Input_from_image(s, s.Train_images[n]);
        Hidden_sums(s.Y, s.P, source, sums + static_cast<std::size_t>(n - 1) * row);
    }
    Check_float_status([&] {
        for (int n = 1; n <= Mean_images; ++n) {
            const int j = First_not_finite(sums + static_cast<std::size_t>(n - 1) * row, 1, s.P);
            if (j > 0) return Fh_failure_place(s, j, n);
        }
        return Fh_failure_place(s, 0, 0);
    });
    for (int j = 1; j <= s.P; ++j) {
        s.Mean_sum = 0;
        for (int n = 1; n <= Mean_images; ++n) {
            const double S = sums[static_cast<std::size_t>(n - 1) * row + j];
            const long double numerator = static_cast<long double>(S) - s.Hidden_min[j];
            const long double denominator = static_cast<long double>(s.Hidden_max[j]) - s.Hidden_min[j];
            s.Hidden[j] = static_cast<double>(numerator / denominator - 0.5L);
            s.Mean_sum = static_cast<double>(static_cast<long double>(s.Mean_sum) + s.Hidden[j]);
        }
        Check_float_status([&] { return Fh_failure_place(s, j, 0); });
        s.Mean_sum = static_cast<double>(static_cast<long double>(s.Mean_sum) / 1000);
        s.Hidden_mean[j] = s.Mean_sum;
    }
}

void Fh_activ_fun_parametersClick(Program& p) {
    Network_state& s = p.s;
    const Stage stage{Control::Label_Fh_activ_fun_parameters, Control::Fh_activ_fun_parameters, true, false};
    Run_stage(p, stage, [&] {
        for (int j = 0; j <= s.P; ++j) s.Hidden_max[j] = 0;
        for (int j = 0; j <= s.P; ++j) s.Hidden_min[j] = 100;
        Range_pass(p);
        Mean_pass(p);
    });
}
