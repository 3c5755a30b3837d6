// The first start on GNOME without a screen-cast grant: the application asks through GNOME's real
// "Screen Share" dialog. Accepted once, the restore token lets the next start watch without a dialog;
// refused, the application runs with watching stopped and offers the permission entry in its menu.
#include "GnomeDesktop.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"
#include "support/QStringPrinting.h"
#include "support/SorvaneProcess.h"
#include "support/StatusNotifierTray.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The window title by which the test finds GNOME's screen-cast dialog.
const QString dialogTitle = QStringLiteral("Screen Share");
// The menu entry text that the refused case expects to find visible in the tray menu.
const QString permissionEntry = QStringLiteral("⚠️ Ekran Kaydı İzni Ver…");

class GnomeConsent : public ::testing::Test {
protected:
    // Deleting the stored token before each test means each test starts with no grant, so the
    // first start asks again.
    void SetUp() override { QFile::remove(RestoreTokenStore::defaultFilePath()); }
};

// The inner block ends the first process before the second starts. The token file must appear
// within 20 s of accepting, and watching begins only after an explicit Start.
TEST_F(GnomeConsent, AcceptedOnceTheNextStartWatchesWithoutADialog) {
    {
        SorvaneProcess app;
        ASSERT_TRUE(GnomeDesktop::acceptScreenCast()) << qPrintable(app.log());
        ASSERT_TRUE(
            processEventsUntil([] { return QFile::exists(RestoreTokenStore::defaultFilePath()); }, 20000))
            << qPrintable(app.log());
        ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("stopped"))) << qPrintable(app.log());
        EXPECT_TRUE(ControlObject::call(QStringLiteral("Start")));
        EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching")));
        EXPECT_TRUE(app.waitForLog(QStringLiteral("Ekran yakalama başladı ("))) << qPrintable(app.log());
        ASSERT_TRUE(app.terminate());
    }
    // `load` giving nothing turns into an empty string here, which fails the check below.
    const QString token = RestoreTokenStore(RestoreTokenStore::defaultFilePath()).load().value_or(QString());
    ASSERT_FALSE(token.isEmpty());

    SorvaneProcess again;
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("stopped"))) << qPrintable(again.log());
    EXPECT_TRUE(ControlObject::call(QStringLiteral("Start")));
    EXPECT_TRUE(again.waitForLog(QStringLiteral("Ekran yakalama başladı ("))) << qPrintable(again.log());
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("watching")));
    // The second start reuses the token, so no dialog window may exist while it watches.
    EXPECT_FALSE(GnomeDesktop::hasWindow(dialogTitle));
}

// After refusing, the dialog must close, the state must stay stopped, and no token may be written.
// No capture may be logged as started.
TEST_F(GnomeConsent, RefusedAtTheFirstStartWatchingStaysStoppedAndTheMenuOffersThePermission) {
    SorvaneProcess app;
    ASSERT_TRUE(GnomeDesktop::refuseScreenCast()) << qPrintable(app.log());
    EXPECT_TRUE(processEventsUntil([] { return !GnomeDesktop::hasWindow(dialogTitle); }, 10000));

    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped"))) << qPrintable(ControlObject::state());
    const std::optional<StatusNotifierTray::Item> item = StatusNotifierTray::itemOf(app.processId());
    ASSERT_TRUE(item);
    std::optional<StatusNotifierTray::MenuEntry> entry;
    // The lookup is assigned inside the condition and retried until the entry exists and is
    // visible.
    EXPECT_TRUE(processEventsUntil([&] {
        return (entry = StatusNotifierTray::menuEntry(*item, permissionEntry)) && entry->visible;
    })) << "the menu does not offer the permission";
    EXPECT_FALSE(QFile::exists(RestoreTokenStore::defaultFilePath()));
    EXPECT_FALSE(app.log().contains(QStringLiteral("Ekran yakalama başladı")));
}

// Waits for the application to publish its control object before it asks for the screen cast.
TEST_F(GnomeConsent, TheControlObjectAnswersWhileTheDialogIsOpen) {
    // Once the dialog has focus, the control object must already answer "stopped". A second launch
    // must exit with 0 without closing the dialog.
    SorvaneProcess app;
    ASSERT_TRUE(GnomeDesktop::waitForFocusedWindow(dialogTitle)) << qPrintable(app.log());
    EXPECT_EQ(ControlObject::state(), QStringLiteral("stopped"));
    const CommandResult second = runSorvane({});
    EXPECT_EQ(second.exitCode, 0) << qPrintable(second.errorOutput);
    EXPECT_TRUE(GnomeDesktop::hasWindow(dialogTitle));
    ASSERT_TRUE(GnomeDesktop::refuseScreenCast());
    EXPECT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")));
}

} // namespace
