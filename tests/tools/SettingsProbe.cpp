// A small program over the real settings store, for the settings fault tests:
//   settings-probe read FILE           prints the three persisted settings, one "key=value" line each
//   settings-probe set FILE KEY VALUE  assigns one setting; exit 3 and the error on stdout when not saved
//   settings-probe flip FILE           assigns the settings in an endless fixed sequence (see flipStep),
//                                      printing the number of every assignment that has returned
// FILE "-" is the standard location under $XDG_CONFIG_HOME. Logs go to standard error as in the app.
#include "Services/Settings/AppSettings.h"
#include "Utilities/Log.h"
#include "support/FakeLoginItems.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The two combinations `flip` alternates between.
const KeyCombo flipCombos[2] = {KeyCombo{40, KeyCombo::optionKey, QStringLiteral("K")},
                                KeyCombo{96, 0, QStringLiteral("F5")}};

QString text(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void printLine(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    // Unbuffered, so that a reader sees every line that was printed before the process was killed.
    [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size()));
}

int read(const AppSettings& settings) {
    printLine(QStringLiteral("hotKeyEnabled=") + text(settings.hotKeyEnabled.get()));
    printLine(QStringLiteral("autoStartWatching=") + text(settings.autoStartWatching.get()));
    printLine(QStringLiteral("toggleHotKey=") + QString::fromUtf8(settings.toggleHotKey.get().toJson()));
    return 0;
}

int set(AppSettings& settings, const QString& key, const QString& value) {
    if (key == QLatin1String("hotKeyEnabled"))
        settings.hotKeyEnabled.set(value == QLatin1String("true"));
    else if (key == QLatin1String("autoStartWatching"))
        settings.autoStartWatching.set(value == QLatin1String("true"));
    else if (key == QLatin1String("toggleHotKey"))
        settings.toggleHotKey.set(KeyCombo::fromJson(value.toUtf8()).value_or(KeyCombo::defaultToggle()));
    else
        return 2;
    if (const std::optional<Error>& error = settings.lastWriteError()) {
        printLine(QStringLiteral("not saved: ") + error->localizedDescription);
        return 3;
    }
    printLine(QStringLiteral("saved"));
    return 0;
}

// Assignment number `step` (from 1): the key is step % 3, the value alternates every three steps.
void flipStep(AppSettings& settings, long step) {
    const bool value = (step / 3) % 2 == 0;
    switch (step % 3) {
    case 0:
        settings.hotKeyEnabled.set(value);
        break;
    case 1:
        settings.autoStartWatching.set(value);
        break;
    default:
        settings.toggleHotKey.set(flipCombos[value ? 0 : 1]);
        break;
    }
}

int flip(AppSettings& settings) {
    printLine(QStringLiteral("ready"));
    for (long step = 1;; ++step) {
        flipStep(settings, step);
        printLine(QString::number(step));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Under a file-size limit (prlimit --fsize) a write then fails with EFBIG, as on a full disk, instead
    // of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    Log::installMessageHandler();
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3)
        return 2;
    const QString path = arguments[2] == QLatin1String("-") ? AppSettings::standardFilePath() : arguments[2];
    AppSettings settings(path, std::make_shared<FakeLoginItems>());
    const QString& command = arguments[1];
    if (command == QLatin1String("read"))
        return read(settings);
    if (command == QLatin1String("set") && arguments.size() == 5)
        return set(settings, arguments[3], arguments[4]);
    if (command == QLatin1String("flip"))
        return flip(settings);
    return 2;
}
