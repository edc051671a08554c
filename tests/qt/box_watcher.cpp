/*
 * A 5 ms timer keeps firing inside a modal box's own event loop, where it records the box and then
 * dismisses it, so the call that opened the box can return.
 */
#include "box_watcher.h"

#include <QAbstractButton>
#include <QApplication>

Box_watcher::Box_watcher(QWidget* form) : form_(form) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
}

void Box_watcher::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    Box_seen seen;
    seen.title = modal->windowTitle();
    seen.application_modal = modal->windowModality() == Qt::ApplicationModal;
    seen.form_visible = form_ && form_->isVisible();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box) {
        seen.text = box->text();
        seen.icon = box->icon();
        // The '&' that marks a shortcut key is dropped, so "&OK" is noted as "OK".
        for (QAbstractButton* button : box->buttons()) seen.buttons << button->text().remove('&');
    }
    Seen.push_back(seen);
    if (box && box->button(QMessageBox::Ok))
        box->button(QMessageBox::Ok)->click();
    else
        modal->close();
}
