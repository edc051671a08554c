// The window tests run inside the program's own application object, on the
// offscreen platform unless another one is asked for.
#include <gtest/gtest.h>

#include "app/qt/quorbel_application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Quorbel_application application(argc, argv);
    return RUN_ALL_TESTS();
}
