#include "Utilities/Log.h"

#include <QApplication>
#include <gtest/gtest.h>

// The main of tests that show widgets: a QApplication, on the offscreen platform when there is no display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    Log::installMessageHandler();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
