// Ctrl+C in either box puts what it says on the clipboard.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/qt/failure_report.h"
#include "form_fixture.h"

namespace {

// Once a box is up: Ctrl+C to the widget holding the focus, as a user's key
// press would go, the clipboard taken, the box closed.
class Copy_and_close : public QObject {
public:
    Copy_and_close() {
        QGuiApplication::clipboard()->clear();
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : box, Qt::Key_C, Qt::ControlModifier);
            Copied = QGuiApplication::clipboard()->text();
            box->button(QMessageBox::Ok)->click();
        });
        timer_.start(5);
    }
    QString Copied;

private:
    QTimer timer_;
};

const QString Rule = "---------------------------\n";

TEST(Box_copy, The_error_box_copies_its_title_text_and_button) {
    Copy_and_close box;
    Show_error_box("Invalid numeric input");
    EXPECT_EQ(box.Copied, Rule + QCoreApplication::applicationName() + "\n" + Rule + "Invalid numeric input.\n" + Rule +
                              "OK\n" + Rule);
}

TEST_F(Form_test, The_message_box_copies_its_text_too) {
    TForm1 form;
    form.show();
    Copy_and_close box;
    form.Message_box("No File");
    EXPECT_EQ(box.Copied, Rule + QCoreApplication::applicationName() + "\n" + Rule + "No File\n" + Rule + "OK\n" + Rule);
}

}  // namespace
