#include "data/digit_viewer.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "frame/handlers.h"
#include "frame/quorbel_error.h"
#include "frame/text_number.h"

namespace {

// The colour of each intensity level, from the background up.
constexpr Rgb Level_colour[] = {
    {255, 255, 255}, {250, 192, 0}, {255, 117, 0}, {252, 100, 0}, {215, 53, 2}, {182, 34, 3}, {128, 17, 0},
};
constexpr Rgb Cell_outline{0, 128, 0};

// v / 42.5 to the nearest integer: 0..6. No byte value lies on a half.
int Intensity_level(std::uint8_t v) { return static_cast<int>(std::lround(v / 42.5)); }

int Cell_edge(int k) { return static_cast<int>(std::lround(280.0 * k / 28.0)); }

constexpr Control Guarded_buttons[] = {Control::Start_button, Control::View_train, Control::View_test};

void Set_guarded_buttons(Program& p, bool enabled) {
    for (Control button : Guarded_buttons) p.ui.Set_enabled(button, enabled);
}

// Loads the data set when it is still pending. Start and both View buttons are
// disabled for the load, so that no press can begin a second load or a run inside
// it, and enabled again when it ends, also after a failed load (which leaves the
// data set pending for the next View or Start). A view button can only be pressed
// while it is enabled, and outside a run, where Start and both view buttons are
// all enabled: enabling them again restores the state they had. Returns false
// when nothing should be drawn: a press that reached this while a load runs.
bool Load_when_pending(Program& p) {
    if (!p.s.Mnist_pending) return true;
    if (p.Loading) return false;
    p.Loading = true;
    Set_guarded_buttons(p, false);
    try {
        Load_mnist_buttonClick(p);
    } catch (const Window_closed&) {
        p.Loading = false;
        throw;
    } catch (...) {
        p.Loading = false;
        Set_guarded_buttons(p, true);
        throw;
    }
    p.Loading = false;
    Set_guarded_buttons(p, true);
    return !p.s.Mnist_pending;
}

template <int N>
void View(Program& p, Control edit, int default_number, const Bounded_array<Image_record, 1, N>& images,
          const Bounded_array<std::uint8_t, 1, N>& labels) {
    if (!Load_when_pending(p)) return;

    int n;
    try {
        n = Text_to_int(p.ui.Text(edit));
    } catch (const Quorbel_error& error) {
        p.ui.Message_box(error.what());
        n = default_number;
        p.ui.Set_text(edit, Int_to_text(default_number));
    }
    if (n > N || n < 1) {
        n = default_number;
        p.ui.Set_text(edit, Int_to_text(default_number));
    }

    const Image_record& record = images[n];
    for (int i = 1; i <= Image_side; ++i)
        for (int j = 1; j <= Image_side; ++j) p.s.Picture[i][j] = record[Image_side * (j - 1) + i];
    p.ui.Set_text(Control::Label3, Int_to_text(labels[n]));
    Draw_picture(p);
}

}  // namespace

void Draw_picture(Program& p) {
    Bitmap& bitmap = p.Picture_bitmap;
    for (int i = 1; i <= Image_side; ++i) {
        for (int j = 1; j <= Image_side; ++j) {
            bitmap.Set_brush(Level_colour[Intensity_level(p.s.Picture[i][j])]);
            bitmap.Set_pen(Cell_outline);
            bitmap.Rectangle(Cell_edge(j - 1), Cell_edge(i - 1), Cell_edge(j), Cell_edge(i));
        }
    }
    p.ui.Draw_bitmap(Control::PaintBox3, bitmap, 0, 0);
}

void View_trainClick(Program& p) { View(p, Control::Edit1, 22, p.s.Train_images, p.s.Train_labels); }

void View_testClick(Program& p) { View(p, Control::Edit2, 1, p.s.Test_images, p.s.Test_labels); }

void PaintBox3Paint(Program& p) { p.ui.Draw_bitmap(Control::PaintBox3, p.Picture_bitmap, 0, 0); }
