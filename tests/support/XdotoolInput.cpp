/*
 * Runs xdotool and fails the test when it runs longer than thirty seconds or exits non-zero,
 * showing its standard error.
 */
#include "support/XdotoolInput.h"

#include <QProcess>
#include <gtest/gtest.h>

void xdotoolInput(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}
