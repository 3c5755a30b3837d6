// The whole application on the headless Wayland desktop: a capture that the desktop ends shows stopped, and
// the commands answer at once while the screen-sharing dialog is open (a fake portal that never answers),
// with one dialog only.
#include "FakePortalProcess.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "WaylandDesktop.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"
#include "support/QStringPrinting.h"
#include "support/SorvaneProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// `sorvane ARGUMENTS...` run to its end; how long it took, in ms, and its exit code.
std::pair<qint64, int> timedSorvane(const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    const CommandResult result = runSorvane(arguments);
    return {clock.elapsed(), result.exitCode};
}

TEST(WaylandApp, ACaptureThatTheDesktopEndsShowsStopped) {
    QFile::remove(RestoreTokenStore::defaultFilePath());
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    ASSERT_TRUE(processEventsUntil([] { return QFile::exists(RestoreTokenStore::defaultFilePath()); }, 30000))
        << "the launch asks, and this desktop's portal grants";
    ASSERT_TRUE(ControlObject::call(QStringLiteral("Start")));
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("watching"))) << qPrintable(app.log());

    const qint64 backEnd = WaylandDesktop::processId(QStringLiteral("xdg-desktop-portal-wlr"));
    ASSERT_GT(backEnd, 0);
    ASSERT_EQ(::kill(pid_t(backEnd), SIGTERM), 0);
    // The notice is a window of the offscreen platform here (the environment's unit tests see it); the
    // state and the log are what another process sees.
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped"))) << qPrintable(app.log());
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Akış hatayla durdu: "))) << qPrintable(app.log());
}

// Portals that keep no grants: the grant counts for the rest of the run, and the session it opened is the
// one every start resumes, until the desktop closes it.
TEST(WaylandAppGrantWithoutToken, WatchesAndTogglesWithoutANewDialogUntilTheDesktopClosesTheSession) {
    QFile::remove(RestoreTokenStore::defaultFilePath());
    FakePortalProcess portal(QStringLiteral("--grant-without-token"));
    ASSERT_TRUE(portal.waitUntilOnTheBus());
    SorvaneProcess app;
    ASSERT_TRUE(processEventsUntil([&] { return portal.dialogs() == 1; }, 20000)) << qPrintable(app.log());
    processEventsFor(1000); // the launch's question is answered

    EXPECT_EQ(runSorvane({QStringLiteral("toggle")}).exitCode, 0);
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("watching"))) << qPrintable(app.log());
    EXPECT_EQ(runSorvane({QStringLiteral("toggle")}).exitCode, 0);
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("stopped"))) << qPrintable(app.log());
    EXPECT_EQ(runSorvane({QStringLiteral("toggle")}).exitCode, 0);
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("watching"))) << qPrintable(app.log());
    EXPECT_EQ(portal.dialogs(), 1) << "the grant holds for the run, token or not";
    EXPECT_TRUE(processEventsUntil([&] {
        return app.log().count(QStringLiteral("Ekran yakalama başladı")) == 2;
    })) << qPrintable(app.log());
    EXPECT_FALSE(QFile::exists(RestoreTokenStore::defaultFilePath()));

    // The desktop closes the session from outside: watching stops.
    ASSERT_TRUE(FakePortalProcess::closeSessions());
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped"))) << qPrintable(app.log());
    EXPECT_TRUE(app.waitForLog(QStringLiteral("Akış hatayla durdu: "))) << qPrintable(app.log());
}

TEST(WaylandAppConsent, CommandsAnswerAtOnceWhileTheDialogIsOpenAndOpenNoSecondOne) {
    QFile::remove(RestoreTokenStore::defaultFilePath());
    FakePortalProcess portal(QStringLiteral("--silent"));
    ASSERT_TRUE(portal.waitUntilOnTheBus());
    qputenv("SORVANE_PORTAL_TIMEOUT_MS", "15000");
    SorvaneProcess app;
    ASSERT_TRUE(processEventsUntil([&] { return portal.dialogs() == 1; }, 20000)) << qPrintable(app.log());

    for (const char* command : {"toggle", "start", "stop", "start"}) {
        const auto [elapsedMs, exitCode] = timedSorvane({QString::fromLatin1(command)});
        EXPECT_EQ(exitCode, 0) << command;
        EXPECT_LT(elapsedMs, 3000) << command << " waited for the dialog";
    }
    EXPECT_EQ(ControlObject::state(1000), QStringLiteral("stopped"));
    processEventsFor(1000);
    EXPECT_EQ(portal.dialogs(), 1) << "a start while the dialog is open joins it";
    qunsetenv("SORVANE_PORTAL_TIMEOUT_MS");
}

} // namespace
