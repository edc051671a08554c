// Start: one complete experiment, from reading P to the total time of the run.
#include "frame/duration.h"
#include "frame/handlers.h"
#include "frame/quorbel_error.h"
#include "frame/text_number.h"
#include "app/network_run.h"

namespace {

std::string Parameter_line(int P) {
    return "N_test=" + Int_to_text(N_test) + "   N_train=" + Int_to_text(N_train) + "   Y_max=" + Int_to_text(Y_max) +
           "   P_max=" + Int_to_text(P) + "   N_max=" + Int_to_text(N_max);
}

void Read_P(Program& p) {
    const std::string text = p.ui.Text(Control::P_number);
    bool valid = true;
    try {
        p.s.P = Text_to_int(text);
    } catch (const Quorbel_error& error) {
        p.ui.Message_box(error.what());
        valid = false;
    }
    if (!valid || p.s.P > P_limit || p.s.P < 1) {
        p.s.P = 25;
        p.ui.Set_text(Control::P_number, "25");
    }
}

void Set_run_buttons(Program& p, bool enabled) {
    for (Control c : {Control::Start_button, Control::View_train, Control::View_test}) p.ui.Set_enabled(c, enabled);
}

// What every run does first, P already read: the parameter line and the name,
// the buttons, the stop flag, the clock and the accuracy labels.
void Begin_run(Program& p) {
    Network_state& s = p.s;
    p.ui.Set_text(Control::Label8, Parameter_line(s.P));
    p.ui.Set_text(Control::Label_name, "Quorbel-784:" + Int_to_text(s.P) + ":10");
    p.ui.Pump_events();
    Set_run_buttons(p, false);
    s.Stop_requested = false;
    s.Files_ok = true;
    s.Start_time = p.ui.Now();
    for (Control c : {Control::Label7, Control::Label13, Control::Label15}) p.ui.Set_text(c, "---");
}

// The stages of a run; an error box ends the run, not the program: the user may
// correct an edit and start again. The failing stage's label stays aqua.
template <class Stages>
bool Run_stages(Program& p, Stages&& stages) {
    try {
        return stages();
    } catch (const Window_closed&) {
        throw;
    } catch (...) {
        Set_run_buttons(p, true);
        throw;
    }
}

void Run_tests(Program& p) {
    if (p.options.Run_algorithm_3) Algorithm_3Click(p);
    if (p.options.Run_algorithm_2) Algorithm_2Click(p);
    if (p.options.Run_algorithm_1) Algorithm_1Click(p);
}

// The total time, and the buttons back.
void End_run(Program& p) {
    const Decoded_time total = Decode_duration(p.ui.Now() - p.s.Start_time);
    p.ui.Set_text(Control::Label47, "Time[min]=" + Int_to_text(total.hours * 60 + total.minutes));
    p.ui.Set_text(Control::Label48, "Time[s]=" + Int_to_text(total.seconds));
    Set_run_buttons(p, true);
}

}  // namespace

void Start_buttonClick(Program& p) {
    Network_state& s = p.s;
    Read_P(p);
    Begin_run(p);
    const bool complete = Run_stages(p, [&] {
        if (s.Mnist_pending) Load_mnist_buttonClick(p);
        Clear_network(s);
        Load_Tpattern_buttonClick(p);
        if (!s.Files_ok) {
            p.ui.Set_enabled(Control::Start_button, true);
            return false;
        }
        Setting_Array_W1Click(p);
        Fh_activ_fun_parametersClick(p);
        EpochTrainingClick(p);
        if (p.observer) p.observer->Training_ended();
        Run_tests(p);
        return true;
    });
    if (complete) End_run(p);
}

void Start_with_installed_network(Program& p) {
    Begin_run(p);
    Run_stages(p, [&] {
        if (p.s.Mnist_pending) Load_mnist_buttonClick(p);
        Run_tests(p);
        return true;
    });
    End_run(p);
}
