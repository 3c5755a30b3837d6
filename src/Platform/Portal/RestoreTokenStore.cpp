/*
 * Keeps the ScreenCast restore token in one file under the XDG state directory. load() reads it
 * back and treats a missing, unreadable or blank file as no token. save() replaces the file
 * through a temporary file that is written, synced and renamed over it, and an empty token deletes
 * the file.
 */
#include "Platform/Portal/RestoreTokenStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 maximumTokenLength = 4096;

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        // A write interrupted by a signal is retried and a partial write advances the offset; an
        // error or a zero count fails.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += count;
    }
    return true;
}

} // namespace

RestoreTokenStore::RestoreTokenStore()
    : RestoreTokenStore(defaultFilePath()) {}

RestoreTokenStore::RestoreTokenStore(QString filePath)
    : m_filePath(std::move(filePath)) {}

QString RestoreTokenStore::defaultFilePath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules require.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/sorvane/screencast-restore-token");
}

std::optional<QString> RestoreTokenStore::load() const {
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 4096 bytes are read, and surrounding whitespace, including the newline save()
    // appends, is trimmed.
    const QString token = QString::fromUtf8(file.read(maximumTokenLength)).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

bool RestoreTokenStore::save(const QString& token) const {
    // With no file, removal counts as already done and succeeds.
    if (token.isEmpty())
        return !QFileInfo::exists(m_filePath) || QFile::remove(m_filePath);
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    QByteArray temporary = QFile::encodeName(m_filePath) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // created with mode 0600
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, token.toUtf8() + '\n') && ::fsync(fd) == 0;
    ::close(fd);
    // The temporary file sits in the same folder, so the rename replaces the token in one step and
    // load() sees the old token or the new one, never a partial write. On any failure the
    // temporary file is removed.
    if (!written || ::rename(temporary.constData(), QFile::encodeName(m_filePath).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}
