#include "Utilities/Log.h"

#include <QApplication>
#include <gtest/gtest.h>

// The main for tests of widgets: a QApplication, on the offscreen platform when there is no display.
// Listing this file among a test's sources replaces the QCoreApplication main of the support library.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    Log::installMessageHandler();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
