// The application's windows on GNOME Shell: they go through Xwayland, where mutter manages them as X
// clients, so the X tools find them, minimise them and read what mutter did (WM_STATE, _NET_ACTIVE_WINDOW,
// _NET_CLIENT_LIST_STACKING on Xwayland's root). The shell's own idea of the focus is asked as well.
#include "GnomeDesktop.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "support/ChildProcess.h"
#include "support/ControlObject.h"
#include "support/EventLoop.h"
#include "support/SorvaneProcess.h"
#include "support/StatusNotifierTray.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString preferencesTitle = QStringLiteral("Sorvane Ayarları");
const QString otherTitle = QStringLiteral("Another window");

QString x11Tool(const QString& program, const QStringList& arguments) {
    return QString::fromUtf8(runProcess(program, arguments).standardOutput);
}

// The shown X window with this exact title, or 0. Qt makes a new X window each time a closed window is
// shown again, so this is asked afresh after each close.
quint64 shownWindowNamed(const QString& title) {
    return x11Tool(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                    QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')})
        .section(QLatin1Char('\n'), 0, 0)
        .toULongLong();
}

// The ICCCM state mutter gave the window: "Normal", "Iconic" (minimised) or "Withdrawn".
QString wmState(quint64 window) {
    static const QRegularExpression state(QStringLiteral("window state: (\\w+)"));
    return state
        .match(x11Tool(QStringLiteral("xprop"),
                       {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")}))
        .captured(1);
}

QString rootProperty(const char* name) {
    return x11Tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(name)})
        .section(QLatin1Char('#'), 1);
}

quint64 activeWindow() {
    return rootProperty("_NET_ACTIVE_WINDOW").trimmed().toULongLong(nullptr, 0);
}

// The X clients mutter manages, bottom to top.
QList<quint64> stackingOrder() {
    QList<quint64> windows;
    for (const QString& id : rootProperty("_NET_CLIENT_LIST_STACKING").split(u',', Qt::SkipEmptyParts))
        windows << id.trimmed().toULongLong(nullptr, 0);
    return windows;
}

// Restored (not minimised), active for X and for the shell, and stacked above `other`.
bool isInFront(quint64 window, const QString& title, quint64 other) {
    const QList<quint64> stacking = stackingOrder();
    return wmState(window) == QLatin1String("Normal") && activeWindow() == window &&
           stacking.indexOf(window) > stacking.indexOf(other) && GnomeDesktop::focusedWindow() == title;
}

std::string describe(quint64 window, quint64 other) {
    QString text;
    QDebug(&text) << "ours" << window << "state" << wmState(window) << "other" << other << "active"
                  << activeWindow() << "stacking" << stackingOrder() << "shell focus"
                  << GnomeDesktop::focusedWindow();
    return text.toStdString();
}

// An X client misses the first key press of the input helper's fresh remote-desktop session (mutter
// hands Xwayland the session's keymap then): a lone Shift goes before the keys meant.
bool typeKeys(const QStringList& actions) {
    bool typed = false;
    GnomeDesktop::input(QStringList{QStringLiteral("key"), QStringLiteral("shift"), QStringLiteral("sleep"),
                                    QStringLiteral("0.3")} +
                            actions,
                        &typed);
    return typed;
}

// An X window of another program that takes the front and the focus, as a user's other work does.
class OtherWindow {
public:
    OtherWindow() {
        m_process.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-title"), otherTitle, QStringLiteral("-geometry"),
                         QStringLiteral("900x700+100+100"), QStringLiteral("another program")});
    }
    ~OtherWindow() {
        m_process.kill();
        m_process.waitForFinished();
    }
    quint64 id() {
        if (!m_window)
            processEventsUntil([&] { return (m_window = shownWindowNamed(otherTitle)) != 0; }, 20000);
        return m_window;
    }
    // Brings it to the front with the focus, as a click on it would.
    bool takeTheFront(quint64 behind) {
        runProcess(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(id())});
        return processEventsUntil([&] { return isInFront(id(), otherTitle, behind); }, 20000);
    }

private:
    QProcess m_process;
    quint64 m_window = 0;
};

// Sorvane started with the screen cast granted ahead of time, so that no sharing dialog comes between.
class GnomeWindows : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(RestoreTokenStore::defaultFilePath());
        ASSERT_TRUE(GnomeDesktop::grantScreenCast(RestoreTokenStore::defaultFilePath()));
        app = std::make_unique<SorvaneProcess>();
        ASSERT_TRUE(item = StatusNotifierTray::itemOf(app->processId())) << qPrintable(app->log());
        ASSERT_TRUE(ControlObject::waitForState(QStringLiteral("stopped")))
            << qPrintable(ControlObject::state());
    }
    // Waits until the preferences window is shown, restored and in front of `other`, and returns it (0 if
    // it is not).
    quint64 waitForPreferencesInFront(quint64 other) {
        quint64 window = 0;
        processEventsUntil(
            [&] {
                window = shownWindowNamed(preferencesTitle);
                return window && isInFront(window, preferencesTitle, other);
            },
            20000);
        return window && isInFront(window, preferencesTitle, other) ? window : 0;
    }

    std::unique_ptr<SorvaneProcess> app;
    std::optional<StatusNotifierTray::Item> item;
};

// The window has a close button only, no minimise button, and mutter takes it at its word: neither an
// iconify request (as a task bar sends) nor the shell's own Super+H minimises it. So on GNOME the window is
// not minimised but buried under another program's window; each way of asking for the preferences raises
// it above that window and makes it the active one. Escape closes it, and the menu opens it again as a new
// window.
TEST_F(GnomeWindows, ThePreferencesWindowComesToTheFrontOnEveryRequestAndEscapeClosesIt) {
    OtherWindow other;
    ASSERT_NE(other.id(), 0u) << "xmessage did not show its window";
    ASSERT_EQ(runSorvane({QStringLiteral("preferences")}).exitCode, 0);
    const quint64 window = waitForPreferencesInFront(other.id());
    ASSERT_NE(window, 0u) << describe(shownWindowNamed(preferencesTitle), other.id());

    for (const quint64 target : {window, other.id()})
        runProcess(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(target)});
    typeKeys({QStringLiteral("combo"), QStringLiteral("super+h")});
    // The same request minimised the other program's window, which has a minimise button.
    EXPECT_TRUE(processEventsUntil([&] { return wmState(other.id()) == QLatin1String("Iconic"); }, 20000));
    EXPECT_EQ(wmState(window), QStringLiteral("Normal"))
        << "mutter minimised the window: "
        << qPrintable(x11Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                        QStringLiteral("_NET_WM_ALLOWED_ACTIONS")}));

    const std::vector<std::pair<const char*, std::function<bool()>>> requests = {
        {"sorvane preferences",
         [] {
             return runSorvane({QStringLiteral("preferences")}).exitCode == 0;
         }},
        {"a second sorvane",
         [] {
             return runSorvane({}).exitCode == 0;
         }},
        {"the tray menu",
         [&] {
             return StatusNotifierTray::click(*item, QStringLiteral("Preferences…"));
         }},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(other.takeTheFront(window)) << describe(window, other.id());
        ASSERT_TRUE(request());
        EXPECT_TRUE(
            processEventsUntil([&] { return isInFront(window, preferencesTitle, other.id()); }, 20000))
            << describe(window, other.id());
    }

    ASSERT_TRUE(typeKeys({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(processEventsUntil([] { return shownWindowNamed(preferencesTitle) == 0; }, 20000))
        << describe(window, other.id());
    EXPECT_FALSE(GnomeDesktop::hasWindow(preferencesTitle));

    ASSERT_TRUE(StatusNotifierTray::click(*item, QStringLiteral("Preferences…")));
    EXPECT_NE(waitForPreferencesInFront(other.id()), 0u)
        << describe(shownWindowNamed(preferencesTitle), other.id());
}

} // namespace
