#include "Utilities/Log.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Every test runs with a Qt application object, so that main-queue posts and timers work. Tests that
// need no display get the offscreen platform.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    Log::installMessageHandler();
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
