// The tray icon in waybar's tray on the headless Wayland desktop (sway), with Sorvane on Qt's native Wayland
// platform: the bar starts after the application and restarts; the icon stands out on the bar; a left click
// (Activate) opens no window. Set SORVANE_SCREENSHOTS to a folder to keep the screenshots of the bar.
#include "support/EventLoop.h"
#include "support/PanelContrast.h"
#include "support/SorvaneProcess.h"
#include "support/StatusNotifierTray.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

constexpr int barHeight = 28;

// waybar along the top of the screen with nothing but its tray, on a dark bar.
class Waybar {
public:
    Waybar() {
        write(QStringLiteral("config"),
              QStringLiteral(R"({ "layer": "top", "position": "top", "height": %1, "modules-right": ["tray"],
  "tray": { "icon-size": 22 } })")
                  .arg(barHeight));
        write(QStringLiteral("style.css"), QStringLiteral("window#waybar { background: #303030; }"));
    }
    ~Waybar() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    bool start() {
        m_process.start(QStringLiteral("waybar"), {"-c", m_folder.filePath(QStringLiteral("config")), "-s",
                                                   m_folder.filePath(QStringLiteral("style.css"))});
        return processEventsUntil([] { return StatusNotifierTray::watcherAnswers(); }, 20000);
    }

private:
    void write(const QString& name, const QString& text) {
        QFile file(m_folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
    }

    QTemporaryDir m_folder;
    QProcess m_process;
};

QImage screenshot() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("screen.png"));
    QProcess grim;
    grim.start(QStringLiteral("grim"), {file});
    grim.waitForFinished(20000);
    return QImage(file);
}

// Whether sway shows a window of the process.
bool swayShowsAWindowOf(qint64 processId) {
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), {"-t", "get_tree"});
    swaymsg.waitForFinished(20000);
    return swaymsg.readAllStandardOutput().contains(QStringLiteral("\"pid\": %1,").arg(processId).toUtf8());
}

TEST(WaybarTray, IconReachesTheLaterBarStandsOutOnItAndALeftClickOpensNoWindow) {
    qputenv("QT_QPA_PLATFORM", "wayland"); // the application's windows on the desktop, not off screen
    SorvaneProcess app;
    ASSERT_TRUE(app.waitForStart());
    processEventsFor(2000);
    auto bar = std::make_unique<Waybar>();
    ASSERT_TRUE(bar->start());
    const std::optional<StatusNotifierTray::Item> item = StatusNotifierTray::itemOf(app.processId());
    ASSERT_TRUE(item.has_value()) << app.log().toStdString();

    IconOnPanel seen;
    processEventsUntil(
        [&] {
            const QImage screen = screenshot();
            keepScreenshot(screen, QStringLiteral("waybar"));
            return (seen = iconOnTopPanel(screen, barHeight)).ratio() >= 3.0;
        },
        10000);
    std::cout << "waybar: panel " << seen.panel.name().toStdString() << ", icon "
              << seen.ink.name().toStdString() << ", contrast " << seen.ratio() << ":1" << std::endl;
    EXPECT_GE(seen.ratio(), 3.0);

    // The first start's notice goes by itself; then waybar passes a left click on the icon on as Activate.
    ASSERT_TRUE(processEventsUntil([&] { return !swayShowsAWindowOf(app.processId()); }, 15000));
    ASSERT_TRUE(StatusNotifierTray::activate(*item, 1260, 14));
    processEventsFor(1500);
    EXPECT_FALSE(swayShowsAWindowOf(app.processId())) << "a left click opened a window";

    bar = std::make_unique<Waybar>();
    ASSERT_TRUE(bar->start());
    EXPECT_TRUE(StatusNotifierTray::itemOf(app.processId()).has_value()) << "not back after waybar restarted";
}

} // namespace
