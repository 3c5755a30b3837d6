/*
 * Helpers that read the headless desktop's state and drive sway. The pids file and the logs are
 * read from the folder named by SORVANE_WAYLAND_DESKTOP, and sway is driven by running swaymsg.
 * ChangingScreen runs a thread that cycles the output's background until it is destroyed.
 * StreamRecorder hands out stream callbacks that write shared state under one mutex and wake
 * waiters through one condition variable.
 */
#include "WaylandDesktop.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace WaylandDesktop {

// Each pids line is expected as "name pid" with one space between them. Other lines are skipped,
// the first match wins, and 0 means the file or the name is missing.
qint64 processId(const QString& name) {
    QFile pids(qEnvironmentVariable("SORVANE_WAYLAND_DESKTOP") + QStringLiteral("/pids"));
    if (!pids.open(QIODevice::ReadOnly))
        return 0;
    while (!pids.atEnd()) {
        const QList<QByteArray> fields = pids.readLine().trimmed().split(' ');
        if (fields.size() == 2 && QString::fromUtf8(fields[0]) == name)
            return fields[1].toLongLong();
    }
    return 0;
}

int countInLog(const QString& log, const QByteArray& text) {
    QFile file(qEnvironmentVariable("SORVANE_WAYLAND_DESKTOP") + QStringLiteral("/logs/") + log);
    // A result of -1 tells a missing log apart from a log without the text.
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(text)) : -1;
}

bool swaymsg(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("swaymsg"), arguments);
    // A run still going after 10 s counts as failure.
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

QSize outputSize() {
    QProcess process;
    process.start(QStringLiteral("swaymsg"),
                  {QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    const QJsonArray outputs = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    // Only the first output is read; a missing width or height becomes 0 through toInt.
    const QJsonObject mode = outputs.first().toObject().value(QStringLiteral("current_mode")).toObject();
    return {mode.value(QStringLiteral("width")).toInt(), mode.value(QStringLiteral("height")).toInt()};
}

} // namespace WaylandDesktop

ChangingScreen::ChangingScreen(std::chrono::milliseconds period)
    : m_thread([this, period] {
        const QStringList colours{QStringLiteral("#205080"), QStringLiteral("#802050"),
                                  QStringLiteral("#508020")};
        std::unique_lock lock(m_mutex);
        for (int turn = 0; !m_stopping; ++turn) {
            // The lock is released while swaymsg runs, so the destructor can set m_stopping
            // without waiting for the process.
            lock.unlock();
            // Colours cycle by turn; for example, turn 4 gives 4 % 3 = 1, which is "#802050".
            WaylandDesktop::swaymsg({QStringLiteral("output"), QStringLiteral("HEADLESS-1"),
                                     QStringLiteral("bg"), colours[turn % colours.size()],
                                     QStringLiteral("solid_color")});
            lock.lock();
            // The predicate ends the wait early once stopping is set, instead of sleeping the full
            // period.
            m_wake.wait_for(lock, period, [this] { return m_stopping; });
        }
    }) {}

ChangingScreen::~ChangingScreen() {
    {
        const std::lock_guard lock(m_mutex);
        // The flag is set under the lock before notifying, so the thread cannot check it and then
        // miss the wake-up.
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

DisplayStream::Callbacks StreamRecorder::callbacks(std::function<void(const Frame&)> inspect) {
    DisplayStream::Callbacks callbacks;
    callbacks.onImage = [this, inspect](ImageRows& image) {
        const Frame frame = image.rows(0, image.height());
        // inspect runs before the lock is taken, so a slow inspector does not block waiters or
        // getters.
        if (inspect)
            inspect(frame);
        const std::lock_guard lock(m_mutex);
        m_times.push_back(Clock::now());
        m_width = frame.width;
        m_height = frame.height;
        m_changed.notify_all();
    };
    callbacks.onStill = [this] {
        const std::lock_guard lock(m_mutex);
        ++m_stills;
    };
    callbacks.onEnded = [this](const QString& reason) {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_endReason = reason;
        m_changed.notify_all();
    };
    return callbacks;
}

bool StreamRecorder::waitForImages(std::size_t count, std::chrono::seconds timeout) {
    std::unique_lock lock(m_mutex);
    // The predicate also stops waiting when the stream ends. The second check then returns false
    // for too few images, for example 3 images seen when 5 were asked for.
    return m_changed.wait_for(lock, timeout, [&] { return m_times.size() >= count || m_ended; }) &&
           m_times.size() >= count;
}

bool StreamRecorder::waitForEnd(std::chrono::seconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_ended; });
}

std::vector<StreamRecorder::Clock::time_point> StreamRecorder::imageTimes() const {
    const std::lock_guard lock(m_mutex);
    // A copy is returned, so callers can read it while callbacks keep appending.
    return m_times;
}

QString StreamRecorder::endReason() const {
    const std::lock_guard lock(m_mutex);
    return m_endReason;
}

int StreamRecorder::stills() const {
    const std::lock_guard lock(m_mutex);
    return m_stills;
}

int StreamRecorder::width() const {
    const std::lock_guard lock(m_mutex);
    return m_width;
}

int StreamRecorder::height() const {
    const std::lock_guard lock(m_mutex);
    return m_height;
}
