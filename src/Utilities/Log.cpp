/*
 * Routes every Qt log message through one handler that writes it as a single escaped line to
 * standard error and, when built with journal support and standard error does not already lead to
 * the journal, also sends it to the journal with its priority and category. It also defines the
 * application's logging categories and strips the application-id prefix from their names in the
 * output. None of it applies until installMessageHandler has been called.
 */
#include "Utilities/Log.h"

#include "Utilities/LineEscaping.h"

#include <QByteArray>
#include <QFileInfo>
#include <cstdio>

#ifdef SORVANE_HAVE_JOURNAL
#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#endif

namespace Log {
namespace {

// sizeof a string literal counts its terminating NUL, so this is the id's length plus one, the
// length of the id with its dot: a 5-character id gives 6.
constexpr auto prefixLength = sizeof(SORVANE_APP_ID); // the id and its dot

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        // Qt's critical level is printed as "error".
        return "error";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

#ifdef SORVANE_HAVE_JOURNAL
int syslogPriority(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return LOG_DEBUG;
    case QtInfoMsg:
        return LOG_INFO;
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
        return LOG_ERR;
    case QtFatalMsg:
        return LOG_CRIT;
    }
    return LOG_INFO;
}

// Standard error already reaches the journal when systemd connected it there.
bool stderrIsJournal() {
    // Absent, or a failing fstat, means no match.
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    struct stat status {};
    if (stream.isEmpty() || fstat(fileno(stderr), &status) != 0)
        return false;
    // JOURNAL_STREAM holds "device:inode" of the stream systemd connected; when it equals standard
    // error's, writing to the journal as well would log each message twice.
    return stream ==
           QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
}

bool journalAvailable() {
    // A static, so the check runs once per process; later changes to standard error or the socket
    // are not seen.
    static const bool available =
        QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket")) && !stderrIsJournal();
    return available;
}
#endif

// Qt's own messages may quote what a file holds (an image reader's colour line, an SVG reference): every
// message is written as one escaped line, whatever it quotes.
void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& rawMessage) {
    // A message with no category is filed under "default"; the category name is escaped like the
    // message.
    const QString category =
        LineEscaping::escaped(categoryName(context.category ? context.category : "default"));
    const QString message = LineEscaping::escaped(rawMessage);
    const QByteArray line = QStringLiteral("sorvane [%1] %2: %3\n")
                                .arg(category, QLatin1String(levelName(type)), message)
                                .toUtf8();
    // The whole line, newline included, goes in one write and is flushed at once.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
#ifdef SORVANE_HAVE_JOURNAL
    if (journalAvailable()) {
        // The journal receives the escaped message, not the raw one.
        sd_journal_send("MESSAGE=%s", message.toUtf8().constData(), "PRIORITY=%d", syslogPriority(type),
                        "SYSLOG_IDENTIFIER=sorvane", "SORVANE_SUBSYSTEM=%s", subsystem, "SORVANE_CATEGORY=%s",
                        category.toUtf8().constData(), nullptr);
    }
#endif
    // Aborts only once both destinations have the line.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

// Each category is a function-local static made on first call, with info as the least severe level
// enabled, so debug messages stay off unless logging rules turn them on.
#define SORVANE_CHANNEL(function, name)                                                                      \
    const QLoggingCategory& function() {                                                                     \
        static const QLoggingCategory category(SORVANE_APP_ID "." name, QtInfoMsg);                          \
        return category;                                                                                     \
    }

SORVANE_CHANNEL(app, "App")
SORVANE_CHANNEL(capture, "ScreenCapture")
SORVANE_CHANNEL(detection, "Detection")
SORVANE_CHANNEL(coordinator, "Coordinator")
SORVANE_CHANNEL(popup, "Popup")

#undef SORVANE_CHANNEL

QString categoryName(const char* qtCategoryName) {
    const QLatin1String name(qtCategoryName);
    // Only the application's own categories lose the prefix ("<id>.App" becomes "App"); any other
    // name, such as "qt.svg", is kept whole.
    if (name.startsWith(QLatin1String(SORVANE_APP_ID ".")))
        return name.sliced(prefixLength);
    return name;
}

void installMessageHandler() {
    // Process-wide: it replaces whatever handler was installed before.
    qInstallMessageHandler(handleMessage);
}

} // namespace Log
