// The program: the application object, the one window Form1 with its start-up
// handler run before the window is first shown, and the event loop until the
// window is closed. Nothing is saved.
#include <cstring>
#include <iostream>
#include <memory>

#include "app/build_info.h"

#include "app/qt/failure_report.h"
#include "app/qt/quorbel_application.h"
#include "app/qt/tform1.h"

int main(int argc, char** argv) {
    // Before the toolkit, so that it works without a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << Version_text("quorbel") << std::flush;
            return 0;
        }
    Quorbel_application application(argc, argv);

    // The window reserves the whole network state; without the memory for it the
    // program can not run.
    std::unique_ptr<TForm1> Form1;
    if (!Run_reporting_failures([&] { Form1 = std::make_unique<TForm1>(); })) return 1;
    Form1->Start();
    return application.exec();
}
