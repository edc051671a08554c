#include "app/qt/tform1.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QComboBox>
#include <QTableWidget>
#include <QFileDialog>
#include <QThread>

#include "frame/handlers.h"
#include "app/headless_window.h"
#include "app/qt/box_copy.h"
#include "app/qt/failure_report.h"
#include "app/qt/form_font.h"
#include "app/qt/paint_box.h"
#include "app/qt/runs_page.h"
#include "frame/error_text.h"
#include "frame/quorbel_error.h"
#include "app/record/network_file.h"
#include "frame/atomic_file.h"
#include "frame/text_number.h"

namespace {

QString To_qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

struct Binding {
    Control button;
    void (*handler)(Program&);
};

// Which handler each button runs. Start and the Runs page's buttons are the
// form's own (Bind_handlers).
constexpr Binding Button_handlers[] = {
    {Control::Stop_button, Stop_buttonClick},
    {Control::View_train, View_trainClick},
    {Control::View_test, View_testClick},
    {Control::Load_mnist_button, Load_mnist_buttonClick},
    {Control::Load_Tpattern_button, Load_Tpattern_buttonClick},
    {Control::Setting_Array_W1, Setting_Array_W1Click},
    {Control::Fh_activ_fun_parameters, Fh_activ_fun_parametersClick},
    {Control::EpochTraining, EpochTrainingClick},
    {Control::BackPropagation, BackPropagationClick},
    {Control::Algorithm_3, Algorithm_3Click},
    {Control::Algorithm_2, Algorithm_2Click},
    {Control::Algorithm_1, Algorithm_1Click},
};

// The order in which the keyboard focus moves. The page control's own page comes
// right after it, as its controls lie within it; the controls of the pages not on
// show are passed over.
constexpr Control Focus_order[] = {
    Control::PageControl1,
    // the "MNIST-10" page
    Control::View_train, Control::Edit1, Control::View_test, Control::Edit2,
    // the "Buttons" page
    Control::Load_mnist_button, Control::Load_Tpattern_button, Control::Setting_Array_W1,
    Control::Fh_activ_fun_parameters, Control::EpochTraining, Control::BackPropagation, Control::Algorithm_3,
    Control::Algorithm_2, Control::Algorithm_1,
    // the "About" page
    Control::Memo1,
    // the "Runs" page
    Control::Seed_edit, Control::Runs_table, Control::Save_results, Control::Save_network,
    // the form
    Control::Start_button, Control::Epoch_number, Control::Edit3, Control::Edit26, Control::Edit28, Control::Edit5,
    Control::Stop_button, Control::P_number,
};

}  // namespace

TForm1::TForm1()
    : state_(Make_network_state()), program_(*state_, *this, cache_), widgets_(All_controls().size(), nullptr) {
    program_.Decimal_separator = Locale_decimal_separator();

    setObjectName("Form1");
    setWindowTitle("Quorbel");
    setFont(Form_font());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));  // the button face
    setPalette(palette);
    setAutoFillBackground(true);

    Ask_results_path = [this](const QString& proposed) {
        QString filter;
        const QString path =
            QFileDialog::getSaveFileName(this, "Save results", proposed, "JSON (*.json);;CSV (*.csv)", &filter);
        return std::pair{path, filter.startsWith("CSV") || path.endsWith(".csv", Qt::CaseInsensitive)};
    };
    Ask_network_path = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, "Save network", proposed, "Network (*.json)");
    };
    Build_controls();
    runs_page_ = std::make_unique<Runs_page>(qobject_cast<QTableWidget*>(Widget(Control::Runs_table)));
    Bind_handlers();
    Set_focus_order();

    // The place of the whole window, frame included; its size is the outer size
    // too once the frame is known (Fit_outer_size).
    move(Left, Top);
    resize(Outer_width, Outer_height);
}

TForm1::~TForm1() = default;

void TForm1::Build_controls() {
    auto widget = [this](Control c) -> QWidget*& { return widgets_[static_cast<std::size_t>(c)]; };
    auto parent_widget = [&](Parent parent) -> QWidget* {
        switch (parent) {
            case Parent::Form: return this;
            case Parent::PageControl1: return widget(Control::PageControl1);
            case Parent::TabSheet1: return widget(Control::TabSheet1);
            case Parent::TabSheet2: return widget(Control::TabSheet2);
            case Parent::TabSheet3: return widget(Control::TabSheet3);
            case Parent::TabSheet4: return widget(Control::TabSheet4);
        }
        return this;
    };

    // The page control and its pages first, in their order, since other
    // controls lie on them.
    auto* pages = new QTabWidget(this);
    widget(Control::PageControl1) = pages;
    for (const Control_info& info : All_controls()) {
        if (info.kind == Control_kind::Page_control) {
            pages->setGeometry(info.left, info.top, info.width, info.height);
            pages->setFont(Form_font(info.font));
        } else if (info.kind == Control_kind::Page) {
            auto* page = new QWidget;
            page->setAutoFillBackground(true);  // the button face, as the form
            widget(info.id) = page;
            pages->addTab(page, To_qt(info.caption));
        }
    }

    for (const Control_info& info : All_controls()) {
        QWidget* parent = parent_widget(info.parent);
        QWidget* control = nullptr;
        switch (info.kind) {
            case Control_kind::Page_control:
            case Control_kind::Page: control = widget(info.id); break;
            case Control_kind::Label: {
                auto* label = new QLabel(To_qt(info.caption), parent);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setFont(Form_font(info.font));
                label->move(info.left, info.top);
                control = label;
                break;
            }
            case Control_kind::Edit: {
                auto* edit = new QLineEdit(To_qt(info.caption), parent);
                edit->setFont(Form_font(info.font));
                edit->setGeometry(info.left, info.top, info.width, info.height);
                control = edit;
                break;
            }
            case Control_kind::Button: {
                auto* button = new QPushButton(To_qt(info.caption), parent);
                button->setFont(Form_font(info.font));
                button->setGeometry(info.left, info.top, info.width, info.height);
                control = button;
                break;
            }
            case Control_kind::Paint_box: {
                auto* box = new Paint_box(parent);
                box->setGeometry(info.left, info.top, info.width, info.height);
                box->On_paint = [this] { PaintBox3Paint(program_); };
                control = box;
                break;
            }
            case Control_kind::Table: {
                auto* table = new QTableWidget(parent);
                table->setFont(Form_font(info.font));
                table->setGeometry(info.left, info.top, info.width, info.height);
                control = table;
                break;
            }
            case Control_kind::Memo: {
                auto* memo = new QPlainTextEdit(parent);
                memo->setFont(Form_font(info.font));
                memo->setReadOnly(true);
                memo->setTabChangesFocus(true);
                memo->setLineWrapMode(QPlainTextEdit::NoWrap);
                memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // a plain text box, as the form's
                memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                QStringList lines;
                for (std::string_view line : About_lines()) lines << To_qt(line);
                memo->setPlainText(lines.join('\n'));
                memo->setGeometry(info.left, info.top, info.width, info.height);
                control = memo;
                break;
            }
        }
        control->setObjectName(To_qt(info.name));
        widget(info.id) = control;
        if (auto* label = qobject_cast<QLabel*>(control)) Fit_label(label, info.id);
    }
}

void TForm1::Bind_handlers() {
    for (const Binding& binding : Button_handlers) {
        auto* button = qobject_cast<QPushButton*>(Widget(binding.button));
        connect(button, &QPushButton::clicked, this, [this, handler = binding.handler] { Run_handler(handler); });
    }
    auto bind = [this](Control c, void (TForm1::*method)()) {
        connect(qobject_cast<QPushButton*>(Widget(c)), &QPushButton::clicked, this,
                [this, method] { Run_handler([this, method](Program&) { (this->*method)(); }); });
    };
    bind(Control::Start_button, &TForm1::Start_recorded_run);
    bind(Control::Save_results, &TForm1::Save_results);
    bind(Control::Save_network, &TForm1::Save_network);
    Widget(Control::Save_network)->setEnabled(false);  // until a run has trained
}

void TForm1::Start_recorded_run() {
    std::vector<std::string> command_line;
    for (const QString& argument : QCoreApplication::arguments()) command_line.push_back(argument.toStdString());
    program_.options.Arithmetic = runs_page_->Chosen_arithmetic();
    recorder_.Begin(program_, command_line);
    // The run clears the network of the last one; a network can be saved once
    // this run has trained it and has ended.
    network_trained_ = false;
    Widget(Control::Save_network)->setEnabled(false);
    struct Offer_network {
        TForm1& form;
        ~Offer_network() { form.Widget(Control::Save_network)->setEnabled(form.network_trained_); }
    } offer{*this};
    const Typed_parameters typed{Text(Control::Edit26), Text(Control::Edit5), Text(Control::Edit28)};
    const auto start = std::chrono::steady_clock::now();
    auto ms = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
    try {
        Start_buttonClick(program_);
    } catch (const Window_closed&) {
        recorder_.Fail("", ms());
        throw;
    } catch (const Quorbel_error& e) {
        // The row, then the error box, as for any handler.
        runs_page_->Add(recorder_.Fail(Error_box_text(e.what()), ms(), e.Place()), typed);
        throw;
    } catch (const std::exception& e) {
        runs_page_->Add(recorder_.Fail(Error_box_text(e.what()), ms()), typed);
        throw;
    } catch (...) {
        runs_page_->Add(recorder_.Fail(Error_box_text("Unknown error"), ms()), typed);
        throw;
    }
    runs_page_->Add(recorder_.Finish(ms()), typed);
}

void TForm1::Set_focus_order() {
    for (std::size_t i = 1; i < std::size(Focus_order); ++i)
        QWidget::setTabOrder(Widget(Focus_order[i - 1]), Widget(Focus_order[i]));
    QWidget::setTabOrder(Widget(Control::Save_network), runs_page_->Arithmetic_box());
}

// A label is as large as its text, ink included (a glyph may reach a pixel past
// its advance), and no smaller than the size the table gives it.
void TForm1::Fit_label(QLabel* label, Control c) {
    const Control_info& info = Info(c);
    const QSize text = label->sizeHint();
    const QFontMetrics metrics(label->font());
    const QRect ink = metrics.boundingRect(label->text()).translated(0, metrics.ascent());
    label->resize(std::max({info.width, text.width(), ink.right() + 1}),
                  std::max({info.height, text.height(), ink.bottom() + 1}));
}

void TForm1::Start() {
    Form_create();
    show();
}

void TForm1::Form_create() { Run_handler(FormCreate); }

void TForm1::Run_handler(const std::function<void(Program&)>& handler) {
    Run_reporting_failures([&] { handler(program_); });
}

QTabWidget* TForm1::Page_control() const { return qobject_cast<QTabWidget*>(Widget(Control::PageControl1)); }

Paint_box* TForm1::Paint_box3() const { return static_cast<Paint_box*>(Widget(Control::PaintBox3)); }

void TForm1::Set_text(Control c, const std::string& text) {
    // Start writes P_number only to replace a P it does not take.
    if (c == Control::P_number && recorder_.Recording()) recorder_.P_replaced();
    const QString value = QString::fromStdString(text);
    QWidget* control = Widget(c);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(value);
        Fit_label(label, c);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->setText(value);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        memo->setPlainText(value);
    } else if (Info(c).kind == Control_kind::Page) {
        Page_control()->setTabText(Page_control()->indexOf(control), value);
    }
}

std::string TForm1::Text(Control c) const {
    QWidget* control = Widget(c);
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QPushButton*>(control)) return button->text().toStdString();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->toPlainText().toStdString();
    if (Info(c).kind == Control_kind::Page)
        return Page_control()->tabText(Page_control()->indexOf(control)).toStdString();
    return {};
}

void TForm1::Set_font_color(Control label, Rgb colour) {
    recorder_.Stage_colour(label, colour);
    if (recorder_.Recording() && colour == Black) {
        // The T-pattern stage reads the name without letting events run: the
        // edit still holds what it read.
        if (label == Control::Label_Load_T) t_pattern_read_ = Text(Control::Edit3);
        if (label == Control::Label_Epoch_training) network_trained_ = true;
    }
    QWidget* control = Widget(label);
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
    control->setPalette(palette);
    control->update();
}

void TForm1::Set_enabled(Control button, bool enabled) { Widget(button)->setEnabled(enabled); }

void TForm1::Set_page_visible(Control page, bool visible) {
    QTabWidget* pages = Page_control();
    const int index = pages->indexOf(Widget(page));
    pages->setTabVisible(index, visible);
    // The page control's keys would still move onto a hidden tab; a disabled one
    // they pass by. Only the tab is disabled: the page's buttons keep their state.
    pages->tabBar()->setTabEnabled(index, visible);
}

void TForm1::Show_page(Control page) { Page_control()->setCurrentWidget(Widget(page)); }

void TForm1::Pump_events() {
    QApplication::processEvents();
    // The window was closed while the events ran: leave the stage and the run.
    if (closing_) throw Window_closed{};
}

void TForm1::Message_box(const std::string& text) {
    if (closing_) throw Window_closed{};
    recorder_.Message(text);
    // Before the window is first shown the box stands alone, in the middle of the screen.
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), QString::fromStdString(text),
                    QMessageBox::Ok, isVisible() ? this : nullptr);
    Copy_on_ctrl_c(box);
    box.exec();
}

void TForm1::Draw_bitmap(Control paint_box, const Bitmap& bitmap, int x, int y) {
    static_cast<Paint_box*>(Widget(paint_box))->Draw(bitmap, x, y);
}

bool TForm1::File_exists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

void TForm1::Pause_ms(int milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
    recorder_.Paused(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

QString TForm1::Proposed_path(const QString& name) const {
    return last_save_folder_.isEmpty() ? name : QDir(last_save_folder_).filePath(name);
}

void TForm1::Save_results() {
    const auto [path, csv] = Ask_results_path(Proposed_path("quorbel-runs.json"));
    if (path.isEmpty()) return;
    last_save_folder_ = QFileInfo(path).absolutePath();  // also when the writing fails: the user may try again there
    Write_file_atomically(path.toStdString(), csv ? runs_page_->Results_csv() : runs_page_->Results_json());
}

void TForm1::Save_network() {
    const QString path = Ask_network_path(Proposed_path("quorbel-network.json"));
    if (path.isEmpty()) return;
    last_save_folder_ = QFileInfo(path).absolutePath();
    Write_network_file(path.toStdString(), Network_of(program_.s, t_pattern_read_, program_.Seed_used, program_.options.Arithmetic));
}

Date_time TForm1::Now() { return Monotonic_now(); }

void TForm1::closeEvent(QCloseEvent* event) {
    // A stage that runs learns of it at its next event pump; an idle program
    // just ends with its last window.
    closing_ = true;
    event->accept();
}

bool TForm1::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize: Fit_outer_size(); break;
        default: break;
    }
    return handled;
}

// The table's size is the window's outer size. The frame is known only once the
// window is on screen, so the inner size is set when it first is.
void TForm1::Fit_outer_size() {
    if (outer_size_fitted_ || !isVisible()) return;
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize inner(Outer_width - frame.width(), Outer_height - frame.height());
    // Smaller, the form would hide its controls: they have fixed places.
    setMinimumSize(inner);
    if (frame.width() == 0 && frame.height() == 0) return;  // no frame yet, or none at all
    outer_size_fitted_ = true;
    resize(inner);
}
