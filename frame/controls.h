#pragma once
// Every control of the main window, named as the form names it, with its kind,
// default caption, page, place and font. The Qt window builds itself from this
// table and the headless window keeps its texts from it.
#include <span>
#include <string_view>

enum class Control {
    // Status labels, one per stage
    Label_Load_MNIST, Label_Load_T, Label_Setting_Array, Label_Fh_activ_fun_parameters,
    Label_Epoch_training, Label_Alg_3, Label_Alg_2, Label_Alg_1,
    // Edits
    Edit3, Edit26, Edit5, Edit28, Epoch_number, P_number, Edit1, Edit2,
    // Labels the stages write
    Load_progress, Label34, Label43, Label44, Label7, Label9, Label1, Label13, Label11, Label10,
    Label15, Label23, Label_name, Label47, Label48, Label8, Label3,
    // Fixed captions
    Label6, Label12, Label14, Label39, Label5, Label50, Label4, Label21, Label22, Label20, Label24,
    Instruction, Label18, Label19, Label2, Label16, Label17,
    // Buttons in view
    Start_button, Stop_button, View_train, View_test,
    // Stage buttons on the hidden page
    Load_mnist_button, Load_Tpattern_button, Setting_Array_W1, Fh_activ_fun_parameters,
    EpochTraining, BackPropagation, Algorithm_3, Algorithm_2, Algorithm_1,
    // Page control, its pages, the paint box and the About text
    PageControl1, TabSheet1, TabSheet2, TabSheet3, PaintBox3, Memo1,
    // The "Runs" page: the seed of the next run and the seed of the last one,
    // one row per run of the session, and the buttons that save them
    TabSheet4, Label_seed, Seed_edit, Label_seed_hint, Seed_used, Runs_table, Save_results, Save_network,
    // Not in the window: the texts of the fourth test, Algorithm-4 (row by row),
    // which quorbel-run runs and the headless window keeps for its report
    Label_Alg_4, Label_alg4_total, Label_alg4_per_image, Label_alg4_accuracy, Algorithm_4,
};

enum class Control_kind { Label, Edit, Button, Page_control, Page, Paint_box, Memo, Table };

// Where a control sits: on the form itself or on one of the pages.
enum class Parent { Form, PageControl1, TabSheet1, TabSheet2, TabSheet3, TabSheet4 };

enum class Font_style {
    Window,      // the form's font, 11 pixels
    Status,      // the form's font at 13 pixels
    Bold_19,     // bold, 19 pixels
    Large_21,    // 21 pixels
};

struct Control_info {
    Control id;
    std::string_view name;
    Control_kind kind;
    std::string_view caption;  // default text; for a page, its tab title
    Parent parent;
    int left, top, width, height;  // width and height 0: sized to the text
    Font_style font;
};

// The window's controls; the window builds itself from these.
std::span<const Control_info> All_controls();
// The controls of the tests that the window does not show (Label_Alg_4 on):
// no window builds them, the headless window keeps their texts.
std::span<const Control_info> Off_window_controls();
const Control_info& Info(Control c);

// The ten lines of the About page.
std::span<const std::string_view> About_lines();
