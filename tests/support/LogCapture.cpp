/*
 * Installs a global Qt message handler that appends "Category: text" lines to a mutex-guarded list
 * and passes each message on to the handler it replaced; the destructor puts that handler back.
 */
#include "support/LogCapture.h"

#include "Utilities/Log.h"

#include <QMutex>

namespace {

// Shared by every capture and by whichever thread logs, hence the mutex.
QMutex mutex;
QStringList captured;
QtMessageHandler previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&mutex);
        // A message without a category is filed under "default".
        captured << Log::categoryName(context.category ? context.category : "default") +
                        QStringLiteral(": ") + message;
    }
    // Forwarding keeps the messages visible in the test's own output as well.
    if (previous)
        previous(type, context, message);
}

} // namespace

LogCapture::LogCapture() {
    // Starts empty, dropping lines left by an earlier capture.
    clear();
    previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&mutex);
    return captured;
}

bool LogCapture::contains(const QString& text) const {
    const QStringList all = lines();
    return std::any_of(all.cbegin(), all.cend(), [&](const QString& line) { return line.contains(text); });
}

void LogCapture::clear() {
    QMutexLocker lock(&mutex);
    captured.clear();
}
