#pragma once

#include "Utilities/WallClock.h"

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <mutex>

// Decides per payload whether a code may be shown now: a payload admitted less than `cooldown` seconds ago
// is refused. A payload is forgotten once its window has passed, so the tracker holds only the payloads of
// the last `cooldown` seconds however many codes go by. Safe to call from the frame thread and the stop
// task at the same time.
class CooldownTracker {
public:
    using Clock = std::function<double()>; // seconds since the Unix epoch

    explicit CooldownTracker(double cooldown, Clock clock = wallClockNow);

    bool shouldPresent(const QString& payload);
    void reset();

    // How many payloads it remembers now.
    qsizetype trackedCount();

private:
    void forgetExpired(double now);

    const double m_cooldown;
    const Clock m_clock;
    std::mutex m_lock;
    QHash<QString, double> m_lastPresented;           // keyed by the canonical form of the payload
    std::multimap<double, QString> m_byAdmissionTime; // the same entries, oldest first
};
