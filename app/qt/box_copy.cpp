/*
 * Installs an event filter on a message box that answers the copy key by putting the box's title,
 * text and button captions on the clipboard. The filter is a child of the box, so Qt deletes it
 * with the box.
 */
#include "app/qt/box_copy.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

class Box_copier : public QObject {
public:
    explicit Box_copier(QMessageBox& box) : QObject(&box), box_(box) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(Text());
            // True ends the event here; other events go on to the base class and the box.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString Text() const {
        const QString rule = "---------------------------\n";
        QStringList buttons;
        // Strips the shortcut marker, so "&OK" is copied as "OK".
        for (QAbstractButton* button : box_.buttons()) buttons << button->text().remove('&');
        return rule + box_.windowTitle() + "\n" + rule + box_.text() + "\n" + rule + buttons.join("   ") + "\n" + rule;
    }
    QMessageBox& box_;
};

}  // namespace

// The key press reaches the button that holds the focus first, which passes it
// on to the box.
void Copy_on_ctrl_c(QMessageBox& box) { box.installEventFilter(new Box_copier(box)); }
