#include "app/qt/failure_report.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/qt/box_copy.h"
#include "frame/error_text.h"

void Show_error_box(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    QString::fromStdString(Error_box_text(message)), QMessageBox::Ok, QApplication::activeWindow());
    Copy_on_ctrl_c(box);
    box.exec();
}

void Report_error(const std::string& message) { Show_error_box(message); }

void End_after_close() {
    // Ends the event loop that exec() runs; the handlers nested in it have
    // already been left by the exception.
    QCoreApplication::quit();
}

void Report_later(std::exception_ptr error) {
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [error] { Run_reporting_failures([&] { std::rethrow_exception(error); }); });
}
