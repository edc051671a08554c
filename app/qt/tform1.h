#pragma once
// The main window, Form1: built from the control table, its buttons and paint box
// bound to the form's handlers, and the window operations the stages use.
#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include "app/qt/run_recorder.h"
#include "frame/program.h"
#include "frame/window.h"
#include "state/hidden_cache.h"

class QLabel;
class QTabWidget;
class Paint_box;
class Runs_page;

class TForm1 : public QWidget, public Window {
public:
    // Builds the window with every control and reserves the network state; the
    // window is not shown yet.
    TForm1();
    ~TForm1() override;

    // The start of the program: the start-up handler, then the window is shown.
    // A message box of the start-up handler therefore comes before the window.
    void Start();
    // The start-up handler alone. Runs once, after the window has been built and
    // before it is first shown.
    void Form_create();

    // Runs one of the form's handlers as a button press does: an error it does not
    // handle is shown in the error box, and a close of the window meanwhile ends
    // the event loop.
    void Run_handler(const std::function<void(Program&)>& handler);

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

    QWidget* Widget(Control c) const { return widgets_.at(static_cast<std::size_t>(c)); }
    QTabWidget* Page_control() const;
    Paint_box* Paint_box3() const;
    Program& Program_of_form() { return program_; }
    Runs_page& Runs() { return *runs_page_; }

    // Asks where "Save results..." writes: the path, and whether as CSV (else
    // JSON). An empty path: the user cancelled. A file dialog unless replaced,
    // opened at `proposed`: the file's usual name in the folder last saved into.
    std::function<std::pair<QString, bool>(const QString& proposed)> Ask_results_path;
    // Where "Save network..." writes; empty: cancelled.
    std::function<QString(const QString& proposed)> Ask_network_path;
    // The user has closed the window: the program is ending.
    bool Closing() const { return closing_; }

    static constexpr int Left = 164, Top = 44, Outer_width = 1041, Outer_height = 606;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Build_controls();
    void Bind_handlers();
    void Set_focus_order();
    void Fit_label(QLabel* label, Control c);
    void Fit_outer_size();
    // Start, with the run recorded as a row of the Runs page.
    void Start_recorded_run();
    void Save_results();
    void Save_network();
    // `name` in the folder of the last file saved this session; alone (the
    // working directory, the data folder) before any.
    QString Proposed_path(const QString& name) const;

    std::unique_ptr<Network_state> state_;
    Hidden_cache cache_;
    Program program_;
    std::vector<QWidget*> widgets_;
    Run_recorder recorder_;
    std::unique_ptr<Runs_page> runs_page_;
    std::string t_pattern_read_;   // the T-pattern name the last run read
    bool network_trained_ = false;  // the last run trained the network the state holds
    bool closing_ = false;
    bool outer_size_fitted_ = false;
    QString last_save_folder_;
};
