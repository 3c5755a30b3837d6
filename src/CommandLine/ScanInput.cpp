#include "CommandLine/ScanInput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ScanInput {
namespace {

QString reasonFor(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("no such file");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    default:
        return qt_error_string(error);
    }
}

std::variant<QByteArray, QString> checkedSize(const struct stat& status) {
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    if (status.st_size > maxFileSize)
        return QStringLiteral("file too large");
    return QByteArray();
}

// Reads up to `size` bytes (the file may shrink while it is read).
std::variant<QByteArray, QString> readAll(int descriptor, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = read(descriptor, bytes.data() + done, size_t(size - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return reasonFor(errno);
        if (count == 0)
            break;
        done += count;
    }
    bytes.truncate(done);
    return bytes;
}

// Reads until the end, or until more than maxFileSize bytes came.
std::variant<QByteArray, QString> readToEnd(int descriptor) {
    constexpr qint64 chunk = 1024 * 1024;
    QByteArray bytes;
    while (bytes.size() <= maxFileSize) {
        const qint64 done = bytes.size();
        bytes.resize(done + chunk);
        const ssize_t count = read(descriptor, bytes.data() + done, size_t(chunk));
        bytes.truncate(done + qMax<ssize_t>(count, 0));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return reasonFor(errno);
        if (count == 0)
            return bytes;
    }
    return QStringLiteral("file too large");
}

} // namespace

std::variant<QByteArray, QString> readStandardInput() {
    return readToEnd(STDIN_FILENO);
}

std::variant<QByteArray, QString> readRegularFile(const QByteArray& name) {
    // Look before opening: opening a FIFO waits for a writer, and opening a device may act on it.
    struct stat status {};
    if (stat(name.constData(), &status) != 0)
        return reasonFor(errno);
    if (auto refused = checkedSize(status); std::holds_alternative<QString>(refused))
        return refused;
    const int descriptor = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return reasonFor(errno);
    // The name may have been replaced between the look and the opening: judge what was opened.
    std::variant<QByteArray, QString> result =
        fstat(descriptor, &status) != 0 ? reasonFor(errno) : checkedSize(status);
    if (std::holds_alternative<QByteArray>(result))
        result = readAll(descriptor, status.st_size);
    close(descriptor);
    return result;
}

} // namespace ScanInput
