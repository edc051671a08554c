#pragma once
// A window watched for a run's record: every call goes on to the headless
// window, which keeps the texts and colours, and the changes a person watches the
// window for - a stage's label turning aqua and black again, the progress texts,
// the message boxes - are also told to a watcher.
#include <string>

#include "app/headless_window.h"

namespace record {

class Window_watcher {
public:
    virtual ~Window_watcher() = default;
    virtual void Stage_began(Control /*status_label*/) {}
    virtual void Stage_ended(Control /*status_label*/) {}
    // The MNIST progress text, the epoch number and Algorithm-1's count.
    virtual void Progress(Control /*label*/, const std::string& /*text*/) {}
    virtual void Text_set(Control /*c*/, const std::string& /*text*/) {}
    virtual void Message(const std::string& /*text*/) {}
    // A pause has ended; `ms` is how long it took.
    virtual void Paused(double /*ms*/) {}
};

// The status labels of the stages, in the order a run reaches them.
bool Is_status_label(Control c);
bool Is_progress_label(Control c);

class Watched_window : public Window {
public:
    Watched_window(Headless_window& window, Window_watcher& watcher) : window_(window), watcher_(watcher) {}

    void Set_text(Control c, const std::string& text) override;
    std::string Text(Control c) const override { return window_.Text(c); }
    void Set_font_color(Control label, Rgb colour) override;
    void Set_enabled(Control button, bool enabled) override { window_.Set_enabled(button, enabled); }
    void Set_page_visible(Control page, bool visible) override { window_.Set_page_visible(page, visible); }
    void Show_page(Control page) override { window_.Show_page(page); }
    void Pump_events() override { window_.Pump_events(); }
    void Message_box(const std::string& text) override;
    void Draw_bitmap(Control paint_box, const Bitmap& bitmap, int x, int y) override {
        window_.Draw_bitmap(paint_box, bitmap, x, y);
    }
    bool File_exists(const std::string& path) override { return window_.File_exists(path); }
    void Pause_ms(int milliseconds) override;
    Date_time Now() override { return window_.Now(); }

private:
    Headless_window& window_;
    Window_watcher& watcher_;
};

}  // namespace record
