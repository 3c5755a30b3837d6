// Sorvane's windows as native Wayland windows (the headless sway desktop has no XWayland): a request for the
// preferences brings the window back in front of another application's window and gives it the keyboard,
// which Qt cannot do there by activating it.
#include "support/ChildProcess.h"
#include "support/EventLoop.h"
#include "support/SorvaneProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The name of the window that sway gives the keyboard focus to, if any.
QString focusedWindow(const QJsonObject& node) {
    if (node.value(QLatin1String("focused")).toBool())
        return node.value(QLatin1String("name")).toString();
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            const QString found = focusedWindow(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QString focusedWindow() {
    const ProcessResult tree =
        runProcess(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    return focusedWindow(QJsonDocument::fromJson(tree.standardOutput).object());
}

bool waitForFocus(const QString& name) {
    return processEventsUntil([&] { return focusedWindow() == name; }, 20000);
}

TEST(WaylandWindows, PreferencesComeBackInFrontOfAnotherWindowOnEveryRequest) {
    const QString preferences = QStringLiteral("Sorvane Ayarları");
    qunsetenv("QT_QPA_PLATFORM"); // the test's own offscreen platform is not for the application
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    // Without a tray the application shows its preferences by itself after a few seconds; let that pass.
    processEventsFor(6000);
    ASSERT_EQ(runSorvane({QStringLiteral("preferences")}).exitCode, 0);
    ASSERT_TRUE(waitForFocus(preferences)) << focusedWindow().toStdString() << app.log().toStdString();

    QProcess terminal;
    terminal.start(QStringLiteral("foot"), {QStringLiteral("--title"), QStringLiteral("Another window")});
    ASSERT_TRUE(waitForFocus(QStringLiteral("Another window")));
    for (const QStringList& request : {QStringList{QStringLiteral("preferences")}, QStringList()}) {
        SCOPED_TRACE(request.join(u' ').toStdString());
        runProcess(QStringLiteral("swaymsg"), {QStringLiteral("[title=\"Another window\"] focus")});
        ASSERT_TRUE(waitForFocus(QStringLiteral("Another window")));
        EXPECT_EQ(runSorvane(request).exitCode, 0);
        EXPECT_TRUE(waitForFocus(preferences)) << focusedWindow().toStdString();
    }
    terminal.terminate();
    terminal.waitForFinished();
}

} // namespace
