// The X server goes away under a running Sorvane: `sorvane watch` and the whole application each run on a
// headless desktop of their own (tools/headless-desktop.sh), the test kills that desktop's Xvfb while they
// watch, and checks that they end by themselves, cleanly, and leave no shared-memory segment behind.
#include "support/EventLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

const QString desktopScript = QStringLiteral(SORVANE_SOURCE_DIR "/tools/headless-desktop.sh");

// A desktop started and stopped by the test, with the environment its clients need.
class OwnDesktop {
public:
    explicit OwnDesktop(bool withTray) {
        QStringList arguments{QStringLiteral("start"), m_dir.path(), QStringLiteral("--size"),
                              QStringLiteral("1280x800x24")};
        if (!withTray)
            arguments << QStringLiteral("--no-tray");
        m_started = QProcess::execute(desktopScript, arguments) == 0;
    }
    ~OwnDesktop() { QProcess::execute(desktopScript, {QStringLiteral("stop"), m_dir.path()}); }

    bool started() const { return m_started; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QFile file(path(QStringLiteral("env")));
        if (!file.open(QIODevice::ReadOnly))
            return environment;
        static const QRegularExpression exported(QStringLiteral("^export (\\w+)=(.*)$"));
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (const auto match = exported.match(line); match.hasMatch())
                environment.insert(match.captured(1), match.captured(2));
            else if (line == QLatin1String("unset WAYLAND_DISPLAY"))
                environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        return environment;
    }

    // Kills the desktop's X server outright, as a crash would.
    bool killXServer() const {
        QFile pids(path(QStringLiteral("pids")));
        if (!pids.open(QIODevice::ReadOnly))
            return false;
        for (const QString& line : QString::fromUtf8(pids.readAll()).split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.size() == 2 && fields[0] == QLatin1String("xvfb"))
                return ::kill(fields[1].toInt(), SIGKILL) == 0;
        }
        return false;
    }

private:
    QTemporaryDir m_dir;
    bool m_started = false;
};

// The SysV shared-memory segments that process `pid` has attached.
QStringList attachedSegments(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList ids;
    static const QRegularExpression segment(QStringLiteral("^\\S+ \\S+ \\S+ \\S+ (\\d+)\\s+/SYSV"));
    for (const QString& line : QString::fromLatin1(maps.readAll()).split(QLatin1Char('\n')))
        if (const auto match = segment.match(line); match.hasMatch())
            ids << match.captured(1);
    return ids;
}

// The ids of every shared-memory segment on the system (`ipcs -m`).
QStringList systemSegments() {
    QProcess ipcs;
    ipcs.start(QStringLiteral("ipcs"), {QStringLiteral("-m")});
    ipcs.waitForFinished();
    QStringList ids;
    static const QRegularExpression row(QStringLiteral("^0x[0-9a-f]+\\s+(\\d+)\\s"));
    for (const QString& line : QString::fromLatin1(ipcs.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (const auto match = row.match(line); match.hasMatch())
            ids << match.captured(1);
    return ids;
}

// Which of `segments` still exist. The killed X server's own attachments go away with its process, which the
// kernel may finish tearing down a moment after our process has ended: give it a few seconds.
QStringList segmentsLeft(const QStringList& segments) {
    QStringList left;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QStringList remaining = systemSegments();
        left.clear();
        for (const QString& id : segments)
            if (remaining.contains(id))
                left << id;
        if (left.isEmpty())
            break;
        QThread::msleep(100);
    }
    return left;
}

struct Ending {
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    qint64 msAfterDeath = -1; // from the kill to the end
    QString log;
};

// Starts `arguments` on the desktop, waits for `watchingLine` in its log, kills the X server, and waits for
// the process to end by itself (ending it with SIGTERM, then SIGKILL, if it does not). `segments` receives
// what the process had attached while watching.
Ending runUntilTheXServerDies(OwnDesktop& desktop, const QStringList& arguments, const QString& watchingLine,
                              QStringList& segments) {
    QProcess process;
    process.setProcessEnvironment(desktop.environment());
    process.start(QStringLiteral(SORVANE_EXECUTABLE), arguments);
    QString log;
    const bool watching = processEventsUntil(
        [&] {
            log += QString::fromUtf8(process.readAllStandardError());
            return log.contains(watchingLine) || process.state() == QProcess::NotRunning;
        },
        30000);
    EXPECT_TRUE(watching && process.state() == QProcess::Running) << qPrintable(log);
    // The stream attaches its segment once it runs; give it the first frames.
    processEventsUntil([&] { return !attachedSegments(process.processId()).isEmpty(); }, 10000);
    segments = attachedSegments(process.processId());

    EXPECT_TRUE(desktop.killXServer());
    QElapsedTimer sinceDeath;
    sinceDeath.start();
    Ending ending;
    ending.ended = processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 30000);
    ending.msAfterDeath = sinceDeath.elapsed();
    if (!ending.ended) {
        process.terminate();
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    ending.status = process.exitStatus();
    ending.exitCode = process.exitCode();
    ending.log = log + QString::fromUtf8(process.readAllStandardError());
    return ending;
}

TEST(XServerDeath, WatchCommandEndsWithOneSayingWhyAndLeavesNoSharedMemory) {
    OwnDesktop desktop(false);
    ASSERT_TRUE(desktop.started());
    QStringList segments;
    const Ending ending = runUntilTheXServerDies(desktop, {QStringLiteral("watch")},
                                                 QStringLiteral("Ekran yakalama başladı ("), segments);
    EXPECT_FALSE(segments.isEmpty()) << "the X11 stream attached no shared memory";
    EXPECT_TRUE(ending.ended) << "still running after the X server died\n" << qPrintable(ending.log);
    ::testing::Test::RecordProperty("msFromDeathToExit", int(ending.msAfterDeath));
    EXPECT_EQ(ending.status, QProcess::NormalExit) << qPrintable(ending.log);
    EXPECT_EQ(ending.exitCode, 1) << qPrintable(ending.log);
    EXPECT_TRUE(ending.log.contains(QStringLiteral("Akış hatayla durdu: "))) << qPrintable(ending.log);
    static const QRegularExpression why(
        QStringLiteral("^sorvane watch: :\\d+ ekranının X sunucusuyla bağlantı koptu$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(ending.log.contains(why)) << qPrintable(ending.log);
    EXPECT_EQ(segmentsLeft(segments), QStringList()) << "shared-memory segments outlived the X server";
}

TEST(XServerDeath, TheApplicationEndsWithItsDisplayAndLeavesNoSharedMemory) {
    OwnDesktop desktop(true);
    ASSERT_TRUE(desktop.started());
    QDir().mkpath(desktop.path(QStringLiteral("config/Sorvane")));
    QFile settings(desktop.path(QStringLiteral("config/Sorvane/Sorvane.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nautoStartWatching=true\n");
    settings.close();

    QStringList segments;
    const Ending ending =
        runUntilTheXServerDies(desktop, {}, QStringLiteral("Ekran yakalama başladı ("), segments);
    EXPECT_FALSE(segments.isEmpty()) << "the X11 stream attached no shared memory";
    EXPECT_TRUE(ending.ended) << qPrintable(ending.log);
    // Qt ends the process when its display connection breaks; it must not crash on the way.
    EXPECT_EQ(ending.status, QProcess::NormalExit) << qPrintable(ending.log);
    EXPECT_EQ(segmentsLeft(segments), QStringList()) << "shared-memory segments outlived the X server";
}

} // namespace
