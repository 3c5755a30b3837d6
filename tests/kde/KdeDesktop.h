#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The headless KDE desktop that tools/headless-kde/headless-kde.sh started for this test.
namespace KdeDesktop {

// A window as KWin knows it.
struct Window {
    QString className;
    QString caption;
    QRect geometry;
    bool fullScreen = false;
    bool active = false;
    bool x11 = false;
};

// KWin's windows, bottom to top.
std::vector<Window> windows();
// The topmost window with this caption (or, with `byClass`, this class), if KWin shows one.
std::optional<Window> findWindow(const QString& name, bool byClass = false);
// Where XWayland shows the mapped X11 window with this title, if it shows one (asks the X server, which is
// quick enough for a window that shows only for a second).
std::optional<QRect> x11WindowGeometry(const QString& title);
// The size of the desktop's one output.
QSize screenSize();

// Sends input through KWin's fake-input protocol ({"type", "ls"}, {"key", "28"}); false when it failed.
bool fakeInput(const QStringList& arguments);

// The whole screen as KWin renders it, taken by spectacle; also kept as DIR/screenshots/NAME.png.
QImage screenshot(const QString& name);

// A file or folder inside the desktop's folder (DIR/...).
QString path(const QString& relative);

// Stores the screen-cast restore token the desktop granted where Sorvane keeps its token, so that starting
// to watch shows no sharing dialog.
bool storeGrantedScreenCast();

} // namespace KdeDesktop

// A program started on the desktop and ended (SIGTERM, then SIGKILL) when this goes away; its output goes
// to DIR/logs/NAME.log.
class DesktopProcess {
public:
    DesktopProcess(const QString& name, const QString& program, const QStringList& arguments,
                   const QStringList& environment = {});
    ~DesktopProcess();
    DesktopProcess(const DesktopProcess&) = delete;
    DesktopProcess& operator=(const DesktopProcess&) = delete;

    qint64 processId() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    // Waits up to `timeoutMs` for the program to end by itself; its exit code, or -1.
    int waitForExit(int timeoutMs);
    QString log() const;

private:
    QProcess m_process;
    QString m_logPath;
};
