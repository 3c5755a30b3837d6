/*
 * Runs xrandr for each monitor change and remembers which monitors it set and whether it turned
 * the output off, so the destructor undoes exactly those changes. Failures are reported with
 * EXPECT, so the test runs on after a failed call.
 */
#include "support/RandrMonitors.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

namespace {

ProcessResult xrandr(const QStringList& arguments) {
    return runProcess(QStringLiteral("xrandr"), arguments);
}

// A size in millimetres that RandR takes for about 96 dots per inch.
int millimetres(int pixels) {
    // At 96 pixels per inch and 25.4 mm per inch, 1920 px gives 1920 × 254 / 960 = 508 mm.
    return pixels * 254 / 960;
}

} // namespace

RandrMonitors::~RandrMonitors() {
    // Deletes only the monitors this object set and has not removed; the results are not checked
    // here.
    for (const QString& name : std::as_const(m_set))
        xrandr({QStringLiteral("--delmonitor"), name});
    // When it was turned off, the output comes back with its preferred mode.
    if (m_outputOff)
        xrandr({QStringLiteral("--output"), QString::fromLatin1(output), QStringLiteral("--auto")});
}

void RandrMonitors::set(const QString& name, const QRect& area, const QString& shows) {
    // RandR's form is width/mm x height/mm + x + y: QRect(0, 0, 1920, 1080) gives
    // "1920/508x1080/285+0+0".
    const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                 .arg(area.width())
                                 .arg(millimetres(area.width()))
                                 .arg(area.height())
                                 .arg(millimetres(area.height()))
                                 .arg(area.x())
                                 .arg(area.y());
    const ProcessResult result = xrandr({QStringLiteral("--setmonitor"), name, geometry, shows});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.constData();
    // Setting the same name twice keeps a single entry to delete.
    m_set.removeAll(name);
    // Recorded even when xrandr failed, so cleanup still tries to delete it.
    m_set << name;
}

void RandrMonitors::remove(const QString& name) {
    const ProcessResult result = xrandr({QStringLiteral("--delmonitor"), name});
    EXPECT_EQ(result.exitCode, 0) << result.standardError.constData();
    // Forgotten even on failure, so the destructor does not delete it again.
    m_set.removeAll(name);
}

// xrandr then also tries to shrink the screen to nothing, which the server refuses: the output is off all
// the same.
void RandrMonitors::turnOutputOff() {
    xrandr({QStringLiteral("--output"), QString::fromLatin1(output), QStringLiteral("--off")});
    // Marked before the check, so the destructor restores the output even when the check fails.
    m_outputOff = true;
    const ProcessResult monitors = xrandr({QStringLiteral("--listactivemonitors")});
    // Success is judged by the monitor list rather than by the exit status.
    EXPECT_TRUE(monitors.standardOutput.startsWith("Monitors: 0")) << monitors.standardOutput.constData();
}
