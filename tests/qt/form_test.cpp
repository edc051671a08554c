// The Qt form: its controls as the table lays them out, start-up, the hidden
// page, the keyboard focus, the Stop button and the window operations.
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "frame/duration.h"
#include "frame/handlers.h"
#include "app/qt/form_font.h"
#include "app/qt/paint_box.h"
#include "frame/quorbel_error.h"
#include "app/start_up.h"
#include "box_watcher.h"
#include "form_fixture.h"

namespace {

// The view is passed with its length because a string_view need not end in a zero byte.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// QColor gives each component as an int from 0 to 255, so the casts lose nothing. The alpha is
// dropped, and the result can be compared directly with the Rgb values that the form and Bitmap
// use.
Rgb Rgb_of(QColor c) {
    return Rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue())};
}

// Gives the name that metaObject()->className() must return for each kind. Qt reports the most
// derived class that has Q_OBJECT, so a Paint_box without that macro would report its base class
// and fail. A kind with no case here ends in the empty string, which matches no widget, so a new
// kind needs its own line.
const char* Class_of(Control_kind kind) {
    switch (kind) {
        case Control_kind::Label: return "QLabel";
        case Control_kind::Edit: return "QLineEdit";
        case Control_kind::Button: return "QPushButton";
        case Control_kind::Page_control: return "QTabWidget";
        case Control_kind::Page: return "QWidget";
        case Control_kind::Paint_box: return "Paint_box";
        case Control_kind::Memo: return "QPlainTextEdit";
        case Control_kind::Table: return "QTableWidget";
    }
    return "";
}

// The name in the table of the control that holds the keyboard focus.
std::string Focus_name(const TForm1& form) {
    // Only these names count as an answer, so the inner widgets that Qt creates inside a control
    // are passed over on the way up.
    std::set<QString> names;
    for (const Control_info& info : All_controls()) names.insert(Q(info.name));
    names.insert("Arithmetic_choice");  // the Runs page's own box, beside the form's controls
    // The focus often sits on an inner child: for a page control it is the tab bar, whose parent
    // is the QTabWidget. Climbing through the parents turns that into PageControl1. The climb ends
    // at the form, so a focus held by nothing in the table gives "(none)".
    for (QWidget* w = QApplication::focusWidget(); w && w != &form; w = w->parentWidget())
        if (names.count(w->objectName())) return w->objectName().toStdString();
    return "(none)";
}

// Whether some pixel of the widget has the colour, allowing for the smoothing
// of the glyphs' edges: at least half covered by it.
bool Shows_colour(QWidget* widget, Rgb colour) {
    // grab() renders the widget into a pixmap, so this judges what is really painted and not what
    // the palette promises.
    const QImage image = widget->grab().toImage();
    const QColor background = widget->palette().color(QPalette::Window);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may be off by half the distance between text colour and background.
            // With a target of 200 on a background of 240, values from 180 to 220 pass; with a
            // target of 0 on 240, values up to 120 do. Where target and background are equal the
            // allowance is 0. All three channels must pass at the same pixel, so plain background
            // counts only if it has the colour asked for.
            auto near = [](int value, int target, int back) {
                return std::abs(value - target) <= std::abs(back - target) / 2;
            };
            if (near(pixel.red(), colour.red, background.red()) &&
                near(pixel.green(), colour.green, background.green()) &&
                near(pixel.blue(), colour.blue, background.blue()))
                return true;
        }
    return false;
}

}  // namespace

// Walks the control table and compares each widget with its row, then checks what the table rows
// do not cover: the order of the pages and the About text. The form is never shown here, so the
// places and sizes are those its construction gave.
TEST_F(Form_test, Builds_every_control_of_the_table) {
    TForm1 form;
    QTabWidget* pages = form.Page_control();
    ASSERT_NE(pages, nullptr);
    for (const Control_info& info : All_controls()) {
        SCOPED_TRACE(std::string(info.name));
        QWidget* w = form.Widget(info.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), Q(info.name));
        EXPECT_STREQ(w->metaObject()->className(), Class_of(info.kind));
        EXPECT_EQ(w->window(), &form);

        // The tab widget lays out its pages itself, so a page has no place or size of its own to
        // compare; its caption is on the tab. The continue also skips the font checks below.
        if (info.kind == Control_kind::Page) {
            EXPECT_EQ(pages->tabText(pages->indexOf(w)), Q(info.caption));
            continue;
        }
        // The cast gives the branches of the conditional one common type, QWidget*. A parent that
        // is none of the first four named here is taken as TabSheet4, so a further page would need
        // its own branch.
        QWidget* parent = info.parent == Parent::Form ? static_cast<QWidget*>(&form)
                          : info.parent == Parent::TabSheet1 ? form.Widget(Control::TabSheet1)
                          : info.parent == Parent::TabSheet2 ? form.Widget(Control::TabSheet2)
                          : info.parent == Parent::TabSheet3 ? form.Widget(Control::TabSheet3)
                                                             : form.Widget(Control::TabSheet4);
        EXPECT_EQ(w->parentWidget(), parent);
        EXPECT_EQ(w->pos(), QPoint(info.left, info.top));

        if (info.kind == Control_kind::Label) {
            // As large as its text, and at least as large as the table says.
            EXPECT_GE(w->width(), std::max(info.width, w->sizeHint().width()));
            EXPECT_GE(w->height(), std::max(info.height, w->sizeHint().height()));
            EXPECT_EQ(w->palette().color(QPalette::WindowText), form.palette().color(QPalette::WindowText));
        } else {
            // Everything but a label must have exactly the table's size; only labels may grow with
            // their text.
            EXPECT_EQ(w->size(), QSize(info.width, info.height));
        }
        if (info.kind == Control_kind::Label || info.kind == Control_kind::Edit ||
            info.kind == Control_kind::Button) {
            EXPECT_EQ(form.Text(info.id), info.caption);
        }

        // A font style not named here is expected to be the form's ordinary 11 pixels, and only
        // Bold_19 is bold.
        const int pixels = info.font == Font_style::Status    ? 13
                           : info.font == Font_style::Bold_19  ? 19
                           : info.font == Font_style::Large_21 ? 21
                                                               : 11;
        EXPECT_EQ(w->font().pixelSize(), pixels);
        EXPECT_EQ(w->font().bold(), info.font == Font_style::Bold_19);
        EXPECT_EQ(w->font().family(), Form_font_family);
    }

    // The pages in their order.
    ASSERT_EQ(pages->count(), 4);
    // count(), widget() and tabText() include hidden tabs, so the Buttons page has its place here
    // as index 1 although the user is not offered it.
    const Control page_order[] = {Control::TabSheet1, Control::TabSheet2, Control::TabSheet3, Control::TabSheet4};
    const char* titles[] = {"MNIST-10", "Buttons", "About", "Runs"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages->widget(i), form.Widget(page_order[i]));
        EXPECT_EQ(pages->tabText(i), titles[i]);
    }

    // The About text, read-only.
    auto* memo = Get<QPlainTextEdit>(form, Control::Memo1);
    EXPECT_TRUE(memo->isReadOnly());
    QStringList lines;
    for (std::string_view line : About_lines()) lines << Q(line);
    // The memo's text is split at line breaks, so an About line that itself held a break would
    // give one entry too many and fail.
    EXPECT_EQ(memo->toPlainText().split('\n'), lines);
    EXPECT_EQ(lines.size(), 10);
}

TEST_F(Form_test, Window_has_its_caption_place_size_colour_and_font) {
    TForm1 form;
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "Quorbel");
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_FALSE(form.font().bold());
    EXPECT_EQ(form.font().family(), Form_font_family);
    EXPECT_EQ(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
    EXPECT_TRUE(form.autoFillBackground());

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Being exposed does not mean that all the window's events have been handled; the pending ones
    // are run before the geometry is read.
    QCoreApplication::processEvents();
    // frameGeometry() includes the window frame, which size() leaves out. The place and the outer
    // size are therefore compared with it, and the minimum size below with size().
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(TForm1::Left, TForm1::Top));
    EXPECT_EQ(form.frameGeometry().size(), QSize(TForm1::Outer_width, TForm1::Outer_height));
    // Its controls have fixed places: it shrinks no further than its size.
    EXPECT_EQ(form.minimumSize(), form.size());
    // Both numbers are meant to be below the minimum, so the request is clamped in both directions
    // and the size stays as it was.
    form.resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), form.minimumSize());
    form.resize(1200, 700);  // larger it may be
    QCoreApplication::processEvents();
    EXPECT_EQ(form.size(), QSize(1200, 700));
}

// Each case deletes some of the fixture's files, starts a new form and puts the files back. The
// form and the watcher live in an inner block, so both are gone before the files return.
TEST_F(Form_test, Start_up_checks_the_four_files_before_the_window_shows) {
    struct Case {
        const char* name;
        std::vector<const char*> missing;
    };
    const Case cases[] = {
        {"all present", {}},
        {"training labels missing", {Train_labels_file}},
        {"test images missing", {Test_images_file}},
        {"none present", {Test_images_file, Test_labels_file, Train_images_file, Train_labels_file}},
    };
    // These buttons follow the file check as a group: one missing file is enough to disable them
    // all. They include buttons of the hidden page.
    const Control start_up_disables[] = {
        Control::Load_mnist_button, Control::Load_Tpattern_button, Control::Setting_Array_W1,
        Control::Fh_activ_fun_parameters, Control::EpochTraining, Control::BackPropagation, Control::Algorithm_3,
        Control::Algorithm_2, Control::Algorithm_1, Control::Start_button, Control::Stop_button,
        Control::View_train, Control::View_test};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : c.missing) Remove(file);
        {
            TForm1 form;
            Box_watcher boxes(&form);
            form.Start();
            EXPECT_TRUE(form.isVisible());

            const bool files_ok = c.missing.empty();
            EXPECT_EQ(form.Program_of_form().s.Files_ok, files_ok);
            if (files_ok) {
                EXPECT_TRUE(boxes.Seen.empty());
            } else {
                // One message covers any number of missing files: the case with four missing
                // expects a single box, just like the cases with one.
                ASSERT_EQ(boxes.Seen.size(), 1u);
                const Box_seen& box = boxes.Seen[0];
                EXPECT_EQ(box.title, QCoreApplication::applicationName());
                EXPECT_EQ(box.text, Start_up_message);
                // No icon tells this message from the error box for an unhandled exception, which
                // has the Critical one.
                EXPECT_EQ(box.icon, QMessageBox::NoIcon);
                EXPECT_EQ(box.buttons, QStringList{"OK"});
                EXPECT_TRUE(box.application_modal);
                EXPECT_FALSE(box.form_visible);  // the message comes before the window
            }
            for (Control button : start_up_disables)
                EXPECT_EQ(form.Widget(button)->isEnabled(), files_ok) << Info(button).name;

            // The edits and the pages stay usable in any case.
            for (Control edit : {Control::Edit3, Control::P_number, Control::Epoch_number, Control::Edit1})
                EXPECT_TRUE(form.Widget(edit)->isEnabled());
            QTabWidget* pages = form.Page_control();
            EXPECT_EQ(pages->currentWidget(), form.Widget(Control::TabSheet1));
            // The page is changed through the tab bar, as a user's click would do it, and not
            // through the form's own Show_page.
            pages->tabBar()->setCurrentIndex(pages->indexOf(form.Widget(Control::TabSheet3)));
            EXPECT_EQ(pages->currentWidget(), form.Widget(Control::TabSheet3));
        }
        // Put the files back for the next case.
        for (const char* file : c.missing) {
            // Opening for writing creates the file, empty as the fixture made it. It is closed
            // when f goes out of scope.
            QFile f(Folder() + "/" + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
}

TEST_F(Form_test, Buttons_page_is_never_offered) {
    TForm1 form;
    form.Start();
    form.activateWindow();
    // Only an active window has a focus widget. Without this wait QApplication::focusWidget()
    // could be null and the key clicks below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTabWidget* pages = form.Page_control();
    // Hiding a tab does not take its page out, so indexOf still finds it and the other indexes do
    // not shift.
    const int hidden = pages->indexOf(form.Widget(Control::TabSheet2));
    EXPECT_FALSE(pages->isTabVisible(hidden));
    EXPECT_TRUE(form.Widget(Control::Load_mnist_button)->isEnabled());

    // Every way of moving between the pages from the keyboard or the wheel passes it by.
    QTabBar* bar = pages->tabBar();
    bar->setFocus();
    // Collects every page that was current after a step; being a set, it ignores how often each
    // was visited.
    std::set<QWidget*> shown;
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {{Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
                        {Qt::Key_Right, Qt::NoModifier},     {Qt::Key_Left, Qt::NoModifier},
                        {Qt::Key_PageDown, Qt::ControlModifier}, {Qt::Key_PageUp, Qt::ControlModifier}};
    // Four presses of each key are more than the three visible pages, so each one also meets the
    // end of the row. The focus widget is asked for again at each press because a change of page
    // can move the focus.
    for (const Key& key : keys)
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
            shown.insert(pages->currentWidget());
        }
    // 120 is one notch of an ordinary wheel, and the signs turn it both ways.
    for (int delta : {-120, 120, 120, -120, -120}) {
        QWheelEvent wheel(QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &wheel);
        shown.insert(pages->currentWidget());
    }
    // Equality proves two things: the Buttons page never came up, and the other three all did, so
    // the keys and the wheel were really at work.
    EXPECT_EQ(shown, (std::set<QWidget*>{form.Widget(Control::TabSheet1), form.Widget(Control::TabSheet3),
                                         form.Widget(Control::TabSheet4)}));

    // Nor does the focus ever reach one of its buttons.
    pages->setCurrentWidget(form.Widget(Control::TabSheet1));
    // The first page has 13 stops in its focus order, so 40 presses go round three times.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget()->parentWidget(), form.Widget(Control::TabSheet2));
    }
}

TEST_F(Form_test, Focus_moves_in_the_forms_order) {
    struct Case {
        Control page;
        std::vector<std::string> order;
    };
    // The controls outside the pages, which follow the page's own in the order whichever page is
    // shown.
    const std::vector<std::string> form_part = {"Start_button", "Epoch_number", "Edit3",       "Edit26",
                                                "Edit28",       "Edit5",        "Stop_button", "P_number"};
    // Builds a whole round: the page control, the page's controls, the eight of the form, and the
    // page control again. For the first page that is 1 + 4 + 8 + 1 = 14 names.
    auto with = [&](std::vector<std::string> page_part) {
        std::vector<std::string> order = {"PageControl1"};
        order.insert(order.end(), page_part.begin(), page_part.end());
        order.insert(order.end(), form_part.begin(), form_part.end());
        order.push_back("PageControl1");  // and round again
        return order;
    };
    const Case cases[] = {
        {Control::TabSheet1, with({"View_train", "Edit1", "View_test", "Edit2"})},
        {Control::TabSheet3, with({"Memo1"})},
        // Save network is disabled until a run has trained.
        {Control::TabSheet4, with({"Seed_edit", "Runs_table", "Save_results", "Arithmetic_choice"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Info(c.page).name);
        // A new form for each page, so that no focus remembered from the page before can change
        // the order.
        TForm1 form;
        form.Start();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.Show_page(c.page);
        form.Page_control()->setFocus();
        std::vector<std::string> order = {Focus_name(form)};
        // The first name is where the focus starts, so a list of 14 names takes 13 presses. A
        // control that kept Tab for itself would show as its name repeated.
        for (std::size_t i = 1; i < c.order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.push_back(Focus_name(form));
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(Form_test, Stop_button_click_reaches_its_handler) {
    TForm1 form;
    form.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* stop = Get<QPushButton>(form, Control::Stop_button);
    ASSERT_TRUE(stop->isEnabled());
    // The flag must be clear beforehand, or its being set after the click would prove nothing.
    ASSERT_FALSE(form.Program_of_form().s.Stop_requested);

    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(form.Program_of_form().s.Stop_requested);
    EXPECT_FALSE(stop->isEnabled());

    // A stop can be asked for once: the button stays disabled.
    form.Program_of_form().s.Stop_requested = false;
    // With the flag cleared by hand, a second run of the handler would show as the flag being set
    // again.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(form.Program_of_form().s.Stop_requested);
}

TEST_F(Form_test, Font_colour_shows_on_the_label) {
    struct Case {
        Control label;
        Rgb colour;
    };
    const Case cases[] = {
        {Control::Label_Alg_3, Aqua},
        {Control::Label_Load_MNIST, Aqua},
        {Control::Label7, Rgb{200, 0, 0}},
        {Control::Label_Alg_3, Black},
    };
    TForm1 form;
    form.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // One form serves all the cases, so colours stay from one to the next: the last case turns an
    // aqua label black, and Label_Load_MNIST is still aqua when the loop ends, which the check
    // after it relies on.
    for (const Case& c : cases) {
        SCOPED_TRACE(Info(c.label).name);
        QWidget* label = form.Widget(c.label);
        form.Set_font_color(c.label, c.colour);
        form.Pump_events();
        EXPECT_EQ(Rgb_of(label->palette().color(QPalette::WindowText)), c.colour);
        // The palette only says which colour was asked for; this makes sure that the glyphs are
        // painted in it.
        EXPECT_TRUE(Shows_colour(label, c.colour));
    }
    // Aqua, then black again: no trace of the aqua is left.
    form.Set_font_color(Control::Label_Load_MNIST, Black);
    EXPECT_FALSE(Shows_colour(form.Widget(Control::Label_Load_MNIST), Aqua));
    EXPECT_TRUE(Shows_colour(form.Widget(Control::Label_Load_MNIST), Black));
}

TEST_F(Form_test, Texts_are_set_and_read_as_utf8) {
    struct Case {
        Control control;
        std::string text;
    };
    // The first literal is split after \x9F because a hex escape takes in every hex digit that
    // follows, and the "e" is one. The other texts cover an empty string, outer blanks that must
    // not be trimmed, and markup that must stay plain text.
    const Case cases[] = {
        {Control::Edit3, "Gr\xC3\xB6\xC3\x9F" "e-1"},
        {Control::P_number, ""},
        {Control::Edit26, " 1,885 "},
        {Control::Label_name, "Quorbel-784:200:10"},
        {Control::Label8, "N_test=10000   N_train=60000   Y_max=784   P_max=25   N_max=9"},
        {Control::Label43, "All_t[ms]=123456"},
        {Control::Load_progress, "<b>not markup</b>"},
    };
    TForm1 form;
    for (const Case& c : cases) {
        SCOPED_TRACE(Info(c.control).name);
        form.Set_text(c.control, c.text);
        EXPECT_EQ(form.Text(c.control), c.text);
        // Get returns null when the control is of another class, so the edits skip this block.
        if (auto* label = Get<QLabel>(form, c.control)) {
            // A label grows with its text, so none of it is cut off.
            EXPECT_GE(label->width(), label->sizeHint().width());
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }

    // What the user types is what the logic reads.
    auto* edit = Get<QLineEdit>(form, Control::Epoch_number);
    // Emptied first, since the typed digits would otherwise be added to the text already there.
    edit->clear();
    QTest::keyClicks(edit, "35");
    EXPECT_EQ(form.Text(Control::Epoch_number), "35");
}

TEST_F(Form_test, Pages_are_hidden_and_shown) {
    TForm1 form;
    QTabWidget* pages = form.Page_control();
    const int buttons = pages->indexOf(form.Widget(Control::TabSheet2));
    // The sequence crosses from hidden to shown and back, so both directions are tested whatever
    // the state was at first.
    for (bool visible : {false, true, false}) {
        form.Set_page_visible(Control::TabSheet2, visible);
        EXPECT_EQ(pages->isTabVisible(buttons), visible);
        EXPECT_EQ(pages->tabBar()->isTabEnabled(buttons), visible);
        EXPECT_TRUE(form.Widget(Control::Algorithm_1)->isEnabled());  // the page's buttons keep their state
    }
    // TabSheet3 comes first so that showing TabSheet1 afterwards is a real change of page.
    for (Control page : {Control::TabSheet3, Control::TabSheet1}) {
        form.Show_page(page);
        EXPECT_EQ(pages->currentWidget(), form.Widget(page));
    }
}

TEST_F(Form_test, Draw_bitmap_copies_the_pixels_to_their_place) {
    struct Case {
        int height, width, x, y;
    };
    // The height comes first, as in Set_size: the second case is 30 wide and 20 high. The last one
    // ends exactly at the box's edge, 270 + 10 = 280.
    const Case cases[] = {{280, 280, 0, 0}, {20, 30, 100, 50}, {10, 10, 270, 270}};
    TForm1 form;
    form.Paint_box3()->On_paint = nullptr;  // only what the test draws
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        Bitmap bitmap;
        bitmap.Set_size(c.height, c.width);
        bitmap.Set_pen(Rgb{0, 128, 0});
        bitmap.Set_brush(Rgb{250, 192, 0});
        // Only the upper left and lower right quarters are filled, in different colours, so a
        // picture that was mirrored or had its axes swapped would not match. At 30 by 20 they meet
        // at (15, 10).
        bitmap.Rectangle(0, 0, c.width / 2, c.height / 2);
        bitmap.Set_brush(Rgb{128, 17, 0});
        bitmap.Rectangle(c.width / 2, c.height / 2, c.width, c.height);

        form.Draw_bitmap(Control::PaintBox3, bitmap, c.x, c.y);
        // Grabbing makes the box paint itself with no handler set, so the picture can only come
        // from what Draw_bitmap left in the box.
        const QImage shown = form.Paint_box3()->grab().toImage();
        // This also makes sure that one image pixel stands for one pixel of the box, which the
        // coordinates below assume.
        ASSERT_EQ(shown.size(), QSize(280, 280));
        // Counted and checked once, since a check per pixel could report up to 78400 failures for
        // the largest case.
        int differences = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (Rgb_of(shown.pixelColor(c.x + x, c.y + y)) != bitmap.Pixel(x, y)) ++differences;
        EXPECT_EQ(differences, 0);
    }
}

TEST_F(Form_test, Paint_event_runs_its_handler_without_asking_for_more) {
    TForm1 form;
    Paint_box* box = form.Paint_box3();
    Bitmap bitmap;
    bitmap.Set_size(280, 280);
    bitmap.Set_brush(Aqua);
    bitmap.Rectangle(0, 0, 280, 280);
    int paints = 0;
    box->On_paint = [&] {
        ++paints;
        form.Draw_bitmap(Control::PaintBox3, bitmap, 0, 0);
    };
    form.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage shown = box->grab().toImage();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(Rgb_of(shown.pixelColor(140, 140)), Aqua);
    EXPECT_EQ(Rgb_of(shown.pixelColor(0, 0)), Black);  // the pen's outline

    // Drawing from within the paint event does not ask for another one.
    QCoreApplication::processEvents();
    // If Draw_bitmap asked for a repaint, each round of events would bring another paint and the
    // count would go on growing.
    const int settled = paints;
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(paints, settled);
}

TEST_F(Form_test, Error_in_the_paint_event_is_shown_after_the_paint) {
    TForm1 form;
    Box_watcher boxes;
    form.Paint_box3()->On_paint = [] { throw Quorbel_error("Invalid floating point operation"); };
    form.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Paint_box3()->grab();
    // The box does not come up inside the paint event, so events must run until it has been seen.
    // Both the showing and the grab can paint, so there may be more than one box, and only the
    // first is examined.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.Seen.empty(); }));
    ASSERT_FALSE(boxes.Seen.empty());
    EXPECT_EQ(boxes.Seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.Seen[0].text, "Invalid floating point operation.");
    EXPECT_EQ(boxes.Seen[0].title, QCoreApplication::applicationName());
}

TEST_F(Form_test, Files_are_looked_for_from_the_working_folder) {
    struct Case {
        QString path;
        bool exists;
    };
    // Relative paths are resolved against the current directory, which the fixture has set to the
    // test's folder. Only a file counts: a folder and an empty path give false.
    const Case cases[] = {
        {Train_images_file, true},
        {Folder() + "/" + Test_labels_file, true},
        {"./Mnist/../" + QString(Test_images_file), true},
        {"Mnist", false},  // a folder
        {"Mnist/none", false},
        {"", false},
    };
    TForm1 form;
    for (const Case& c : cases) EXPECT_EQ(form.File_exists(c.path.toStdString()), c.exists) << c.path.toStdString();
}

TEST_F(Form_test, Pause_runs_no_events_and_pump_runs_them) {
    TForm1 form;
    bool ran = false;
    // A timer of zero fires the next time events are processed, so the flag tells whether any were
    // run.
    QTimer::singleShot(0, [&] { ran = true; });
    const Date_time before = form.Now();
    form.Pause_ms(20);
    const Date_time after = form.Now();
    EXPECT_FALSE(ran);
    EXPECT_GE(Duration_ms(after - before), 19);  // the clock counts whole milliseconds
    form.Pump_events();
    EXPECT_TRUE(ran);
}

TEST_F(Form_test, Message_box_is_plain_titled_and_modal) {
    TForm1 form;
    form.show();
    Box_watcher boxes(&form);
    form.Message_box("No File");
    // The box is already recorded when Message_box returns, without events being pumped. Its text
    // stays as given: the error box would have added a full stop to "No File".
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0].text, "No File");
    EXPECT_EQ(boxes.Seen[0].title, QCoreApplication::applicationName());
    EXPECT_EQ(boxes.Seen[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(boxes.Seen[0].buttons, QStringList{"OK"});
    EXPECT_TRUE(boxes.Seen[0].application_modal);
}

TEST_F(Form_test, After_an_error_box_Start_and_the_view_buttons_work_again) {
    // The test folder's MNIST files are empty: the load that Start or a view button
    // begins fails with the file error, in the error box.
    const Control pressed[] = {Control::Start_button, Control::View_test, Control::Start_button};
    TForm1 form;
    form.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // One watcher serves all three presses, so its list grows by one box each time and press i is
    // found at index i.
    Box_watcher boxes(&form);
    for (std::size_t i = 0; i < std::size(pressed); ++i) {
        SCOPED_TRACE(Info(pressed[i]).name);
        auto* button = Get<QPushButton>(form, pressed[i]);
        // A click on a disabled button does nothing, so this is also the check that the failure
        // before left the button usable. Start comes again last, after both its own failure and
        // that of the view button.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(boxes.Seen.size(), i + 1);
        EXPECT_EQ(boxes.Seen[i].icon, QMessageBox::Critical);
        for (Control c : {Control::Start_button, Control::View_train, Control::View_test})
            EXPECT_TRUE(form.Widget(c)->isEnabled()) << Info(c).name;
        // The failed load leaves its label aqua; the error does not turn it back to black.
        EXPECT_EQ(Rgb_of(form.Widget(Control::Label_Load_MNIST)->palette().color(QPalette::WindowText)), Aqua);
    }
}
