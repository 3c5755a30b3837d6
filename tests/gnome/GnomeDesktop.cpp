/*
 * Answers questions about the desktop under test by running outside programs (xprop, xdotool and
 * the fixture helper) and parsing what they print into Qt types. Every query goes through run,
 * which waits with a time limit and counts a call as succeeded only on a normal exit with code 0.
 * The fixture wrapper always passes the verb first, then the SORVANE_GNOME_DESKTOP value, then the
 * caller's arguments. A failed or timed-out call gives empty text, so callers get a null or empty
 * value instead of an error.
 */
#include "GnomeDesktop.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace GnomeDesktop {
namespace {

struct Result {
    bool succeeded = false;
    QString out;
};

// On a timeout the process is killed and then waited for again, so the child has ended before the
// QProcess goes out of scope. A timeout returns the default Result, with succeeded false and empty
// output, which callers cannot tell apart from a failed run.
Result run(const QString& program, const QStringList& arguments, int timeoutMs = 60000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            QString::fromUtf8(process.readAllStandardOutput())};
}

Result fixture(const QString& verb, const QStringList& arguments, int timeoutMs = 60000) {
    return run(QStringLiteral(SORVANE_GNOME_FIXTURE),
               QStringList{verb, qEnvironmentVariable("SORVANE_GNOME_DESKTOP")} + arguments, timeoutMs);
}

} // namespace

QSize screenSize() {
    // For example "1920x1080" gives QSize(1920, 1080); a value without exactly one 'x' gives an
    // invalid QSize.
    const QStringList size = qEnvironmentVariable("SORVANE_GNOME_SIZE").split(QLatin1Char('x'));
    return size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
}

QRect workArea() {
    const QString text = run(QStringLiteral("xprop"), {"-root", "_NET_WORKAREA"}).out;
    // The text after the first '=' is split on commas, and only its first four numbers are used.
    // Fewer than four numbers, as when xprop fails, give a null rect.
    const QStringList numbers = text.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    return numbers.size() < 4
               ? QRect()
               : QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
}

QList<QRect> xWindows(const QString& title) {
    QList<QRect> places;
    // The title is escaped and anchored, so only windows with exactly this title match, not titles
    // that merely contain it.
    const Result found = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name",
                                                         "^" + QRegularExpression::escape(title) + "$"});
    for (const QString& window : found.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QMap<QString, int> values;
        const Result geometry = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window});
        for (const QString& line : geometry.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            values[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1).toInt();
        places << QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
    }
    return places;
}

QImage screenshot() {
    // The temporary folder is deleted when this function returns, so the file is loaded before
    // then. Converting to RGB32 keeps the pixel formats of both screenshots the same before they
    // are compared.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("screen.png"));
    if (!fixture(QStringLiteral("screenshot"), {file}).succeeded)
        return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

QString input(const QStringList& actions, bool* succeeded) {
    const Result result = fixture(QStringLiteral("input"), actions);
    if (succeeded)
        *succeeded = result.succeeded;
    return result.out;
}

QString focusedWindow() {
    return input({QStringLiteral("focused")}).trimmed();
}

bool hasWindow(const QString& title) {
    // The title is the second tab-separated field of each line the helper prints.
    for (const QString& line : input({QStringLiteral("windows")}).split(QLatin1Char('\n')))
        if (line.section(QLatin1Char('\t'), 1, 1) == title)
            return true;
    return false;
}

bool waitForFocusedWindow(const QString& title, int seconds) {
    bool succeeded = false;
    input({QStringLiteral("wait-window"), title, QString::number(seconds)}, &succeeded);
    return succeeded;
}

bool grantScreenCast(const QString& tokenFile) {
    return fixture(QStringLiteral("grant-screencast"), {tokenFile}).succeeded;
}

bool acceptScreenCast(int seconds) {
    // The time limit is the fixture's own wait plus 30 seconds, so run does not kill it before
    // that wait ends. For example, 60 seconds gives 90000 ms.
    return fixture(QStringLiteral("accept-screencast"), {QString::number(seconds)}, (seconds + 30) * 1000)
        .succeeded;
}

bool refuseScreenCast(int seconds) {
    return fixture(QStringLiteral("refuse-screencast"), {QString::number(seconds)}, (seconds + 30) * 1000)
        .succeeded;
}

void keep(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("SORVANE_SCREENSHOTS");
    // When the variable is unset or empty, nothing is saved.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace GnomeDesktop
