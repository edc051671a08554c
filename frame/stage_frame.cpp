/*
 * Switches a stage's label colour and button on entry and exit, pumping events after each colour
 * change.
 */
#include "frame/stage_frame.h"

void Stage_begin(Program& p, const Stage& stage) {
    // Stage_end re-enables under disables_button alone, so a stage with disables_first must set
    // both.
    if (stage.disables_first) p.ui.Set_enabled(stage.button, false);
    p.ui.Set_font_color(stage.label, Aqua);
    p.ui.Pump_events();
    if (stage.pauses && p.options.Pauses) p.ui.Pause_ms(1000);
    if (stage.disables_button && !stage.disables_first) p.ui.Set_enabled(stage.button, false);
}

void Stage_end(Program& p, const Stage& stage) {
    if (stage.disables_button) p.ui.Set_enabled(stage.button, true);
    p.ui.Set_font_color(stage.label, Black);
    p.ui.Pump_events();
}
