/*
 * Implements a Window that lives in memory: the setters store their values in maps keyed by
 * control and log a line of text, and the const getters read the maps back. Time, pauses and event
 * pumping go through std::function members that a caller may swap. The hooks On_text, On_pump and
 * On_message run last, after state and log are up to date, so a hook that inspects the window sees
 * the call that triggered it.
 */
#include "app/headless_window.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "frame/duration.h"

namespace {

std::string Name(Control c) { return std::string(Info(c).name); }

std::string Colour_text(Rgb c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Days from 1899-12-30 (the date-time epoch) to the local time now.
Date_time Local_date_time_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    // Windows' tm has no offset from UTC: the local time read as UTC gives it.
    localtime_s(&local, &seconds);
    const long long local_seconds = static_cast<long long>(_mkgmtime(&local));
#else
    localtime_r(&seconds, &local);
    const long long local_seconds = static_cast<long long>(seconds) + local.tm_gmtoff;
#endif
    // Taken from the same reading as the seconds, so both parts belong to one instant.
    const auto ms_fraction =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    constexpr long long Unix_epoch_day = 25569;  // 1970-01-01 as a date-time value
    // The long double divisor keeps the fraction of the day: noon on 1970-01-02 local time is
    // 129600 s, or 1.5 days, and gives 25570.5.
    return static_cast<double>(Unix_epoch_day + (local_seconds * 1000 + ms_fraction) / (long double)Ms_per_day);
}

}  // namespace

Date_time Monotonic_now() {
    using namespace std::chrono;
    // Both statics are set once, on the first call; later calls add only steady-clock time to the
    // anchor, so the result never runs backwards.
    static const Date_time anchor = Local_date_time_now();
    static const auto start = steady_clock::now();
    const auto ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
    return static_cast<double>(anchor + ms / static_cast<long double>(Ms_per_day));
}

Date_time Manual_clock::Now() const { return static_cast<double>(Ms / static_cast<long double>(Ms_per_day)); }

Headless_window::Headless_window() {
    // Gives each listed control an entry in the three maps, because Text, Enabled and Page_visible
    // read with at(), which throws std::out_of_range for a missing key.
    for (auto controls : {All_controls(), Off_window_controls()}) {
        for (const Control_info& info : controls) {
            texts_[info.id] = std::string(info.caption);
            enabled_[info.id] = true;
            visible_[info.id] = true;
        }
    }
    std::string memo;
    for (std::string_view line : About_lines()) memo += std::string(line) + "\n";
    // Assigned after the loop, so that a caption listed for Memo1 cannot replace the joined lines.
    texts_[Control::Memo1] = memo;
    Clock = Monotonic_now;
    Pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

void Headless_window::Record(std::string call) {
    // With Record_calls off the state still changes and the hooks still run; only the log stops
    // growing.
    if (Record_calls) calls_.push_back(std::move(call));
}

void Headless_window::Set_text(Control c, const std::string& text) {
    texts_[c] = text;
    Record("Set_text " + Name(c) + " " + text);
    if (On_text) On_text(c, text);
}

std::string Headless_window::Text(Control c) const { return texts_.at(c); }

void Headless_window::Set_font_color(Control label, Rgb colour) {
    colours_[label] = colour;
    Record("Set_font_color " + Name(label) + " " + Colour_text(colour));
}

void Headless_window::Set_enabled(Control button, bool enabled) {
    enabled_[button] = enabled;
    Record(std::string(enabled ? "Enable " : "Disable ") + Name(button));
}

void Headless_window::Set_page_visible(Control page, bool visible) {
    visible_[page] = visible;
    Record(std::string(visible ? "Show_tab " : "Hide_tab ") + Name(page));
}

void Headless_window::Show_page(Control page) {
    shown_page_ = page;
    Record("Show_page " + Name(page));
}

void Headless_window::Pump_events() {
    Record("Pump");
    if (On_pump) On_pump();
}

void Headless_window::Message_box(const std::string& text) {
    messages_.push_back(text);
    Record("Message " + text);
    if (On_message) On_message(text);
}

void Headless_window::Draw_bitmap(Control paint_box, const Bitmap& bitmap, int x, int y) {
    // Keeps the address, not a copy: the bitmap must outlive any use of Painted(). The position
    // goes only into the log.
    painted_ = &bitmap;
    Record("Draw_bitmap " + Name(paint_box) + " " + std::to_string(x) + "," + std::to_string(y));
}

bool Headless_window::File_exists(const std::string& path) {
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing; a directory
    // gives false too.
    return std::filesystem::is_regular_file(path, error);
}

void Headless_window::Pause_ms(int milliseconds) {
    Record("Pause " + std::to_string(milliseconds));
    // Called without a check, as Clock is in Now, so a replacement must not be empty; the On_
    // hooks may be.
    Pause(milliseconds);
}

Date_time Headless_window::Now() { return Clock(); }

Rgb Headless_window::Font_color(Control c) const {
    const auto it = colours_.find(c);
    return it == colours_.end() ? Black : it->second;  // the window-text colour
}

bool Headless_window::Enabled(Control c) const { return enabled_.at(c); }
bool Headless_window::Page_visible(Control page) const { return visible_.at(page); }
