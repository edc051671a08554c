#pragma once
// The application object: the toolkit's initialisation, the application's title,
// and the last line of failure reporting for every event it dispatches.
#include <QApplication>

class Quorbel_application : public QApplication {
public:
    Quorbel_application(int& argc, char** argv);

    // Dispatches the event; whatever escapes a handler is reported here and goes
    // no further (Run_reporting_failures), and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};
