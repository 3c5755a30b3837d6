/*
 * Reads the process's anonymous resident memory from the kernel's status file.
 */
#include "support/ResidentMemory.h"

#include <QFile>

long residentAnonymousBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The value is in kB: "RssAnon:  1234 kB" gives 1234 × 1024 bytes.
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLong() * 1024;
    }
    // A status file without the line also gives -1.
    return -1;
}
