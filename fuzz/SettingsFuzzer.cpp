// Reads an arbitrary settings file: the input is written as the INI file, a store is opened over it and
// every property is read. Reading must not crash, must not report a failed write, and must leave the file
// exactly as it was; a later assignment of one setting must keep the others.
#include "Services/Settings/AppSettings.h"
#include "support/FakeLoginItems.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

// A folder in memory where there is one: every write syncs the file to disk.
QString folderTemplate() {
    const QString memory = QStringLiteral("/dev/shm");
    return (QFileInfo(memory).isWritable() ? memory : QDir::tempPath()) +
           QStringLiteral("/sorvane-fuzz-XXXXXX");
}

// A new file name for every input: QSettings caches parsed files by name and would otherwise skip
// re-reading a file rewritten within the same second with the same size.
QString nextFilePath() {
    static QTemporaryDir folder(folderTemplate());
    static int count = 0;
    return folder.filePath(QStringLiteral("Sorvane-%1.conf").arg(++count));
}

void readEveryProperty(const AppSettings& settings) {
    (void)settings.hotKeyEnabled.get();
    (void)settings.toggleHotKey.get().displayString();
    (void)settings.autoStartWatching.get();
    (void)settings.firstStartDone.get();
    (void)settings.isRecordingShortcut.get();
    (void)settings.hotKeyError.get();
    (void)settings.launchAtLogin.get();
    (void)settings.launchAtLoginMessage.get();
}

// Assigning one setting rewrites the whole file: the others must read back as they did before.
void keepsTheOtherSettingsWhenOneIsWritten(const QString& path) {
    bool hotKeyEnabled = false;
    KeyCombo combo;
    bool firstStartDone = false;
    {
        AppSettings settings(path, std::make_shared<FakeLoginItems>());
        hotKeyEnabled = settings.hotKeyEnabled.get();
        combo = settings.toggleHotKey.get();
        firstStartDone = settings.firstStartDone.get();
        settings.autoStartWatching.set(!settings.autoStartWatching.get());
        if (settings.lastWriteError())
            std::abort();
    }
    const AppSettings reopened(path, std::make_shared<FakeLoginItems>());
    if (reopened.hotKeyEnabled.get() != hotKeyEnabled || !(reopened.toggleHotKey.get() == combo) ||
        reopened.firstStartDone.get() != firstStartDone)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = nextFilePath();
    if (!writeFile(path, bytes))
        std::abort();
    {
        const AppSettings settings(path, std::make_shared<FakeLoginItems>());
        readEveryProperty(settings);
        if (settings.lastWriteError())
            std::abort();
    }
    if (!QFile::exists(path) || readFile(path) != bytes)
        std::abort();
    keepsTheOtherSettingsWhenOneIsWritten(path);
    QFile::remove(path);
    return 0;
}
