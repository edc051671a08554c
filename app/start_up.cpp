/*
 * Sets the program's starting state and checks for the four MNIST files; if one is missing, the
 * working buttons are disabled and a message is shown. The Stop handler only raises a flag and
 * ends nothing itself.
 */
#include "app/start_up.h"

#include "frame/duration.h"
#include "frame/paths.h"

void FormCreate(Program& p) {
    p.ui.Set_page_visible(Control::TabSheet2, false);
    p.ui.Show_page(Control::TabSheet1);
    // The difference of two clock times, 15:03:45 and 15:03:43, gives an interval of 2 seconds.
    p.s.Refresh_interval = Encode_time(15, 3, 45, 0) - Encode_time(15, 3, 43, 0);
    p.s.Mnist_pending = true;
    p.s.Learning_rate = 0.2;
    p.Picture_bitmap.Set_size(Info(Control::PaintBox3).height, Info(Control::PaintBox3).width);

    // Assumed true until a file is found missing; one is enough to clear it.
    p.s.Files_ok = true;
    for (const char* file : {Test_images_file, Test_labels_file, Train_images_file, Train_labels_file})
        if (!p.ui.File_exists(file)) p.s.Files_ok = false;

    if (!p.s.Files_ok) {
        for (Control button : {Control::Load_mnist_button, Control::Load_Tpattern_button, Control::Setting_Array_W1,
                               Control::Fh_activ_fun_parameters, Control::EpochTraining, Control::BackPropagation,
                               Control::Algorithm_3, Control::Algorithm_2, Control::Algorithm_1,
                               Control::Start_button, Control::Stop_button, Control::View_train, Control::View_test})
            p.ui.Set_enabled(button, false);
        p.ui.Message_box(Start_up_message);
    }
}

void Stop_buttonClick(Program& p) {
    p.s.Stop_requested = true;
    p.ui.Set_enabled(Control::Stop_button, false);
}
