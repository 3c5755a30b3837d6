#include "Actions/XdgOpenLauncher.h"
#include "support/EventLoop.h"
#include "support/Files.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// xdg-open stand-ins first on PATH, each writing its arguments, NUL-terminated, to a record beside it.
class XdgOpenLauncherTest : public ::testing::Test {
protected:
    XdgOpenLauncherTest()
        : m_path(qgetenv("PATH")) {}
    ~XdgOpenLauncherTest() override { qputenv("PATH", m_path); }

    // Puts an xdg-open that records its arguments and then runs `then` first on PATH.
    void installXdgOpen(const QString& then) {
        const QString script =
            QStringLiteral(
                "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > \"%1.part\"\n"
                "mv \"%1.part\" \"%1\"\n%2\n")
                .arg(record(), then);
        ASSERT_TRUE(writeFile(scratch.filePath(QStringLiteral("bin/xdg-open")), script.toUtf8()));
        QFile::setPermissions(scratch.filePath(QStringLiteral("bin/xdg-open")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", scratch.filePath(QStringLiteral("bin")).toUtf8() + ':' + m_path);
    }

    QString record() const { return scratch.filePath(QStringLiteral("opened")); }

    QTemporaryDir scratch;
    XdgOpenLauncher launcher;
    int failures = 0;

private:
    const QByteArray m_path;
};

const QUrl hostile(QStringLiteral("https://example.com/a?r=$(touch%20x);s&t='q' \"x\"#b\u00F6l"));

TEST_F(XdgOpenLauncherTest, HandsTheEncodedAddressAsTheOneArgumentAndIsQuietWhenItOpens) {
    installXdgOpen(QStringLiteral("exit 0"));
    launcher.onFailure = [this] {
        ++failures;
    };
    LogCapture log;
    launcher.open(hostile);
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(record()); }, 15000));
    EXPECT_EQ(readFile(record()), hostile.toEncoded() + '\0');
    processEventsFor(300);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(log.lines().join(u'\n'));
}

// xdg-open's own exit codes when no browser is found or none starts, a browser that crashes at once, and
// no xdg-open at all: each is told once, and the log names no address.
TEST_F(XdgOpenLauncherTest, AnOpenerThatFailsOrIsMissingIsToldWithoutTheAddress) {
    for (const QString& then :
         {QStringLiteral("exit 3"), QStringLiteral("exit 4"), QStringLiteral("kill -SEGV $$"), QString()}) {
        SCOPED_TRACE(then.toStdString());
        QFile::remove(record());
        if (then.isEmpty())
            qputenv("PATH", scratch.filePath(QStringLiteral("nothing")).toUtf8());
        else
            installXdgOpen(then);
        int told = 0;
        launcher.onFailure = [&] {
            ++told;
        };
        LogCapture log;
        launcher.open(hostile);
        ASSERT_TRUE(processEventsUntil([&] { return told > 0; }, 15000));
        processEventsFor(200);
        EXPECT_EQ(told, 1);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("Popup: Bağlantı açılamadı: xdg-open")))
            << qPrintable(log.lines().front());
        EXPECT_FALSE(log.contains(QStringLiteral("example.com")));
    }
}

} // namespace
