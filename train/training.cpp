// Back-propagation of the output layer and the epoch loop. W1, the fh parameters
// and the T-pattern stay fixed during training, so each training image's hidden
// values are computed once per run and every epoch reuses them; every number is
// the one a step recomputing them from the image would give.
#include "train/training.h"

#include <algorithm>

#include "app/handlers.h"
#include "app/stage_frame.h"
#include "app/text_number.h"
#include "net/float_checks.h"
#include "net/forward_pass.h"

void Update_W2(Network_state& s, int n, const double* hidden) {
    const auto& target = s.Train_targets[n];
    for (int k = 0; k <= N_max; ++k) {
        const long double o = s.Output[k];
        s.Output_error[k] = static_cast<double>(((target[k] - o) * o) * (1.0L - o));
    }
    const long double rate = s.Learning_rate;
    for (int j = 0; j <= s.P; ++j) {
        const long double h = hidden[j];
        auto& w2 = s.W2[j];
        auto& step = s.W2_step[j];
        for (int k = 0; k <= N_max; ++k) {
            step[k] = static_cast<double>((rate * s.Output_error[k]) * h);
            w2[k] = static_cast<double>(static_cast<long double>(w2[k]) + step[k]);
        }
    }
}

void BackPropagationClick(Program& p) {
    Network_state& s = p.s;
    const int n = s.Current_sample;
    Forward_pass(s, s.Train_images[n], Stored_matrix{s});
    Update_W2(s, n, s.Hidden.data());
}

void Fill_hidden_cache(Program& p) {
    Network_state& s = p.s;
    Stored_matrix source{s};
    for (int n = 1; n <= N_train; ++n) {
        Pump_when_due(p, s.Mark_time);
        Clear_float_status();
        double* hidden = p.cache.Row_of(n);
        Input_from_image(s, s.Train_images[n]);
        Hidden_sums(s.Y, s.P, source, hidden);
        hidden[0] = 1.0;
        for (int j = 1; j <= s.P; ++j) hidden[j] = Fh(hidden[j], s.Hidden_max[j], s.Hidden_min[j], s.Hidden_mean[j]);
        Check_float_status();
    }
}

namespace {

// One epoch over the cached hidden values, in stored order.
void Run_epoch(Program& p) {
    Network_state& s = p.s;
    for (int n = 1; n <= N_train; ++n) {
        Pump_when_due(p, s.Mark_time);
        s.Current_sample = n;
        Clear_float_status();
        const double* hidden = p.cache.Row_of(n);
        Output_layer(s, hidden);
        Update_W2(s, n, hidden);
        Check_float_status();
    }
    // Leave the layer as the last step leaves it.
    std::copy(p.cache.Row_of(N_train), p.cache.Row_of(N_train) + s.P + 1, s.Hidden.data());
}

}  // namespace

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
            if (s.Epoch == requested || s.Stop_requested) break;
        }
    });
}
