// Every text of the window fits its place and no two overlap, measured with the
// metrics of the font the system really resolves, at start-up and with the
// longest texts a run writes.
#include <string>
#include <vector>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include "app/qt/form_font.h"
#include "app/qt/runs_page.h"
#include "form_fixture.h"

namespace {

std::string Name(Control c) { return std::string(Info(c).name); }

// A rectangle at left 4, top 10, 50 wide and 13 high reads "4,10 50x13".
std::string Describe(const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Where the text's pixels may fall, from the widget's top-left corner: the box the
// toolkit lays a top-left aligned line out in, and the ink of its glyphs.
QRect Text_box(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    // The square is only a bound far larger than the texts measured here, so that it does not
    // limit the line; the box returned starts at 0,0 and ends with the text.
    const QRect layout = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, text);
    // No glyphs means no ink to add, so the layout box stands alone.
    if (text.isEmpty()) return layout;
    // The ink is measured from the baseline, with negative tops; moving it down by the ascent puts
    // it in the layout box's coordinates. With an ascent of 11, a glyph top at -9 lands at 2. The
    // union also counts a glyph that leans out past the left edge or past its advance.
    return layout.united(metrics.boundingRect(text).translated(0, metrics.ascent()));
}

// The inside of an edit that its text is drawn in: within the frame, less the
// text margins and the two pixels on each side that a line edit keeps free.
QRect Edit_text_room(QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    // initFrom fills only what all widgets share. The frame's width has to be set here, because
    // the style takes it off the rectangle to find the contents.
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // Contents at 1,1 of 98x19 with no text margins leave 3,1 of 94x19.
    return contents.adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
}

// The part of the button that its style leaves for the caption, in the button's own coordinates.
QRect Button_text_room(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// What a control draws, in its parent's coordinates: the text of a label, the
// whole of any other control.
QRect Drawn(QWidget* w) {
    // A label may be larger than its text, and two labels' blank parts may cross unseen, so only
    // the text counts. It is measured from the label's corner and then moved to the label's place,
    // so that siblings can be compared.
    if (auto* label = qobject_cast<QLabel*>(w)) return Text_box(label->font(), label->text()).translated(w->pos());
    return w->geometry();
}

// Checks one control's text against the room it has; returns the faults.
std::vector<std::string> Fit_faults(const TForm1& form, const Control_info& info) {
    // Faults are gathered, not asserted one by one, so that a single run tells of every text that
    // does not fit.
    std::vector<std::string> faults;
    QWidget* w = form.Widget(info.id);
    auto fault = [&](const std::string& text) { faults.push_back(Name(info.id) + ": " + text); };

    // The face and size really used, not only the ones asked for.
    const QFontInfo resolved(w->font());
    // A QFont keeps the name it was given even when the system puts another face in its place;
    // QFontInfo tells which face was matched. A substitute would also make the widths below those
    // of the wrong font.
    if (resolved.family() != Form_font_family)
        fault("drawn in " + resolved.family().toStdString() + ", not " + Form_font_family);
    // pixelSize() is -1 for a font set in points, so this also holds the controls to fonts sized
    // in pixels.
    if (resolved.pixelSize() != w->font().pixelSize() || resolved.bold() != w->font().bold())
        fault("the font is not resolved at its size and weight");

    // Place counts as well as size: ink that starts at -1 is a fault in a room that starts at 0,
    // even if it is narrow enough. Touching the room's edge is allowed.
    auto inside = [&](const QRect& text, const QRect& room, const std::string& what) {
        if (!room.contains(text))
            fault(what + " needs " + Describe(text) + " but has " + Describe(room));
    };
    // The kind must agree with the widget's real class, since the cases use the result of their
    // casts directly.
    switch (info.kind) {
        case Control_kind::Label: {
            auto* label = qobject_cast<QLabel*>(w);
            const QRect text = Text_box(label->font(), label->text());
            inside(text, QRect(QPoint(0, 0), label->size()), "the label's text");
            // A label sized to its text passes the check above however long the text grows; this
            // one holds it to the form's own measures. A width of 0 leaves only the first check.
            if (info.width > 0)  // the place the form gives it
                inside(text, QRect(0, 0, info.width, info.height), "its text in its place");
            break;
        }
        case Control_kind::Edit: {
            auto* edit = qobject_cast<QLineEdit*>(w);
            const QRect room = Edit_text_room(edit);
            const QRect text = Text_box(edit->font(), edit->text());
            // Sizes are compared, not places, because the text box starts at 0,0 and the room
            // starts inside the frame. The height is the font's, so an empty edit is checked too.
            if (text.width() > room.width() || QFontMetrics(edit->font()).height() > room.height())
                fault("text " + Describe(text) + " is wider or higher than the edit's inside " + Describe(room));
            break;
        }
        case Control_kind::Button: {
            auto* button = qobject_cast<QPushButton*>(w);
            const QRect room = Button_text_room(button);
            const QRect text = Text_box(button->font(), button->text());
            if (text.width() > room.width() || text.height() > room.height())
                fault("caption " + Describe(text) + " does not fit the button's inside " + Describe(room));
            break;
        }
        case Control_kind::Page_control: {
            QTabBar* bar = form.Page_control()->tabBar();
            int tabs_width = 0;
            for (int i = 0; i < bar->count(); ++i) {
                // A hidden tab has a null rectangle, so its title would be reported as cut to 0.
                if (!bar->isTabVisible(i)) continue;
                tabs_width += bar->tabRect(i).width();
                const int text = QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(i));
                if (text > bar->tabRect(i).width())
                    fault("tab " + bar->tabText(i).toStdString() + " is cut to " +
                          std::to_string(bar->tabRect(i).width()));
            }
            // Each tab may hold its title and the row of them still run past the control, hence
            // the sum.
            if (tabs_width > w->width()) fault("the tabs are wider than the page control");
            // The bar is a widget with a font of its own, which the check at the top, made on the
            // page control, does not see.
            if (QFontInfo(bar->font()).family() != Form_font_family) fault("the tabs are not drawn in the form's font");
            break;
        }
        case Control_kind::Memo: {
            auto* memo = qobject_cast<QPlainTextEdit*>(w);
            const int margin = static_cast<int>(memo->document()->documentMargin());
            // The document keeps its margin on all four sides: a viewport of 200x100 with a margin
            // of 4 leaves 192x92.
            const QRect room = memo->viewport()->rect().adjusted(margin, margin, -margin, -margin);
            const QFontMetrics metrics(memo->font());
            const QStringList lines = memo->toPlainText().split('\n');
            // Lines are measured whole, so one that the memo would have to wrap is a fault.
            for (const QString& line : lines)
                if (metrics.horizontalAdvance(line) > room.width())
                    fault("line '" + line.toStdString() + "' is wider than " + std::to_string(room.width()));
            // Five lines at a spacing of 13 need 65 pixels. An empty memo still counts as one
            // line, since splitting an empty text gives one empty part.
            if (static_cast<int>(lines.size()) * metrics.lineSpacing() > room.height()) fault("lines cut at the foot");
            break;
        }
        case Control_kind::Table: {
            auto* table = qobject_cast<QTableWidget*>(w);
            QHeaderView* header = table->horizontalHeader();
            if (QFontInfo(header->font()).family() != Form_font_family)
                fault("the table's head is not drawn in the form's font");
            for (int column = 0; column < table->columnCount(); ++column) {
                // Every column needs a header item; a column without one gives null here.
                const QString title = table->horizontalHeaderItem(column)->text();
                int needed = QFontMetrics(header->font()).horizontalAdvance(title);
                // The widest of the title and the cells decides: a title of 30 over cells of 52
                // and 47 needs 52. Cells never filled have no item and are passed over.
                for (int row = 0; row < table->rowCount(); ++row)
                    if (QTableWidgetItem* item = table->item(row, column))
                        needed = std::max(needed, QFontMetrics(table->font()).horizontalAdvance(item->text()));
                if (header->sectionSize(column) < needed)
                    fault("column '" + title.toStdString() + "' is " + std::to_string(header->sectionSize(column)) +
                          " wide for a text of " + std::to_string(needed));
            }
            break;
        }
        // These get only the font checks above.
        case Control_kind::Page:
        case Control_kind::Paint_box: break;
    }
    return faults;
}

// Each control drawn inside its parent, and no two siblings' drawings meeting.
std::vector<std::string> Overlap_faults(const TForm1& form) {
    std::vector<std::string> faults;
    std::vector<const Control_info*> drawn;
    // Pages of a tab widget share one place and would always meet one another. Pointers are kept,
    // so the list must outlive this function's loops.
    for (const Control_info& info : All_controls())
        if (info.kind != Control_kind::Page && info.parent != Parent::TabSheet2) drawn.push_back(&info);

    for (std::size_t i = 0; i < drawn.size(); ++i) {
        QWidget* a = form.Widget(drawn[i]->id);
        const QRect parent = a->parentWidget()->rect();
        if (!parent.contains(Drawn(a)))
            faults.push_back(Name(drawn[i]->id) + " at " + Describe(Drawn(a)) + " leaves its parent " + Describe(parent));
        // Starting after i takes each pair once and never sets a control against itself.
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            QWidget* b = form.Widget(drawn[j]->id);
            // Drawn() gives parent coordinates, which can be compared only under the same parent.
            if (a->parentWidget() != b->parentWidget()) continue;
            // Meeting means sharing a pixel: columns 0 to 9 and 10 to 19 lie side by side without
            // a fault.
            if (Drawn(a).intersects(Drawn(b)))
                faults.push_back(Name(drawn[i]->id) + " " + Describe(Drawn(a)) + " meets " + Name(drawn[j]->id) + " " +
                                 Describe(Drawn(b)));
        }
    }
    return faults;
}

}  // namespace

TEST_F(Form_test, Every_text_fits_its_place_in_the_resolved_font) {
    struct Case {
        const char* name;
        std::vector<std::pair<Control, std::string>> texts;
    };
    // An empty list leaves the form as Start() made it and also skips the failed run's row below.
    const Case cases[] = {
        {"at start-up", {}},
        // The longest texts the stages write, with the locale's comma.
        {"after a long run",
         {{Control::Load_progress, "Loading Train Label 60000"},
          {Control::Label34, "999"},
          {Control::Label43, "All_t[ms]=9999999"},
          {Control::Label44, "talg3[ms]=999,9999"},
          {Control::Label7, "100,00"},
          {Control::Label9, "All_t[ms]=9999999"},
          {Control::Label1, "talg2[ms]=999,9999"},
          {Control::Label13, "100,00"},
          {Control::Label11, "All_t[ms]=9999999"},
          {Control::Label10, "talg1[ms]=999,9999"},
          {Control::Label15, "100,00"},
          {Control::Label23, "10000"},
          {Control::Label_name, "Quorbel-784:200:10"},
          {Control::Label47, "Time[min]=1439"},
          {Control::Label48, "Time[s]=59"},
          {Control::Label8, "N_test=10000   N_train=60000   Y_max=784   P_max=200   N_max=9"},
          {Control::Label3, "8"},
          {Control::Edit3, "T-pattern-3"},
          {Control::Seed_edit, "4294967295"},
          {Control::Seed_used, "Seed used=4294967295 (from the clock)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, so that no text or row carries over.
        TForm1 form;
        form.Start();
        // Sizes are measured on a window that is really on the screen. If it does not appear in
        // time, the whole test ends here, with the remaining cases.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        for (const auto& [control, text] : c.texts) form.Set_text(control, text);
        if (!c.texts.empty()) {  // and a row of a run that failed
            record::Run_result failed;
            failed.Result = record::Outcome::Failed;
            failed.Error = "Cannot open file \"Mnist/train-images.idx3-ubyte\". No such file or directory";
            failed.P = 200;
            failed.T_pattern = "T-pattern-3";
            failed.Origin.Start_time = "2026-12-22T10:31:07+01:00";
            // Added before the pages are shown, so that their layout takes the new row into
            // account.
            form.Runs().Add(failed);
        }
        // Each page laid out, as when it is shown.
        for (Control page : {Control::TabSheet3, Control::TabSheet4, Control::TabSheet1}) {
            form.Show_page(page);
            // Layout requests wait in the event queue; without this the next page would be shown
            // before they were handled, and old sizes could be measured.
            QCoreApplication::processEvents();
        }

        std::vector<std::string> faults;
        for (const Control_info& info : All_controls()) {
            if (info.parent == Parent::TabSheet2) continue;  // never shown
            for (std::string& fault : Fit_faults(form, info)) faults.push_back(std::move(fault));
        }
        for (std::string& fault : Overlap_faults(form)) faults.push_back(std::move(fault));
        // ADD_FAILURE does not stop the test, so every fault is printed and the next case still
        // runs.
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}
