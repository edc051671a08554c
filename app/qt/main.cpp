// The program: the application object, the one window Form1 with its start-up
// handler run before the window is first shown, and the event loop until the
// window is closed. It writes files only when asked: Save results and Save
// network on the "Runs" page.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <QtGlobal>

#include "app/build_info.h"

#include "app/qt/failure_report.h"
#include "app/qt/quorbel_application.h"
#include "app/qt/tform1.h"

namespace {

const char* const Help_text =
    "Usage: quorbel [--help | --version]\n"
    "Opens the Quorbel window in the working directory, the data folder: Mnist/ holds\n"
    "the four MNIST files and VMproect/ the T-pattern tables (bash scripts/get-mnist.sh\n"
    "FOLDER in the project folder prepares one). Start trains and tests the network\n"
    "with the parameters typed into the window; the window writes a file only when\n"
    "asked, by Save results or Save network on the \"Runs\" page.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version, the compiler and its flags, and exit\n"
    "\n"
    "Without a display, run the same experiment with quorbel-run (quorbel-run --help),\n"
    "or the window off screen with QT_QPA_PLATFORM=offscreen quorbel.\n"
    "The options of Qt, such as -platform NAME, are taken as well.\n";

const char* const No_display_hint =
    "run experiments without a window with quorbel-run, or the window off screen with QT_QPA_PLATFORM=offscreen";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether the window cannot be shown for want of a display, judged as Qt would
// choose its platform: told by -platform or QT_QPA_PLATFORM, else X11 or
// Wayland, whichever has a display named. Other platforms judge for themselves.
bool No_display(int argc, char** argv) {
    std::string platform = Environment("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) platform = argv[i + 1];
    const bool x11 = !Environment("DISPLAY").empty();
    if (platform.empty()) return !x11 && Environment("WAYLAND_DISPLAY").empty();
    if (platform.rfind("xcb", 0) == 0) return !x11;
    return false;
}

// A display named but not reached ends Qt's start with a fatal message, which
// would abort the program; it ends with the hint and status 1 instead.
QtMessageHandler Qt_handler = nullptr;
void On_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && message.contains("platform plugin")) {
        std::cerr << "quorbel: the window cannot be shown, no display could be reached; " << No_display_hint << "\n"
                  << std::flush;
        std::_Exit(1);
    }
    if (Qt_handler) Qt_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    // Before the toolkit, so that they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << Version_text("quorbel") << std::flush;
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << Help_text << std::flush;
            return 0;
        }
    }
    if (No_display(argc, argv)) {
        std::cerr << "quorbel: the window cannot be shown, there is no display (DISPLAY and WAYLAND_DISPLAY are not "
                     "set); "
                  << No_display_hint << "\n";
        return 1;
    }
    Qt_handler = qInstallMessageHandler(On_qt_message);
    Quorbel_application application(argc, argv);

    // The window reserves the whole network state; without the memory for it the
    // program can not run.
    std::unique_ptr<TForm1> Form1;
    if (!Run_reporting_failures([&] { Form1 = std::make_unique<TForm1>(); })) return 1;
    Form1->Start();
    return application.exec();
}
