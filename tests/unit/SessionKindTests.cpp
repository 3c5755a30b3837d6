/*
 * Table tests for deciding the session kind and the window platform. kindFrom looks at the session
 * type and the Wayland display name. windowPlatformFor takes the kind, whether an X11 display is
 * present and the user's own platform choice, and returns the platform list to use or nothing when
 * the user's setting should stand.
 */
#include "Utilities/SessionKind.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionKindTest, WaylandWhenTheSessionSaysSoOrAWaylandDisplayIsNamed) {
    struct Case {
        const char* sessionType;
        const char* waylandDisplay;
        SessionKind expected;
    };
    // Wayland is chosen when the session type is "wayland" in either case shown, or when a Wayland
    // display is named even under an x11 session type. Anything else, including "tty" and two
    // empty strings, gives x11.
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
    struct Case {
        SessionKind kind;
        bool x11Display;
        const char* userPlatform;
        std::optional<QByteArray> expected;
    };
    // In a Wayland session, xcb comes first when an X11 display exists and second when none does.
    // Among user choices, only "wayland" and "wayland-egl" are overridden, and only when an X11
    // display exists. Every other choice, and every X11 session, yields nullopt, which leaves the
    // setting alone.
    for (const Case& test : {
             Case{SessionKind::wayland, true, "", QByteArray("xcb;wayland")},
             Case{SessionKind::wayland, false, "", QByteArray("wayland;xcb")},
             // Qt's Wayland platform, set for all programs, gives way to XWayland when it is there.
             Case{SessionKind::wayland, true, "wayland", QByteArray("xcb;wayland")},
             Case{SessionKind::wayland, true, "wayland-egl", QByteArray("xcb;wayland")},
             Case{SessionKind::wayland, false, "wayland", std::nullopt},
             // Any other choice of the user's, and X11 sessions, are left alone.
             Case{SessionKind::wayland, true, "offscreen", std::nullopt},
             Case{SessionKind::wayland, true, "xcb", std::nullopt},
             Case{SessionKind::x11, true, "", std::nullopt},
             Case{SessionKind::x11, true, "wayland", std::nullopt},
         }) {
        EXPECT_EQ(Session::windowPlatformFor(test.kind, test.x11Display, QByteArray(test.userPlatform)),
                  test.expected)
            << Session::name(test.kind).toStdString() << " / " << test.x11Display << " / "
            << test.userPlatform;
    }
}

} // namespace
