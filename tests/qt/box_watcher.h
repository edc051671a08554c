#pragma once
// Notes and closes every modal box that opens while it lives, so that a test
// never waits on a box.
#include <vector>

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

struct Box_seen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;        // the texts of its buttons
    bool application_modal = false;
    bool form_visible = false;  // whether the watched window was on screen meanwhile
};

class Box_watcher : public QObject {
public:
    // `form`, when given, is the window whose visibility each box notes.
    explicit Box_watcher(QWidget* form = nullptr);
    std::vector<Box_seen> Seen;

private:
    void Poll();
    QTimer timer_;
    QWidget* form_;
};
