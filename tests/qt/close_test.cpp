// Closing the window: while idle the program ends; while a stage runs its event
// pump leaves the stage, however deeply handlers are nested, and the loop ends.
#include <QApplication>
#include <QTimer>

#include "app/qt/failure_report.h"
#include "box_watcher.h"
#include "form_fixture.h"

namespace {

// Runs the application's event loop, giving up after a while with 2 so that a
// fault shows as a failure and not as a hang.
int Run_loop(bool& gave_up) {
    QTimer give_up;
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [&] {
        gave_up = true;
        QCoreApplication::exit(2);
    });
    give_up.start(10000);
    return QCoreApplication::exec();
}

// A stage that pumps events until something stops it, counting its pumps; at its
// third pump it starts `at_third` (a nested handler, or the close).
struct Pumping_stage {
    int Pumps = 0;
    bool Ended_normally = false;
    std::function<void()> At_third;

    void operator()(Program& p, const bool& gave_up) {
        while (!gave_up) {
            p.ui.Pump_events();
            if (++Pumps == 3 && At_third) QTimer::singleShot(0, At_third);
        }
        Ended_normally = true;
    }
};

}  // namespace

TEST_F(Form_test, Close_while_idle_ends_the_program) {
    TForm1 form;
    Box_watcher boxes;
    form.Start();
    QTimer::singleShot(0, &form, [&] { form.close(); });
    bool gave_up = false;
    EXPECT_EQ(Run_loop(gave_up), 0);
    EXPECT_FALSE(gave_up);
    EXPECT_TRUE(form.Closing());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(boxes.Seen.empty());
}

TEST_F(Form_test, Close_during_a_stage_leaves_every_handler_and_ends_the_loop) {
    struct Case {
        const char* name;
        int depth;  // how many pumping handlers run inside one another
    };
    const Case cases[] = {{"one stage", 1}, {"a handler run from the stage's pump", 2}, {"three deep", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 form;
        Box_watcher boxes;
        form.Start();
        bool gave_up = false;
        std::vector<Pumping_stage> stages(c.depth);
        for (int i = 0; i < c.depth; ++i) {
            if (i + 1 < c.depth)
                // A press that reaches the form while the stage pumps.
                stages[i].At_third = [&, i] {
                    form.Run_handler([&, i](Program& p) { stages[i + 1](p, gave_up); });
                };
            else
                stages[i].At_third = [&] { form.close(); };
        }
        QTimer::singleShot(0, &form, [&] { form.Run_handler([&](Program& p) { stages[0](p, gave_up); }); });

        EXPECT_EQ(Run_loop(gave_up), 0);
        EXPECT_FALSE(gave_up);
        EXPECT_TRUE(form.Closing());
        for (const Pumping_stage& stage : stages) {
            EXPECT_GE(stage.Pumps, 3);
            EXPECT_FALSE(stage.Ended_normally);
        }
        EXPECT_TRUE(boxes.Seen.empty());
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    }
}

TEST_F(Form_test, No_box_opens_once_the_window_is_closed) {
    TForm1 form;
    Box_watcher boxes;
    form.Start();
    form.close();
    bool after_box = false;
    form.Run_handler([&](Program& p) {
        p.ui.Message_box("No File");
        after_box = true;
    });
    EXPECT_FALSE(after_box);
    EXPECT_TRUE(boxes.Seen.empty());
}
