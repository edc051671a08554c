// What escapes a handler: the error box, with the loop going on after it, and
// the end of the loop after the window was closed.
#include <functional>
#include <stdexcept>

#include <QApplication>
#include <QTimer>

#include "app/qt/failure_report.h"
#include "frame/quorbel_error.h"
#include "box_watcher.h"
#include "gtest/gtest.h"

namespace {

// An object whose user events run a given action, which may throw.
class Receiver : public QObject {
public:
    std::function<void()> Action;
    int Delivered = 0;
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        ++Delivered;
        if (Action) Action();
        return true;
    }
};

// Runs the application's event loop until `done` holds, or gives up after a while
// and returns 2, so that a fault shows as a failure and not as a hang.
int Run_loop_until(const std::function<bool()>& done) {
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) QCoreApplication::exit(0);
    });
    check.start(5);
    QTimer give_up;
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    give_up.start(10000);
    return QCoreApplication::exec();
}

}  // namespace

TEST(Error_box, Shows_what_an_event_handler_left_unhandled) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        QString shown;
    };
    const Case cases[] = {
        {"program error", [] { throw Quorbel_error("Stream read error"); }, "Stream read error."},
        {"standard error with a full stop", [] { throw std::runtime_error("No File."); }, "No File."},
        {"ends in a bracket", [] { throw Quorbel_error("Bad value (x)"); }, "Bad value (x)"},
        {"ends in a digit", [] { throw std::out_of_range("Index 60001"); }, "Index 60001."},
        {"not an exception class", [] { throw 42; }, "Unknown error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box_watcher boxes;
        Receiver receiver;
        receiver.Action = c.raise;
        QEvent event(QEvent::User);
        // The event goes through the application's dispatch, as every event does.
        EXPECT_TRUE(QCoreApplication::sendEvent(&receiver, &event));
        EXPECT_EQ(receiver.Delivered, 1);
        ASSERT_EQ(boxes.Seen.size(), 1u);
        const Box_seen& box = boxes.Seen[0];
        EXPECT_EQ(box.text, c.shown);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, "quorbel_qt_tests");  // the program file's name
        EXPECT_EQ(box.title, QCoreApplication::applicationName());
        EXPECT_EQ(box.buttons, QStringList{"OK"});
        EXPECT_TRUE(box.application_modal);
    }
}

TEST(Error_box, Event_loop_goes_on_after_it) {
    // The box is the only window here; closing it must not end the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    Box_watcher boxes;
    Receiver failing, next;
    failing.Action = [&] {
        QCoreApplication::postEvent(&next, new QEvent(QEvent::User));
        throw Quorbel_error("Floating point division by zero");
    };
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    const int result = Run_loop_until([&] { return next.Delivered == 1 && !QApplication::activeModalWidget(); });
    QApplication::setQuitOnLastWindowClosed(true);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(failing.Delivered, 1);
    EXPECT_EQ(next.Delivered, 1);
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0].text, "Floating point division by zero.");
}

TEST(Error_box, Window_closed_ends_the_event_loop_without_a_box) {
    Box_watcher boxes;
    Receiver receiver;
    receiver.Action = [] { throw Window_closed{}; };
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    const int result = Run_loop_until([] { return false; });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(receiver.Delivered, 1);
    EXPECT_TRUE(boxes.Seen.empty());
}

TEST(Error_box, Guarded_work_reports_whether_it_ran_to_its_end) {
    Box_watcher boxes;
    int steps = 0;
    EXPECT_TRUE(Run_reporting_failures([&] { ++steps; }));
    EXPECT_FALSE(Run_reporting_failures([&] {
        ++steps;
        throw Quorbel_error("'abc' is not a valid integer value");
        ++steps;
    }));
    EXPECT_EQ(steps, 2);
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0].text, "'abc' is not a valid integer value.");
}
