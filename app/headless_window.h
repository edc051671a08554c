#pragma once
// A window without a screen: it keeps each control's text, font colour and
// enabled state, records every call in order, and logs message boxes instead of
// waiting on them. Its clock, pause and event pump can be replaced, so a test can
// let two seconds pass at once or press Stop while events run.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/window.h"

class Headless_window : public Window {
public:
    Headless_window();

    void Set_text(Control c, const std::string& text) override;
    std::string Text(Control c) const override;
    void Set_font_color(Control label, Rgb colour) override;
    void Set_enabled(Control button, bool enabled) override;
    void Set_page_visible(Control page, bool visible) override;
    void Show_page(Control page) override;
    void Pump_events() override;
    void Message_box(const std::string& text) override;
    void Draw_bitmap(Control paint_box, const Bitmap& bitmap, int x, int y) override;
    bool File_exists(const std::string& path) override;
    void Pause_ms(int milliseconds) override;
    Date_time Now() override;

    // What the window shows.
    Rgb Font_color(Control c) const;
    bool Enabled(Control c) const;
    bool Page_visible(Control page) const;
    Control Shown_page() const { return shown_page_; }
    const std::vector<std::string>& Messages() const { return messages_; }
    const std::vector<std::string>& Calls() const { return calls_; }
    void Clear_calls() { calls_.clear(); }
    const Bitmap* Painted() const { return painted_; }

    // Replaceable parts. The default clock is the monotonic clock; the default
    // pause sleeps; the default pump does nothing else.
    std::function<Date_time()> Clock;
    std::function<void(int)> Pause;
    std::function<void()> On_pump;
    std::function<void(const std::string&)> On_message;
    std::function<void(Control, const std::string&)> On_text;
    bool Record_calls = true;

private:
    void Record(std::string call);
    std::map<Control, std::string> texts_;
    std::map<Control, Rgb> colours_;
    std::map<Control, bool> enabled_;
    std::map<Control, bool> visible_;
    Control shown_page_ = Control::TabSheet1;
    std::vector<std::string> messages_;
    std::vector<std::string> calls_;
    const Bitmap* painted_ = nullptr;
};

// A clock that only moves when told: milliseconds since zero as a date-time value.
struct Manual_clock {
    long long Ms = 0;
    Date_time Now() const;
    void Advance(long long ms) { Ms += ms; }
};

// The monotonic clock in date-time units, anchored at the wall clock's local time
// when the process started, so durations never jump with a change of the clock.
Date_time Monotonic_now();
