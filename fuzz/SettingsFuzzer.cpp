// Reads an arbitrary settings file: the input is written as the INI file, a store is opened over it and
// every property is read. Reading must not crash, must not report a failed write, and must leave the file
// exactly as it was.
#include "Services/Settings/AppSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

class NoLoginItems : public LoginItemService {
public:
    std::optional<Error> registerItem() override { return std::nullopt; }
    std::optional<Error> unregisterItem() override { return std::nullopt; }
    Status status() const override { return Status::notRegistered; }
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

// A new file name for every input: QSettings caches parsed files by name and would otherwise skip
// re-reading a file rewritten within the same second with the same size.
QString nextFilePath() {
    static QTemporaryDir folder;
    static int count = 0;
    return folder.filePath(QStringLiteral("Sorvane-%1.conf").arg(++count));
}

void readEveryProperty(const AppSettings& settings) {
    (void)settings.hotKeyEnabled.get();
    (void)settings.toggleHotKey.get().displayString();
    (void)settings.autoStartWatching.get();
    (void)settings.isRecordingShortcut.get();
    (void)settings.hotKeyError.get();
    (void)settings.launchAtLogin.get();
    (void)settings.launchAtLoginMessage.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = nextFilePath();
    writeFile(path, bytes);
    {
        const AppSettings settings(path, std::make_shared<NoLoginItems>());
        readEveryProperty(settings);
        if (settings.lastWriteError())
            std::abort();
    }
    if (readFile(path) != bytes)
        std::abort();
    QFile::remove(path);
    return 0;
}
