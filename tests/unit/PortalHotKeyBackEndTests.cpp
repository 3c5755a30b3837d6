/*
 * Checks how PortalHotKeyBackEnd::preferredTrigger spells a KeyCombo as a shortcut trigger:
 * modifiers in the fixed order LOGO, CTRL, ALT, SHIFT, joined by +, followed by the key name.
 */
#include "Platform/Portal/PortalHotKeyBackEnd.h"

#include <gtest/gtest.h>

namespace {

TEST(PortalHotKeyBackEndTest, PreferredTriggerInThePortalsNotation) {
    constexpr quint32 cmd = KeyCombo::cmdKey, shift = KeyCombo::shiftKey, option = KeyCombo::optionKey,
                      control = KeyCombo::controlKey;
    struct Case {
        KeyCombo combo;
        const char* trigger;
    };
    // cmd becomes LOGO, control CTRL and option ALT. Letters are lowercased, İ included, which
    // becomes a plain i. The return-arrow label maps to Return, Space to space and "/" to slash,
    // while F5 stays as is; key codes of 0 still give a trigger from the label.
    for (const Case& test : {
             Case{KeyCombo::defaultToggle(), "LOGO+SHIFT+2"},
             Case{{0, control | option | shift | cmd, QStringLiteral("K")}, "LOGO+CTRL+ALT+SHIFT+k"},
             Case{{96, control | option, QStringLiteral("F5")}, "CTRL+ALT+F5"},
             Case{{36, option, QStringLiteral("\u21A9")}, "ALT+Return"},
             Case{{49, control, QStringLiteral("Space")}, "CTRL+space"},
             Case{{0, control, QStringLiteral("/")}, "CTRL+slash"},
             Case{{0, option, QStringLiteral("\u0130")}, "ALT+i"}, // İ, the Turkish dotted capital I
         }) {
        EXPECT_EQ(PortalHotKeyBackEnd::preferredTrigger(test.combo), QString::fromUtf8(test.trigger))
            << qPrintable(test.combo.displayString());
    }
}

} // namespace
