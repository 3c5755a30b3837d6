// Sorvane started on a headless KDE Plasma desktop (tools/headless-kde --late-tray) before its tray: kded5's
// StatusNotifierWatcher and Plasma's tray applet come 30 s later, as on a slow login.
#include "KdeDesktop.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"
#include "support/StatusNotifierTray.h"

#include <gtest/gtest.h>

namespace {

// Sorvane registers its item with a watcher that starts after it.
TEST(SorvaneBeforeItsTray, ItemReachesTheTrayThatComesLater) {
    ASSERT_TRUE(KdeDesktop::storeGrantedScreenCast());
    DesktopProcess app(QStringLiteral("sorvane"), QStringLiteral(SORVANE_EXECUTABLE), {});
    ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")));
    ASSERT_FALSE(StatusNotifierTray::watcherAnswers()) << "the tray came before the application";

    ASSERT_TRUE(processEventsUntil([] { return StatusNotifierTray::watcherAnswers(); }, 60000))
        << "the late tray never came";
    EXPECT_TRUE(StatusNotifierTray::itemOf(app.processId()).has_value()) << app.log().toStdString();
}

} // namespace
