/*
 * Tests GlobalHotKeyManager against a fake back end whose shared State records each register and
 * unregister call, the registered combo and identity, and a refusal code to answer with. The
 * fixture hands ownership of the back end to the manager but keeps a raw pointer, through which
 * tests fire presses and later refusals. Because State is shared, it stays readable after the
 * manager is destroyed. Log lines are captured for the whole test to check how each result is
 * worded.
 */
#include "Services/HotKey/GlobalHotKeyManager.h"
#include "support/EventLoop.h"
#include "support/FakeHotKeyBackEnd.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class GlobalHotKeyManagerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeHotKeyBackEnd::State> state = std::make_shared<FakeHotKeyBackEnd::State>();
    // This raw pointer is valid only while the manager owns the back end. After manager.reset,
    // tests use only state.
    FakeHotKeyBackEnd* backEnd = new FakeHotKeyBackEnd(state);
    std::shared_ptr<GlobalHotKeyManager> manager =
        GlobalHotKeyManager::create(std::unique_ptr<HotKeyBackEnd>(backEnd));
    int presses = 0;
    LogCapture log;

    void SetUp() override {
        manager->onPressed = [this] {
            ++presses;
        };
    }
};

// Key code 40 with the option modifier and display text K. The back end and the log show it as
// Alt+K.
const KeyCombo optionK{40, KeyCombo::optionKey, QStringLiteral("K")};

TEST_F(GlobalHotKeyManagerTest, RegisterLogsTheDisplayStringAndUsesTheSrvnIdentity) {
    EXPECT_TRUE(manager->registerHotKey(KeyCombo::defaultToggle()));
    EXPECT_TRUE(log.contains(QStringLiteral("App: Kısayol aktif: Shift+Super+2")));
    // The registration uses the manager's fixed signature with id 1.
    EXPECT_EQ(state->identity, (HotKeyIdentity{0x5352564E, 1}));
    EXPECT_TRUE(manager->isRegistered());
}

TEST_F(GlobalHotKeyManagerTest, SecondRegistrationWithdrawsTheFirstBeforeTrying) {
    manager->registerHotKey(KeyCombo::defaultToggle());
    manager->registerHotKey(optionK);
    // The old registration is withdrawn before the new one is tried, so no two are ever live.
    EXPECT_EQ(state->calls, (std::vector<QString>{"register Shift+Super+2", "unregister", "register Alt+K"}));
    EXPECT_EQ(state->registered, optionK);
}

TEST_F(GlobalHotKeyManagerTest, RefusalAfterASuccessLeavesNoHotKeyAndLogsTheCause) {
    manager->registerHotKey(KeyCombo::defaultToggle());
    // The next register is refused with code 10, which has no named cause, so the log line reports
    // it by number.
    state->refuseWith = 10;
    EXPECT_FALSE(manager->registerHotKey(optionK));
    EXPECT_FALSE(state->registered);
    EXPECT_FALSE(manager->isRegistered());
    EXPECT_EQ(manager->refusal(), 10);
    EXPECT_TRUE(log.contains(QStringLiteral("App: Kısayol kaydedilemedi: Alt+K (bilinmeyen neden, kod 10)")));
    manager->unregisterHotKey();
    // The refusal left nothing registered, so unregister makes no back-end call.
    EXPECT_EQ(state->calls.back(), "register Alt+K"); // nothing left to withdraw
}

// Services that answer later (the GlobalShortcuts portal) may turn an accepted registration down.
TEST_F(GlobalHotKeyManagerTest, ALaterRefusalIsLoggedAndReportedOnce) {
    std::vector<std::pair<KeyCombo, int>> refused;
    manager->onRefused = [&](const KeyCombo& combo, int refusal) {
        refused.emplace_back(combo, refusal);
    };
    // A refusal with nothing registered changes nothing and is not logged.
    backEnd->onRefused(5); // nothing registered: ignored
    ASSERT_TRUE(manager->registerHotKey(optionK));
    EXPECT_EQ(manager->refusal(), 0);
    backEnd->onRefused(HotKeyBackEnd::declined);
    // The repeat is neither reported nor logged again, because the first refusal already cleared
    // the registration.
    backEnd->onRefused(HotKeyBackEnd::declined);
    EXPECT_FALSE(manager->isRegistered());
    EXPECT_EQ(manager->refusal(), HotKeyBackEnd::declined);
    EXPECT_EQ(refused, (std::vector<std::pair<KeyCombo, int>>{{optionK, HotKeyBackEnd::declined}}));
    EXPECT_EQ(
        log.lines().filter(QStringLiteral("App: Kısayol kaydedilemedi: Alt+K (masaüstü reddetti)")).size(),
        1);
    EXPECT_FALSE(log.contains(QStringLiteral("kod 5")));
    state->calls.clear();
    manager->unregisterHotKey();
    // After a later refusal there is nothing left to withdraw.
    EXPECT_TRUE(state->calls.empty());
}

// The log line keeps the start that log watchers look for and names the cause in words.
TEST_F(GlobalHotKeyManagerTest, EachRefusalIsLoggedWithItsCauseInWords) {
    const std::vector<std::pair<int, QString>> causes = {
        {HotKeyBackEnd::taken, QStringLiteral("başka bir uygulama kullanıyor")},
        {HotKeyBackEnd::shortcutsUnavailable, QStringLiteral("masaüstü genel kısayol sunmuyor")},
        {HotKeyBackEnd::keyWithoutKeycode, QStringLiteral("tuş bu klavyede yok")},
        {HotKeyBackEnd::declined, QStringLiteral("masaüstü reddetti")},
    };
    for (const auto& [refusal, cause] : causes) {
        state->refuseWith = refusal;
        // Each pass registers from a refused state, so every attempt reaches the back end.
        EXPECT_FALSE(manager->registerHotKey(KeyCombo::defaultToggle()));
        EXPECT_TRUE(log.contains(QStringLiteral("App: Kısayol kaydedilemedi: Shift+Super+2 (%1)").arg(cause)))
            << refusal;
    }
}

TEST_F(GlobalHotKeyManagerTest, UnregisterWithNothingRegisteredDoesNothing) {
    manager->unregisterHotKey();
    EXPECT_TRUE(state->calls.empty());
}

TEST_F(GlobalHotKeyManagerTest, PressRunsOnPressedOnceOnALaterTurnOfTheMainQueue) {
    manager->registerHotKey(KeyCombo::defaultToggle());
    // Only the signature is matched, so any id under the manager's signature counts.
    backEnd->press({0x5352564E, 7}); // any id of ours
    // The press is handled on a later turn of the main queue, not inside press.
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(processEventsUntil([&] { return presses == 1; }));
    processEventsFor(50);
    EXPECT_EQ(presses, 1);
}

TEST_F(GlobalHotKeyManagerTest, PressWithAnotherSignatureOrWithoutCallbackDoesNothing) {
    manager->registerHotKey(KeyCombo::defaultToggle());
    backEnd->press({0x41424344, 1});
    manager->onPressed = nullptr;
    // The first press had a foreign signature. This one has ours, but onPressed is null when it
    // would run.
    backEnd->press(GlobalHotKeyManager::identity);
    processEventsFor(50);
    EXPECT_EQ(presses, 0);
}

TEST_F(GlobalHotKeyManagerTest, EndOfLifeWithdrawsTheRegistrationAndDropsPendingPresses) {
    manager->registerHotKey(KeyCombo::defaultToggle());
    backEnd->press(GlobalHotKeyManager::identity);
    // Destroying the manager unregisters at once, and the press already queued never reaches
    // onPressed.
    manager.reset();
    EXPECT_EQ(state->calls.back(), "unregister");
    processEventsFor(50);
    EXPECT_EQ(presses, 0);
}

} // namespace
