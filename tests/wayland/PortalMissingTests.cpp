// A Wayland desktop whose bus has no portal at all: every portal client fails at once with a clear error.
#include "Platform/Portal/PipeWireDisplayStream.h"
#include "Platform/Portal/PortalGlobalShortcuts.h"
#include "Platform/Portal/PortalRequest.h"
#include "Platform/Portal/RestoreTokenStore.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PortalMissing, ScreenCaptureStartFailsAtOnceAndLeavesNoToken) {
    QTemporaryDir folder;
    const auto tokens = std::make_shared<RestoreTokenStore>(folder.filePath(QStringLiteral("token")));
    PipeWireDisplayStream stream(tokens);
    bool called = false;
    QElapsedTimer timer;
    timer.start();
    // The callbacks set an image handler that only records that it was called and leaves the other
    // two empty.
    const std::optional<Error> error = stream.start({[&](ImageRows&) { called = true; }, {}, {}}, 1.0);
    ASSERT_TRUE(error);
    // Failing within 30 s shows the start returned at once instead of waiting for a portal answer.
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(error->code, PortalRequest::portalMissing);
    EXPECT_TRUE(
        error->localizedDescription.startsWith(QStringLiteral("Masaüstü portalı bu hizmeti sunmuyor")))
        << error->localizedDescription.toStdString();
    // A failed start saves no token.
    EXPECT_FALSE(tokens->load());
    EXPECT_FALSE(called);
    // stop after a failed start must not crash or hang.
    stream.stop(); // harmless after a failed start
}

TEST(PortalMissing, ShortcutRegistrationFailsWithTheReason) {
    PortalGlobalShortcuts shortcuts;
    EXPECT_FALSE(shortcuts.registerCombo(QStringLiteral("LOGO+SHIFT+2")));
    // With no portal on the bus, the status is unavailable rather than pending, and errorText
    // carries the reason.
    EXPECT_EQ(shortcuts.status(), PortalGlobalShortcuts::Status::unavailable);
    EXPECT_FALSE(shortcuts.errorText().isEmpty());
}

} // namespace
