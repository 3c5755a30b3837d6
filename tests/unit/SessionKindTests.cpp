#include "Platform/SessionKind.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionKindTest, WaylandWhenTheSessionSaysSoOrAWaylandDisplayIsNamed) {
    struct Case {
        const char* sessionType;
        const char* waylandDisplay;
        SessionKind expected;
    };
    for (const Case& test :
         {Case{"wayland", "", SessionKind::wayland}, Case{"Wayland", "", SessionKind::wayland},
          Case{"", "wayland-0", SessionKind::wayland}, Case{"x11", "wayland-1", SessionKind::wayland},
          Case{"x11", "", SessionKind::x11}, Case{"tty", "", SessionKind::x11},
          Case{"", "", SessionKind::x11}}) {
        EXPECT_EQ(Session::kindFrom(QString::fromLatin1(test.sessionType),
                                    QString::fromLatin1(test.waylandDisplay)),
                  test.expected)
            << test.sessionType << " / " << test.waylandDisplay;
    }
}

TEST(SessionKindTest, WindowsGoThroughXWaylandWhenItIsThere) {
    EXPECT_EQ(Session::windowPlatformFor(SessionKind::wayland, true, false), QByteArray("xcb;wayland"));
    EXPECT_EQ(Session::windowPlatformFor(SessionKind::wayland, false, false), QByteArray("wayland;xcb"));
    // The user's own choice and X11 sessions are left alone.
    EXPECT_EQ(Session::windowPlatformFor(SessionKind::wayland, true, true), std::nullopt);
    EXPECT_EQ(Session::windowPlatformFor(SessionKind::x11, true, false), std::nullopt);
}

} // namespace
