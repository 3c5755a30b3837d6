/*
 * Checks global hot keys against a live X server: a GlobalHotKeyManager built on X11HotKeyGrabber
 * over Qt's own xcb connection grabs a combination on the root window, xdotool sends key presses,
 * and the manager's onPressed callback counts them. OtherClient opens a second X connection, so
 * the tests can see which grabs the server grants or refuses to each of two clients. The press
 * count accumulates through a test, so each expectPresses call states the running total. The last
 * test reads characters and key positions from the server's keymap and grabs nothing.
 */
#include "Platform/X11/QtXcbConnection.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11HotKeyGrabber.h"
#include "Platform/X11/X11KeymapCharacters.h"
#include "Services/HotKey/GlobalHotKeyManager.h"
#include "Services/HotKey/KeyPositions.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"
#include "support/XdotoolInput.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// X keycodes in the server's keymap; KeyPositions::fromX11Keycode maps 45 (K) to position 40, the
// position optionK is built from.
constexpr quint32 x11Key2 = 11, x11KeyK = 45, x11Space = 65, x11SuperL = 133;
const KeyCombo optionK{40, KeyCombo::optionKey, QStringLiteral("K")};

// Another X client: holds grabs of its own.
class OtherClient {
public:
    OtherClient()
        : m_connection(X11Connection::open(QString(), nullptr)) {}
    // Asks for a passive grab of the keycode with exactly these modifiers on the root window and
    // waits for the answer: 0 when granted, otherwise the X error code.
    int grab(xcb_keycode_t keycode, uint16_t modifiers) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_connection->get(), 0, m_connection->root(), modifiers, keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection->get(), cookie);
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }
    // Drops every grab of this client, then waits for the reply to a cheap request. The server
    // answers only after it has handled the ungrab, so grabs made afterwards cannot overtake it.
    void ungrabAll() {
        xcb_ungrab_key(m_connection->get(), XCB_GRAB_ANY, m_connection->root(), XCB_MOD_MASK_ANY);
        std::free(xcb_get_input_focus_reply(m_connection->get(), xcb_get_input_focus(m_connection->get()),
                                            nullptr));
    }

private:
    // A connection of its own, so the server treats its grabs as those of another client.
    std::unique_ptr<X11Connection> m_connection;
};

class HotKeyDesktopTest : public ::testing::Test {
protected:
    // Built before SetUp runs, on the application's shared connection.
    std::shared_ptr<GlobalHotKeyManager> manager = GlobalHotKeyManager::create(
        std::make_unique<X11HotKeyGrabber>(QtXcbConnection::connection(), QtXcbConnection::rootWindow()));
    int presses = 0;
    LogCapture log;

    void SetUp() override {
        ASSERT_NE(QtXcbConnection::connection(), nullptr);
        // Counts every delivery; the count is never reset within a test.
        manager->onPressed = [this] {
            ++presses;
        };
    }

    // Waits for the expected count, then a little longer to see that no extra press arrives.
    void expectPresses(int expected) {
        // First waits, within a timeout of 20000, until the total is reached. The short idle
        // afterwards gives a late duplicate, from key repeat or from a second grabbed variant,
        // time to arrive before the exact comparison.
        EXPECT_TRUE(processEventsUntil([&] { return presses >= expected; }, 20000));
        processEventsFor(300);
        EXPECT_EQ(presses, expected);
    }
};

TEST_F(HotKeyDesktopTest, SuperIsOnMod4InTheServersKeymap) {
    // Super is grabbed as Mod4; the default Xvfb keymap puts Super_L there.
    xcb_connection_t* connection = QtXcbConnection::connection();
    xcb_get_modifier_mapping_reply_t* map =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    ASSERT_NE(map, nullptr);
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(map);
    const int perModifier = map->keycodes_per_modifier;
    // The map has keycodes_per_modifier entries for each of eight modifiers, in the order Shift,
    // Lock, Control, Mod1 to Mod5, so Mod4's row starts at row 6: with 4 keycodes per modifier, at
    // entry 24.
    const xcb_keycode_t* mod4 = keycodes + 6 * perModifier;
    EXPECT_NE(std::find(mod4, mod4 + perModifier, x11SuperL), mod4 + perModifier);
    std::free(map);
}

TEST_F(HotKeyDesktopTest, DefaultComboFiresOncePerPressAlsoWithNumLockOn) {
    ASSERT_TRUE(manager->registerHotKey(KeyCombo::defaultToggle()));
    EXPECT_TRUE(log.contains(QStringLiteral("App: Kısayol aktif: Shift+Super+2")));
    xdotoolInput({"key", "super+shift+2"});
    expectPresses(1);

    // Num_Lock is switched on around the press and off again, so the grab must also cover that
    // lock state, and later tests start with it off.
    xdotoolInput({"key", "Num_Lock"});
    xdotoolInput({"key", "super+shift+2"});
    xdotoolInput({"key", "Num_Lock"});
    expectPresses(2);

    xdotoolInput({"key", "shift+2"}); // without Super: not ours
    // This press lacks Shift; neither press may count, so the total stays 2.
    xdotoolInput({"key", "super+2"});
    expectPresses(2);
}

TEST_F(HotKeyDesktopTest, HeldComboFiresOnceDespiteKeyRepeat) {
    ASSERT_TRUE(manager->registerHotKey(optionK));
    xdotoolInput({"keydown", "alt+k"});
    processEventsFor(1500); // long enough for the server's key repeat to start
    xdotoolInput({"keyup", "alt+k"});
    // The held key must count once in spite of repeats, and a fresh press after the release counts
    // again, giving 2.
    xdotoolInput({"key", "alt+k"});
    expectPresses(2);
}

TEST_F(HotKeyDesktopTest, SecondRegistrationReplacesTheFirst) {
    ASSERT_TRUE(manager->registerHotKey(KeyCombo::defaultToggle()));
    // The second registration must release the first combination, so only alt+k counts.
    ASSERT_TRUE(manager->registerHotKey(optionK));
    xdotoolInput({"key", "super+shift+2"});
    xdotoolInput({"key", "alt+k"});
    expectPresses(1);
    // After unregistering, nothing counts: the total stays 1.
    manager->unregisterHotKey();
    xdotoolInput({"key", "alt+k"});
    expectPresses(1);
}

TEST_F(HotKeyDesktopTest, KeyHeldByAnotherClientIsRefusedWithBadAccessAndLeavesNoGrab) {
    ASSERT_TRUE(manager->registerHotKey(KeyCombo::defaultToggle()));
    OtherClient other;
    ASSERT_EQ(other.grab(x11KeyK, XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK), 0); // one variant is enough to clash

    // A clash on a single variant must make the whole registration fail.
    EXPECT_FALSE(manager->registerHotKey(optionK));
    EXPECT_TRUE(
        log.contains(QStringLiteral("App: Kısayol kaydedilemedi: Alt+K (başka bir uygulama kullanıyor)")));
    xdotoolInput({"key", "super+shift+2"}); // the earlier hot key is gone too
    expectPresses(0);

    // None of the variants stays grabbed by us: the other client can take all of them.
    other.ungrabAll();
    // Mod1 with each combination of Lock and Mod2. Each grab is granted only if the failed
    // registration left none of these variants held by the manager.
    for (const int extra :
         {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK})
        EXPECT_EQ(other.grab(x11KeyK, uint16_t(XCB_MOD_MASK_1 | extra)), 0) << extra;
}

TEST_F(HotKeyDesktopTest, HeldCombinationOfOursIsRefusedToOthers) {
    ASSERT_TRUE(manager->registerHotKey(optionK));
    OtherClient other;
    // 10 is BadAccess in the core X protocol: the server refuses a grab that the manager already
    // holds, with and without Mod2.
    EXPECT_EQ(other.grab(x11KeyK, XCB_MOD_MASK_1), 10);
    EXPECT_EQ(other.grab(x11KeyK, XCB_MOD_MASK_1 | XCB_MOD_MASK_2), 10);
    // Destroying the manager must hand its grabs back to the server.
    manager.reset();
    EXPECT_EQ(other.grab(x11KeyK, XCB_MOD_MASK_1), 0);
}

TEST(KeymapCharactersTest, ReadsUnmodifiedCharactersFromTheServersKeymap) {
    X11KeymapCharacters characters(QtXcbConnection::connection());
    EXPECT_EQ(characters.unmodifiedCharacters(x11KeyK), QStringLiteral("k"));
    EXPECT_EQ(characters.unmodifiedCharacters(x11Key2), QStringLiteral("2"));
    EXPECT_EQ(characters.unmodifiedCharacters(x11Space), QStringLiteral(" "));
    // Super_L produces no character, so nothing is returned.
    EXPECT_EQ(characters.unmodifiedCharacters(x11SuperL), std::nullopt);
    EXPECT_EQ(KeyPositions::fromX11Keycode(x11KeyK), 40u);
}

} // namespace
