/*
 * Reads and drives the headless KDE desktop through command-line helpers and files under
 * SORVANE_KDE_DESKTOP. The window list comes from parsing kwin-windows output, X window geometry
 * from xwininfo, the screen size from xdpyinfo, screenshots from spectacle and input from
 * kwin-fake-input. storeGrantedScreenCast writes the token given in the environment into the
 * sorvane folder under XDG_STATE_HOME. DesktopProcess starts a program with extra environment
 * entries, merges its output and errors into a log file under logs, and stops it when destroyed.
 */
#include "KdeDesktop.h"

#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace KdeDesktop {

namespace {

// One line of kwin-windows:
//   window class=CLASS geometry=X,Y,WxH fullScreen=BOOL active=BOOL keepAbove=BOOL x11=BOOL caption=TEXT
std::optional<Window> parseWindow(const QString& line) {
    // keepAbove is matched but not kept, and the caption takes the rest of the line, spaces
    // included; "window class=a geometry=-5,0,10x20 fullScreen=false active=true keepAbove=false
    // x11=true caption=My Win" gives a 10x20 rectangle at (-5,0), fullScreen false, active and x11
    // true.
    static const QRegularExpression pattern(QStringLiteral(
        "^window class=(\\S*) geometry=(-?\\d+),(-?\\d+),(\\d+)x(\\d+) fullScreen=(\\w+) active=(\\w+) "
        "keepAbove=\\w+ x11=(\\w+) caption=(.*)$"));
    const QRegularExpressionMatch match = pattern.match(line);
    // Lines outside the format, such as the trailing empty one, are dropped.
    if (!match.hasMatch())
        return std::nullopt;
    auto number = [&](int field) {
        return match.captured(field).toInt();
    };
    auto flag = [&](int field) {
        return match.captured(field) == QLatin1String("true");
    };
    return Window{match.captured(1), match.captured(9), QRect(number(2), number(3), number(4), number(5)),
                  flag(6),           flag(7),           flag(8)};
}

bool matches(const Window& window, const QString& name, bool byClass) {
    return (byClass ? window.className : window.caption) == name;
}

} // namespace

std::vector<Window> windows() {
    const ProcessResult listed = runProcess(QStringLiteral("kwin-windows"), {});
    std::vector<Window> found;
    for (const QString& line : QString::fromUtf8(listed.standardOutput).split(QLatin1Char('\n')))
        if (const std::optional<Window> window = parseWindow(line))
            found.push_back(*window);
    return found;
}

// Searches from the end, so when several windows share the name the one listed last wins.
std::optional<Window> findWindow(const QString& name, bool byClass) {
    const std::vector<Window> all = windows();
    for (auto window = all.rbegin(); window != all.rend(); ++window)
        if (matches(*window, name, byClass))
            return *window;
    return std::nullopt;
}

// The title is escaped so that its regex characters match literally; only the first match in the
// tree counts, and the absolute position after the relative one becomes the rectangle's origin.
std::optional<QRect> x11WindowGeometry(const QString& title) {
    // xwininfo -tree lists each window as: ID "TITLE": ("NAME" "CLASS")  WxH+X+Y  +ABSX+ABSY
    const QRegularExpression line(
        QStringLiteral("\"") + QRegularExpression::escape(title) +
        QStringLiteral("\":.* (\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+ +\\+(-?\\d+)\\+(-?\\d+)"));
    const QString tree = QString::fromUtf8(
        runProcess(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
            .standardOutput);
    const QRegularExpressionMatch match = line.match(tree);
    if (!match.hasMatch())
        return std::nullopt;
    return QRect(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                 match.captured(2).toInt());
}

// Output without the dimensions line gives QSize(0, 0).
QSize screenSize() {
    const QString info = QString::fromUtf8(runProcess(QStringLiteral("xdpyinfo"), {}).standardOutput);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("dimensions:\\s+(\\d+)x(\\d+) pixels")).match(info);
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

bool fakeInput(const QStringList& arguments) {
    return runProcess(QStringLiteral("kwin-fake-input"), arguments).exitCode == 0;
}

// The old file is removed first, so a failed spectacle run gives a null image rather than an
// earlier shot.
QImage screenshot(const QString& name) {
    const QString folder = path(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    QFile::remove(file);
    runProcess(QStringLiteral("spectacle"),
               {QStringLiteral("--background"), QStringLiteral("--nonotify"), QStringLiteral("--fullscreen"),
                QStringLiteral("--output"), file});
    return QImage(file);
}

// An unset variable gives a path from the root, e.g. "/screenshots".
QString path(const QString& relative) {
    return qEnvironmentVariable("SORVANE_KDE_DESKTOP") + QLatin1Char('/') + relative;
}

// The folder is restricted to its owner before the token is written; false when any step fails,
// including an unset or empty token, since writing zero bytes does not count.
bool storeGrantedScreenCast() {
    const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/sorvane");
    QFile token(folder + QStringLiteral("/screencast-restore-token"));
    return QDir().mkpath(folder) &&
           QFile::setPermissions(folder,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) &&
           token.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           token.write(qgetenv("SORVANE_KDE_SCREENCAST_TOKEN")) > 0;
}

} // namespace KdeDesktop

// Each environment entry is split at its first '=', everything after it being the value, so
// "A=b=c" sets A to "b=c".
DesktopProcess::DesktopProcess(const QString& name, const QString& program, const QStringList& arguments,
                               const QStringList& environment)
    : m_logPath(KdeDesktop::path(QStringLiteral("logs/") + name + QStringLiteral(".log"))) {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : environment)
        variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    m_process.setProcessEnvironment(variables);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_logPath);
    m_process.start(program, arguments);
    m_process.waitForStarted(10000);
}

// Sends SIGTERM, kills the process if it has not ended within 5 s, then waits up to 5 s more.
DesktopProcess::~DesktopProcess() {
    if (!isRunning())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// A timeout or a crash gives -1, the same as an exit code of -1.
int DesktopProcess::waitForExit(int timeoutMs) {
    if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

// Rereads the whole log on each call; an unreadable file gives an empty string.
QString DesktopProcess::log() const {
    QFile file(m_logPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
