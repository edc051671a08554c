/*
 * Describes the whole form as constant data: which controls exist, their starting texts, places,
 * parents and fonts. One table holds what the window shows and a second holds controls that exist
 * only by name, such as those of Algorithm-4. A control's enumeration value is its position in the
 * two tables laid end to end, which a compile-time check enforces and the lookup relies on.
 * Nothing here changes at run time, so the spans and references handed out stay valid for the
 * whole run, and current texts or colours must be kept elsewhere.
 */
#include "frame/controls.h"

#include <array>
#include <cassert>

namespace {

using C = Control;
using K = Control_kind;
using F = Font_style;
using Pa = Parent;

// An entry's position must equal its enumeration value, so a new control goes into the enumeration
// and here at the same place. Positions count from the parent, not from the form: PaintBox3 stands
// at 40 inside TabSheet1, although PageControl1 itself starts at 424. Parents do not always come
// first: Edit1 is entry 14 and its page TabSheet1 entry 64, so code that creates controls in table
// order cannot count on the parent being there. The texts are starting values only; a finished
// test, for instance, replaces "All_t[ms]=" in Label43 with the same prefix and its time.
constexpr std::array kControls = std::to_array<Control_info>({
    {C::Label_Load_MNIST, "Label_Load_MNIST", K::Label, "Load MNIST-10", Pa::Form, 16, 8, 94, 16, F::Status},
    {C::Label_Load_T, "Label_Load_T", K::Label, "Load T-pattern", Pa::Form, 16, 32, 88, 16, F::Status},
    {C::Label_Setting_Array, "Label_Setting_Array", K::Label, "Filling Array W1", Pa::Form, 16, 64, 93, 16, F::Status},
    {C::Label_Fh_activ_fun_parameters, "Label_Fh_activ_fun_parameters", K::Label,
     "Calculating Parameters of Function fh", Pa::Form, 16, 88, 219, 16, F::Status},
    {C::Label_Epoch_training, "Label_Epoch_training", K::Label, "Network Training", Pa::Form, 16, 112, 101, 16, F::Status},
    {C::Label_Alg_3, "Label_Alg_3", K::Label, "Test (Algorithm-3)", Pa::Form, 16, 184, 105, 16, F::Status},
    {C::Label_Alg_2, "Label_Alg_2", K::Label, "Test (Algorithm-2)", Pa::Form, 16, 232, 105, 16, F::Status},
    {C::Label_Alg_1, "Label_Alg_1", K::Label, "Test (Algorithm-1)", Pa::Form, 16, 280, 105, 16, F::Status},

    {C::Edit3, "Edit3", K::Edit, "T-pattern-3", Pa::Form, 176, 32, 73, 21, F::Window},
    {C::Edit26, "Edit26", K::Edit, "1,885", Pa::Form, 176, 56, 49, 21, F::Window},
    {C::Edit5, "Edit5", K::Edit, "0,3", Pa::Form, 248, 56, 49, 21, F::Window},
    {C::Edit28, "Edit28", K::Edit, "5,9", Pa::Form, 320, 56, 49, 21, F::Window},
    {C::Epoch_number, "Epoch_number", K::Edit, "20", Pa::Form, 192, 112, 41, 21, F::Window},
    {C::P_number, "P_number", K::Edit, "25", Pa::Form, 320, 112, 41, 21, F::Window},
    {C::Edit1, "Edit1", K::Edit, "22", Pa::TabSheet1, 352, 24, 41, 21, F::Window},
    {C::Edit2, "Edit2", K::Edit, "1", Pa::TabSheet1, 352, 56, 41, 21, F::Window},

    {C::Load_progress, "Load_progress", K::Label, "---", Pa::Form, 160, 8, 0, 0, F::Window},
    {C::Label34, "Label34", K::Label, "--", Pa::Form, 168, 112, 0, 0, F::Window},
    {C::Label43, "Label43", K::Label, "All_t[ms]=", Pa::Form, 128, 184, 0, 0, F::Window},
    {C::Label44, "Label44", K::Label, "talg3=", Pa::Form, 128, 200, 0, 0, F::Window},
    {C::Label7, "Label7", K::Label, "---", Pa::Form, 344, 184, 0, 0, F::Bold_19},
    {C::Label9, "Label9", K::Label, "All_t[ms]=", Pa::Form, 128, 232, 0, 0, F::Window},
    {C::Label1, "Label1", K::Label, "talg2=", Pa::Form, 128, 248, 0, 0, F::Window},
    {C::Label13, "Label13", K::Label, "---", Pa::Form, 344, 232, 0, 0, F::Bold_19},
    {C::Label11, "Label11", K::Label, "All_t[ms]=", Pa::Form, 128, 280, 0, 0, F::Window},
    {C::Label10, "Label10", K::Label, "talg1=", Pa::Form, 128, 296, 0, 0, F::Window},
    {C::Label15, "Label15", K::Label, "---", Pa::Form, 344, 280, 0, 0, F::Bold_19},
    {C::Label23, "Label23", K::Label, "-", Pa::Form, 16, 296, 0, 0, F::Window},
    {C::Label_name, "Label_name", K::Label, "Quorbel-784:P:10", Pa::Form, 40, 440, 0, 0, F::Large_21},
    {C::Label47, "Label47", K::Label, "Time[min]=", Pa::Form, 200, 482, 0, 0, F::Window},
    {C::Label48, "Label48", K::Label, "Time[s]=", Pa::Form, 200, 498, 0, 0, F::Window},
    {C::Label8, "Label8", K::Label, "---", Pa::Form, 16, 544, 0, 0, F::Window},
    {C::Label3, "Label3", K::Label, "---", Pa::TabSheet1, 392, 128, 0, 0, F::Window},

    {C::Label6, "Label6", K::Label, "Accuracy=", Pa::Form, 240, 184, 0, 0, F::Bold_19},
    {C::Label12, "Label12", K::Label, "Accuracy=", Pa::Form, 240, 232, 0, 0, F::Bold_19},
    {C::Label14, "Label14", K::Label, "Accuracy=", Pa::Form, 240, 280, 0, 0, F::Bold_19},
    {C::Label39, "Label39", K::Label, "r=", Pa::Form, 160, 64, 0, 0, F::Window},
    {C::Label5, "Label5", K::Label, "A=", Pa::Form, 232, 64, 0, 0, F::Window},
    {C::Label50, "Label50", K::Label, "B=", Pa::Form, 304, 64, 0, 0, F::Window},
    {C::Label4, "Label4", K::Label, "Number of Epochs", Pa::Form, 176, 136, 0, 0, F::Window},
    {C::Label21, "Label21", K::Label, "P=", Pa::Form, 304, 112, 0, 0, F::Window},
    {C::Label22, "Label22", K::Label, "1-200", Pa::Form, 368, 112, 0, 0, F::Window},
    {C::Label20, "Label20", K::Label, "Number of Neurons in", Pa::Form, 296, 136, 0, 0, F::Window},
    {C::Label24, "Label24", K::Label, "Hidden Layer", Pa::Form, 312, 152, 0, 0, F::Window},
    {C::Instruction, "Instruction", K::Label,
     "To Start Network Training and Testing, Press \"Start\" Button", Pa::Form, 48, 320, 0, 0, F::Window},
    {C::Label18, "Label18", K::Label, "Total Execution Time", Pa::Form, 40, 480, 0, 0, F::Window},
    {C::Label19, "Label19", K::Label,
     "Parameters of Testing and Training Databases, and Number of Network Layers", Pa::Form, 16, 528, 0, 0,
     F::Window},
    {C::Label2, "Label2", K::Label, "Number=", Pa::TabSheet1, 344, 128, 0, 0, F::Window},
    {C::Label16, "Label16", K::Label, "1-60000", Pa::TabSheet1, 400, 24, 0, 0, F::Window},
    {C::Label17, "Label17", K::Label, "1-10000", Pa::TabSheet1, 400, 56, 0, 0, F::Window},

    {C::Start_button, "Start_button", K::Button, "Start", Pa::Form, 40, 344, 209, 89, F::Window},
    {C::Stop_button, "Stop_button", K::Button, "Stop training", Pa::Form, 272, 344, 113, 41, F::Window},
    {C::View_train, "View_train", K::Button, "View Training Data", Pa::TabSheet1, 448, 16, 121, 25, F::Window},
    {C::View_test, "View_test", K::Button, "View Testing Data", Pa::TabSheet1, 448, 48, 121, 25, F::Window},

    {C::Load_mnist_button, "Load_mnist_button", K::Button, "Load MNIST-10", Pa::TabSheet2, 16, 16, 160, 25, F::Window},
    {C::Load_Tpattern_button, "Load_Tpattern_button", K::Button, "Load T-pattern", Pa::TabSheet2, 16, 48, 160, 25,
     F::Window},
    {C::Setting_Array_W1, "Setting_Array_W1", K::Button, "Setting Array W1", Pa::TabSheet2, 16, 80, 160, 25, F::Window},
    {C::Fh_activ_fun_parameters, "Fh_activ_fun_parameters", K::Button, "Fh_activ_fun_parameters", Pa::TabSheet2, 16,
     112, 160, 25, F::Window},
    {C::EpochTraining, "EpochTraining", K::Button, "Epoch training", Pa::TabSheet2, 16, 144, 160, 25, F::Window},
    {C::BackPropagation, "BackPropagation", K::Button, "Back-propagation method ", Pa::TabSheet2, 16, 176, 160, 25,
     F::Window},
    {C::Algorithm_3, "Algorithm_3", K::Button, "Test (Algorithm-3)", Pa::TabSheet2, 16, 208, 160, 25, F::Window},
    {C::Algorithm_2, "Algorithm_2", K::Button, "Test (Algorithm-2)", Pa::TabSheet2, 16, 240, 160, 25, F::Window},
    {C::Algorithm_1, "Algorithm_1", K::Button, "Test (Algorithm-1)", Pa::TabSheet2, 16, 272, 160, 25, F::Window},

    {C::PageControl1, "PageControl1", K::Page_control, "", Pa::Form, 424, 8, 585, 537, F::Window},
    {C::TabSheet1, "TabSheet1", K::Page, "MNIST-10", Pa::PageControl1, 0, 0, 0, 0, F::Window},
    {C::TabSheet2, "TabSheet2", K::Page, "Buttons", Pa::PageControl1, 0, 0, 0, 0, F::Window},
    {C::TabSheet3, "TabSheet3", K::Page, "About", Pa::PageControl1, 0, 0, 0, 0, F::Window},
    {C::PaintBox3, "PaintBox3", K::Paint_box, "", Pa::TabSheet1, 40, 8, 280, 280, F::Window},
    {C::Memo1, "Memo1", K::Memo, "", Pa::TabSheet3, 8, 8, 489, 169, F::Window},

    {C::TabSheet4, "TabSheet4", K::Page, "Runs", Pa::PageControl1, 0, 0, 0, 0, F::Window},
    {C::Label_seed, "Label_seed", K::Label, "Seed", Pa::TabSheet4, 8, 12, 0, 0, F::Window},
    {C::Seed_edit, "Seed_edit", K::Edit, "", Pa::TabSheet4, 40, 8, 81, 21, F::Window},
    {C::Label_seed_hint, "Label_seed_hint", K::Label, "empty: from the clock", Pa::TabSheet4, 128, 12, 0, 0,
     F::Window},
    {C::Seed_used, "Seed_used", K::Label, "Seed used=---", Pa::TabSheet4, 264, 12, 0, 0, F::Window},
    {C::Runs_table, "Runs_table", K::Table, "", Pa::TabSheet4, 8, 40, 561, 424, F::Window},
    {C::Save_results, "Save_results", K::Button, "Save results\xE2\x80\xA6", Pa::TabSheet4, 8, 472, 121, 25, F::Window},
    {C::Save_network, "Save_network", K::Button, "Save network\xE2\x80\xA6", Pa::TabSheet4, 136, 472, 121, 25, F::Window},
});

// Placed nowhere: no window shows them.
constexpr std::array kOff_window = std::to_array<Control_info>({
    {C::Label_Alg_4, "Label_Alg_4", K::Label, "Test (Algorithm-4)", Pa::Form, 0, 0, 0, 0, F::Status},
    {C::Label_alg4_total, "Label_alg4_total", K::Label, "All_t[ms]=", Pa::Form, 0, 0, 0, 0, F::Window},
    {C::Label_alg4_per_image, "Label_alg4_per_image", K::Label, "talg4=", Pa::Form, 0, 0, 0, 0, F::Window},
    {C::Label_alg4_accuracy, "Label_alg4_accuracy", K::Label, "---", Pa::Form, 0, 0, 0, 0, F::Bold_19},
    {C::Algorithm_4, "Algorithm_4", K::Button, "Test (Algorithm-4)", Pa::Form, 0, 0, 0, 0, F::Window},
});

// Table order follows the enumeration, the off-window controls after the
// window's, so a lookup is an index.
constexpr bool Table_matches_enum() {
    // Since each id must equal its own index, this one comparison rules out a swapped, missing or
    // doubled entry in the middle of the table: after a gap, the next id is one too high for its
    // index and the check fails there.
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (static_cast<std::size_t>(kControls[i].id) != i) return false;
    // The second table carries on where the first ends. With 77 window controls, Label_Alg_4 must
    // have the value 77 and Algorithm_4 the value 81. Adding a window control shifts all of these
    // by one, in the enumeration and here alike.
    for (std::size_t i = 0; i < kOff_window.size(); ++i)
        if (static_cast<std::size_t>(kOff_window[i].id) != kControls.size() + i) return false;
    // The loops see only entries that are present, so they would miss one dropped from the end.
    // The total catches that: Algorithm_4 is 81, and 81 + 1 must equal 77 + 5. The test names
    // Algorithm_4 as the last enumerator, so a control appended after it has to take its place
    // here.
    return static_cast<std::size_t>(Control::Algorithm_4) + 1 == kControls.size() + kOff_window.size();
}
// A table out of step with the enumeration stops the build, so Info needs no search and no
// comparison of ids at run time.
static_assert(Table_matches_enum());

// The size is spelled out, so an eleventh line does not compile until the number is raised,
// whereas removing a line without lowering it leaves an empty view at the end. The views point
// into string literals, which last as long as the program.
constexpr std::array<std::string_view, 10> kAbout = {
    "Program for Quorbel network training and testing",
    "This program is the supplementary material of a research article:",
    "\"Trained and regenerated weights: timing the Quorbel network",
    "on the MNIST-10 digits\"",
    "The Quorbel developers",
    "Written as an open research tool,",
    "to be built and run on any desktop with Qt 6",
    "Questions and reports: the project's issue tracker",
    "2026",
    "",
};

}  // namespace

// Leaves the off-window controls out, so code that walks this span to build a window never meets
// an entry without a place.
std::span<const Control_info> All_controls() { return kControls; }
// Shares no control with All_controls; code that needs a text for every control, shown or not, has
// to walk both spans.
std::span<const Control_info> Off_window_controls() { return kOff_window; }

// Takes constant time for either table. Algorithm_4, value 81, is past the 77 window entries, so
// it is read from the second table at 81 - 77 = 4, its last entry. The reference is to the table
// itself, not to a copy.
const Control_info& Info(Control c) {
    const auto index = static_cast<std::size_t>(c);
    if (index < kControls.size()) return kControls[index];
    // The subtraction cannot wrap, because smaller indices have already returned. The caller must
    // pass a declared enumerator: a number cast to Control beyond the last one trips the assert,
    // and with NDEBUG defined nothing checks it.
    assert(index - kControls.size() < kOff_window.size());
    return kOff_window[index - kControls.size()];
}

// Gives one element per line of text, without line ends, in the order to be shown; whoever joins
// them adds the breaks.
std::span<const std::string_view> About_lines() { return kAbout; }
