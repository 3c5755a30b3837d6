#include "Utilities/Log.h"

#include <QApplication>
#include <gtest/gtest.h>

// The main of tests that show windows: a QApplication on the test's own headless desktop.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Log::installMessageHandler();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
