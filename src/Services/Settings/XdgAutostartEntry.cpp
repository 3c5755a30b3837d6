/*
 * Writes, removes and inspects the application's XDG autostart desktop entry. registerItem writes
 * the whole entry through QSaveFile, status reads it back and counts it enabled unless its main
 * group holds Hidden=true, and correctStaleEntry compares the stored Exec value with execArgument
 * for the configured executable, rewriting the entry when they differ. The Exec value is escaped
 * in two stages, quoting first and then desktop-entry string escaping. Only the [Desktop Entry]
 * group is parsed.
 */
#include "Services/Settings/XdgAutostartEntry.h"

#include "Utilities/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString entryName = QStringLiteral(SORVANE_APP_ID ".desktop");

// Inside a quoted Exec argument ", `, $ and \ take a backslash; the whole line is then a desktop-entry
// string, where a backslash is written twice and line breaks and tabs as escapes; % is written twice.
QString escapeForQuotes(const QString& argument) {
    QString escaped;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

QString escapeAsString(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        // The backslashes added by escapeForQuotes are doubled here too, so the two stages must
        // run in this order.
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'%')
            escaped += QStringLiteral("%%");
        else
            escaped += c;
    }
    return escaped;
}

// The value of `key` in the [Desktop Entry] group, if the entry has one.
std::optional<QByteArray> mainGroupValue(const QByteArray& entry, const QByteArray& key) {
    bool inMainGroup = false;
    // Lines are trimmed, so indentation and a CRLF's carriage return do not affect matching; any
    // other group header turns inMainGroup off, so a same-named key in a later group is ignored,
    // and the first match wins.
    for (const QByteArray& rawLine : entry.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        // equals > 0 skips lines with no '=' and lines whose key would be empty.
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

bool isHidden(const QByteArray& entry) {
    // A missing Hidden key, or any value other than exactly true, counts as not hidden.
    return mainGroupValue(entry, "Hidden") == "true";
}

} // namespace

XdgAutostartEntry::XdgAutostartEntry(QString autostartDirectory, QString executable)
    : m_directory(std::move(autostartDirectory))
    , m_executable(std::move(executable)) {}

QString XdgAutostartEntry::standardDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

QString XdgAutostartEntry::entryPath() const {
    return m_directory + u'/' + entryName;
}

// Example: /opt/a"b becomes /opt/a\"b, is wrapped as "/opt/a\"b", and then its backslash is
// doubled, giving "/opt/a\\"b".
QString XdgAutostartEntry::execArgument(const QString& executable) {
    return escapeAsString(u'"' + escapeForQuotes(executable) + u'"');
}

QByteArray XdgAutostartEntry::entryText() const {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Sorvane\n"
                          "Comment=Ekrandaki QR kodlarını bulur\n"
                          "Exec=%1\n"
                          "Icon=" SORVANE_APP_ID "\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(m_executable))
        .toUtf8();
}

std::optional<Error> XdgAutostartEntry::registerItem() {
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(m_directory))
        return Error{errorCannotWrite, QStringLiteral("%1 klasörü oluşturulamadı").arg(m_directory)};
    QSaveFile file(entryPath());
    // QSaveFile replaces the entry only on commit, so a failed write leaves any earlier entry as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText()) < 0 || !file.commit())
        return Error{errorCannotWrite,
                     QStringLiteral("%1 yazılamadı (%2)").arg(entryPath(), file.errorString())};
    return std::nullopt;
}

std::optional<Error> XdgAutostartEntry::unregisterItem() {
    QFile file(entryPath());
    // A missing entry already means unregistered, so that case succeeds without removing anything.
    if (file.exists() && !file.remove())
        return Error{errorCannotRemove,
                     QStringLiteral("%1 silinemedi (%2)").arg(entryPath(), file.errorString())};
    return std::nullopt;
}

LoginItemService::Status XdgAutostartEntry::status() const {
    QFile file(entryPath());
    // An entry that cannot be opened counts the same as a missing one.
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    return isHidden(file.readAll()) ? Status::notRegistered : Status::enabled;
}

std::optional<Error> XdgAutostartEntry::correctStaleEntry() {
    QFile file(entryPath());
    // No readable entry means nothing to correct, and no error.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray entry = file.readAll();
    file.close();
    // Compared as trimmed UTF-8 bytes, the form mainGroupValue returns, so an entry that entryText
    // wrote for the same executable matches exactly.
    const QByteArray wanted = execArgument(m_executable).toUtf8();
    if (isHidden(entry) || mainGroupValue(entry, "Exec") == wanted)
        return std::nullopt;
    // The whole entry is written anew from entryText; any error is logged and also returned.
    std::optional<Error> error = registerItem();
    if (error)
        qCWarning(Log::app()).noquote()
            << "Otomatik başlatma girdisi düzeltilemedi:" << error->localizedDescription;
    else
        qCInfo(Log::app()).noquote() << "Otomatik başlatma girdisi düzeltildi:" << m_executable;
    return error;
}
