// `sorvane watch` on a headless Wayland desktop: the session's back ends are the ScreenCast portal and
// PipeWire. Also the portal failing it: absent, refusing, never answering (tests/tools/FakePortal.cpp).
#include "FakePortalProcess.h"
#include "Platform/Portal/PortalScreenPermission.h"
#include "Platform/Portal/RestoreTokenStore.h"
#include "WaylandDesktop.h"
#include "support/ChildProcess.h"
#include "support/EventLoop.h"
#include "support/QrImages.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// `sorvane watch --json` with this desktop's environment plus `extra`; output collected while waiting.
class WatchProcess {
public:
    explicit WatchProcess(const QStringList& extra = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : extra)
            environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(SORVANE_EXECUTABLE),
                        {QStringLiteral("watch"), QStringLiteral("--json")});
    }

    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
        return processEventsUntil(
            [&] {
                m_out += QString::fromUtf8(m_process.readAllStandardOutput());
                m_err += QString::fromUtf8(m_process.readAllStandardError());
                return condition();
            },
            timeoutMs);
    }
    bool waitForLog(const QString& text) {
        return waitFor([&] { return m_err.contains(text); });
    }
    bool waitForExit(int timeoutMs = 60000) {
        return waitFor([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    // The first code printed with `payload`.
    std::optional<QJsonObject> printedCode(const QString& payload) const {
        for (const QString& line : m_out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject code = QJsonDocument::fromJson(line.toUtf8()).object();
            if (code.value(QStringLiteral("payload")) == payload)
                return code;
        }
        return std::nullopt;
    }
    bool printed(const QString& payload) const { return printedCode(payload).has_value(); }
    void terminate() { ::kill(pid_t(m_process.processId()), SIGTERM); }

    QProcess& process() { return m_process; }
    const QString& errorOutput() const { return m_err; }

private:
    QProcess m_process;
    QString m_out, m_err;
};

QString tokenFile() {
    return RestoreTokenStore::defaultFilePath();
}

// imv-wayland showing a picture at its actual size, full screen. Its window opens at the output's size: imv
// centres a picture in the window it has when the picture loads, and keeps that placement when the window
// is made full screen later (which under load it can be).
class FullScreenPicture {
public:
    FullScreenPicture(const QString& picture, QSize screen, const QTemporaryDir& folder) {
        QFile config(folder.filePath(QStringLiteral("imv.config")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(
            QStringLiteral("[options]\nfullscreen = true\nscaling_mode = none\nwidth = %1\nheight = %2\n")
                .arg(screen.width())
                .arg(screen.height())
                .toUtf8());
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("imv_config"), config.fileName());
        m_viewer.setProcessEnvironment(environment);
        m_viewer.start(QStringLiteral("imv-wayland"), {picture});
        EXPECT_TRUE(m_viewer.waitForStarted());
    }
    ~FullScreenPicture() {
        m_viewer.kill();
        m_viewer.waitForFinished();
    }

private:
    QProcess m_viewer;
};

TEST(WaylandWatch, PrintsACodeShownFullScreenAndResumesWithTheStoredToken) {
    QFile::remove(tokenFile());
    const QString payload = QStringLiteral("https://sorvane.example/wayland/watch");
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(makeQrImage(payload, {.moduleSize = 8}).save(image));
    const FullScreenPicture shown(image, WaylandDesktop::outputSize(), folder);

    {
        WatchProcess watch;
        ASSERT_TRUE(watch.waitForLog(QStringLiteral("[App] info: Oturum Wayland")))
            << qPrintable(watch.errorOutput());
        // The 2560x1440 output, reduced to at most 1920 pixels on its longer side.
        ASSERT_TRUE(watch.waitForLog(QStringLiteral("Ekran yakalama başladı (2560x1440, kare 1920x1080)")))
            << qPrintable(watch.errorOutput());
        ASSERT_TRUE(watch.waitFor([&] { return watch.printed(payload); })) << qPrintable(watch.errorOutput());
        watch.terminate();
        ASSERT_TRUE(watch.waitForExit());
        EXPECT_EQ(watch.process().exitCode(), 0);
        EXPECT_TRUE(watch.errorOutput().contains(QStringLiteral("Ekran yakalama durdu")));
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(tokenFile()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(WaylandDesktop::countInLog(QStringLiteral("xdpw.log"), "restore data available"), 0);

    // The next start resumes the permission from the stored token: the portal hands the back end what it
    // kept for it instead of asking.
    WatchProcess again;
    ASSERT_TRUE(again.waitForLog(QStringLiteral("Ekran yakalama başladı")))
        << qPrintable(again.errorOutput());
    EXPECT_EQ(WaylandDesktop::countInLog(QStringLiteral("xdpw.log"), "restore data available"), 1);
    again.terminate();
    ASSERT_TRUE(again.waitForExit());
    EXPECT_EQ(again.process().exitCode(), 0);
}

// Where the dark pixels of `code` shown at `at` lie, as `sorvane watch --json` places a code: in fractions of
// the screen, the origin at its lower-left corner.
QRectF placedOnScreen(const QImage& code, QPoint at, QSize screen) {
    QRect dark;
    for (int y = 0; y < code.height(); ++y) {
        for (int x = 0; x < code.width(); ++x) {
            if (qGray(code.pixel(x, y)) < 128)
                dark |= QRect(x, y, 1, 1);
        }
    }
    dark.translate(at);
    return {double(dark.x()) / screen.width(), 1.0 - double(dark.y() + dark.height()) / screen.height(),
            double(dark.width()) / screen.width(), double(dark.height()) / screen.height()};
}

// Whether the output shows `image` at `at`, dark and light modules alike, as a screenshot takes it.
bool screenShows(const QImage& image, QPoint at) {
    const ProcessResult shot = runProcess(QStringLiteral("grim"),
                                          {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")});
    const QImage screen = QImage::fromData(shot.standardOutput, "PPM");
    if (shot.exitCode != 0 || !screen.rect().contains(QRect(at, image.size())))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((qGray(image.pixel(x, y)) < 128) != (qGray(screen.pixel(at.x() + x, at.y() + y)) < 128))
                return false;
        }
    }
    return true;
}

// Codes of 2 px modules on a 4K output (1.5 px on a smaller one), off the reduction's grid, one in the
// middle and one in the bottom-right corner: about a pixel per module once the frame is reduced to 1920 px,
// where the detector cannot read them, so they are printed only when their parts of the screen are read
// again from the stream's image at full resolution. `sorvane scan` of the same picture reads them as well.
TEST(WaylandWatch, PrintsCodesTooSmallToReadOnceTheFrameIsReduced) {
    const QSize screen = WaylandDesktop::outputSize();
    ASSERT_GT(screen.width(), 1920) << "frames of this output are not reduced";
    struct TinyCode {
        QString payload;
        QImage image;
        QPoint at;
    };
    std::vector<TinyCode> codes;
    for (const char* place : {"middle", "corner"}) {
        const QString payload =
            QStringLiteral("https://sorvane.example/tiny/%1?output=%2").arg(place).arg(screen.width());
        const QImage image = makeTinyScreenCode(payload, screen.width());
        const QSize room = screen - image.size();
        codes.push_back({payload, image,
                         codes.empty() ? QPoint(1201, 601) : QPoint(room.width() - 1, room.height() - 1)});
    }
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("screen.png"));
    const QImage screenshot =
        composeFrame(screen, {{codes[0].image, codes[0].at}, {codes[1].image, codes[1].at}});
    ASSERT_TRUE(screenshot.save(picture));
    ASSERT_EQ(readOnceReduced(screenshot), QStringList());

    // Shown pixel for pixel over the whole output, which is checked before watching starts: a code seen
    // elsewhere would be printed with its box there, and a repeat of it not printed again.
    const FullScreenPicture shown(picture, screen, folder);
    for (const TinyCode& code : codes) {
        ASSERT_TRUE(processEventsUntil([&] { return screenShows(code.image, code.at); }, 30000))
            << "the viewer never showed the picture in place: " << qPrintable(code.payload);
    }
    WatchProcess watch;
    for (const TinyCode& code : codes) {
        SCOPED_TRACE(qPrintable(code.payload));
        ASSERT_TRUE(watch.waitFor([&] { return watch.printed(code.payload); }))
            << qPrintable(watch.errorOutput());
        const QJsonObject box =
            watch.printedCode(code.payload)->value(QStringLiteral("boundingBox")).toObject();
        const QRectF expected = placedOnScreen(code.image, code.at, screen);
        EXPECT_NEAR(box.value(QStringLiteral("x")).toDouble(), expected.x(), 0.002);
        EXPECT_NEAR(box.value(QStringLiteral("y")).toDouble(), expected.y(), 0.002);
        EXPECT_NEAR(box.value(QStringLiteral("width")).toDouble(), expected.width(), 0.002);
        EXPECT_NEAR(box.value(QStringLiteral("height")).toDouble(), expected.height(), 0.002);
    }
    watch.terminate();
    ASSERT_TRUE(watch.waitForExit());

    const ProcessResult scan =
        runProcess(QStringLiteral(SORVANE_EXECUTABLE), {QStringLiteral("scan"), picture});
    ASSERT_EQ(scan.exitCode, 0) << scan.standardError.toStdString();
    for (const TinyCode& code : codes)
        EXPECT_TRUE(scan.standardOutput.contains(code.payload.toUtf8())) << scan.standardOutput.toStdString();
}

// Each case runs in a desktop of its own: it stops one of the desktop's processes while `sorvane watch` runs,
// which then ends with 1 and says why (`reason`, or a line that begins with it).
void expectTheWatchToEndWhenStopped(const QString& process, const QString& reason) {
    WatchProcess watch;
    ASSERT_TRUE(watch.waitForLog(QStringLiteral("Ekran yakalama başladı (")))
        << qPrintable(watch.errorOutput());
    const qint64 pid = WaylandDesktop::processId(process);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    ASSERT_TRUE(watch.waitForExit(20000)) << "still running\n" << qPrintable(watch.errorOutput());
    EXPECT_EQ(watch.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.process().exitCode(), 1);
    EXPECT_TRUE(watch.errorOutput().contains(QStringLiteral("[ScreenCapture] error: Akış hatayla durdu: ")))
        << qPrintable(watch.errorOutput());
    EXPECT_TRUE(watch.errorOutput().contains(QStringLiteral("\nsorvane watch: ") + reason))
        << qPrintable(watch.errorOutput());
}

// The desktop ends the sharing: its screen-cast back end goes, and the stream it fed with it.
TEST(WaylandWatchEnds, WhenTheScreenCastBackEndGoesAway) {
    expectTheWatchToEndWhenStopped(QStringLiteral("xdg-desktop-portal-wlr"),
                                   QStringLiteral("Ekran paylaşımı sona erdi"));
}

TEST(WaylandWatchEnds, WhenThePortalGoesAway) {
    expectTheWatchToEndWhenStopped(QStringLiteral("xdg-desktop-portal"),
                                   QStringLiteral("Masaüstü ekran paylaşımını kapattı"));
}

TEST(WaylandWatchEnds, WhenPipeWireGoesAway) {
    expectTheWatchToEndWhenStopped(QStringLiteral("pipewire"), QStringLiteral("PipeWire bağlantısı koptu: "));
}

// The desktops below have no portal of their own.
TEST(WaylandWatchFailingPortal, ExitsWithOneAndSaysWhy) {
    struct Case {
        const char* portal; // fake portal mode, or none
        const char* says;
    };
    for (const Case& test : {Case{nullptr, "Masaüstü portalı bu hizmeti sunmuyor"},
                             Case{"--refuse", "istek masaüstü tarafından reddedildi"},
                             Case{"--silent", "masaüstü portalı 3 saniye içinde yanıt vermedi"}}) {
        SCOPED_TRACE(test.portal ? test.portal : "no portal");
        std::optional<FakePortalProcess> portal;
        if (test.portal) {
            portal.emplace(QString::fromLatin1(test.portal));
            ASSERT_TRUE(portal->waitUntilOnTheBus());
        }
        WatchProcess watch({QStringLiteral("SORVANE_PORTAL_TIMEOUT_MS=3000")});
        ASSERT_TRUE(watch.waitForExit()) << qPrintable(watch.errorOutput());
        EXPECT_EQ(watch.process().exitCode(), 1);
        EXPECT_TRUE(watch.errorOutput().contains(QStringLiteral("sorvane watch: ")));
        EXPECT_TRUE(watch.errorOutput().contains(QString::fromUtf8(test.says)))
            << qPrintable(watch.errorOutput());
        EXPECT_FALSE(QFile::exists(tokenFile()));
        portal.reset();
        processEventsUntil(
            [] {
                return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                    QStringLiteral("org.freedesktop.portal.Desktop"));
            },
            30000);
    }
}

TEST(WaylandWatchFailingPortal, PermissionRequestGivesUpOnASilentPortalAndKeepsTheLoopRunning) {
    FakePortalProcess portal(QStringLiteral("--silent"));
    ASSERT_TRUE(portal.waitUntilOnTheBus());
    QTemporaryDir folder;
    PortalScreenPermission permission(
        std::make_shared<RestoreTokenStore>(folder.filePath(QStringLiteral("token"))), 2000);

    std::optional<bool> answer, joinedAnswer;
    permission.request([&](bool granted) { answer = granted; });
    bool timerRan = false;
    QTimer::singleShot(200, [&] {
        timerRan = true;
        permission.request([&](bool granted) { joinedAnswer = granted; }); // joins: no second dialog
    });
    EXPECT_FALSE(answer.has_value()) << "nothing waits for the portal";
    EXPECT_TRUE(processEventsUntil([&] { return answer.has_value() && joinedAnswer.has_value(); }, 30000));
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(answer, false);
    EXPECT_EQ(joinedAnswer, false);
    EXPECT_FALSE(permission.isGranted());
}

} // namespace
