#pragma once
// All that the logic needs of the main window: the operations the stages use.
// The Qt form implements it; so does the headless window of the tests and the
// command-line runner.
#include <string>

#include "frame/bitmap.h"
#include "frame/controls.h"
#include "state/network_state.h"

class Window {
public:
    virtual ~Window() = default;

    virtual void Set_text(Control c, const std::string& text) = 0;  // a label, an edit or the form
    virtual std::string Text(Control c) const = 0;                   // an edit's text
    virtual void Set_font_color(Control label, Rgb colour) = 0;
    virtual void Set_enabled(Control button, bool enabled) = 0;
    virtual void Set_page_visible(Control page, bool visible) = 0;
    virtual void Show_page(Control page) = 0;

    // Lets pending window events run, then returns.
    virtual void Pump_events() = 0;
    // A plain message box with an OK button; returns when it has been closed.
    virtual void Message_box(const std::string& text) = 0;
    // Copies the bitmap onto the paint box with its top-left corner at (x, y).
    virtual void Draw_bitmap(Control paint_box, const Bitmap& bitmap, int x, int y) = 0;

    // A path relative to the working directory.
    virtual bool File_exists(const std::string& path) = 0;
    virtual void Pause_ms(int milliseconds) = 0;
    // The clock as a date-time value (days). Durations come from differences of it.
    virtual Date_time Now() = 0;
};
