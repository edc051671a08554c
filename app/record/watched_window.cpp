/*
 * Passes each call to the real window first and tells the watcher afterwards, so the watcher finds
 * the window already changed.
 */
#include "app/record/watched_window.h"

#include <chrono>

namespace record {

bool Is_status_label(Control c) {
    switch (c) {
        case Control::Label_Load_MNIST:
        case Control::Label_Load_T:
        case Control::Label_Setting_Array:
        case Control::Label_Fh_activ_fun_parameters:
        case Control::Label_Epoch_training:
        case Control::Label_Alg_3:
        case Control::Label_Alg_2:
        case Control::Label_Alg_1:
        case Control::Label_Alg_4: return true;
        default: return false;
    }
}

bool Is_progress_label(Control c) {
    return c == Control::Load_progress || c == Control::Label34 || c == Control::Label23;
}

// A progress label is reported twice, first as a plain text and then as progress.
void Watched_window::Set_text(Control c, const std::string& text) {
    window_.Set_text(c, text);
    watcher_.Text_set(c, text);
    if (Is_progress_label(c)) watcher_.Progress(c, text);
}

void Watched_window::Set_font_color(Control label, Rgb colour) {
    window_.Set_font_color(label, colour);
    // Only aqua and black on a status label count; a stage that fails leaves its label aqua and so
    // never reports an end.
    if (!Is_status_label(label)) return;
    if (colour == Aqua) watcher_.Stage_began(label);
    else if (colour == Black) watcher_.Stage_ended(label);
}

// Measures the pause's real length, which may differ from the one asked for, on a clock that never
// runs backwards.
void Watched_window::Pause_ms(int milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    window_.Pause_ms(milliseconds);
    watcher_.Paused(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

void Watched_window::Message_box(const std::string& text) {
    window_.Message_box(text);
    watcher_.Message(text);
}

}  // namespace record
