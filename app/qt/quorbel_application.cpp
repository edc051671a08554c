#include "app/qt/quorbel_application.h"

#include <clocale>

#include "frame/error_text.h"
#include "app/qt/failure_report.h"

Quorbel_application::Quorbel_application(int& argc, char** argv) : QApplication(argc, argv) {
    // The toolkit takes the user's locale for the C library; the logic's own
    // conversions expect the "C" numbers and ask for the user's separator itself.
    std::setlocale(LC_NUMERIC, "C");

    QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty() && argc > 0) program = QString::fromLocal8Bit(argv[0]);
    setApplicationName(QString::fromStdString(Application_title(program.toStdString())));
}

bool Quorbel_application::notify(QObject* receiver, QEvent* event) {
    bool handled = true;
    Run_reporting_failures([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
