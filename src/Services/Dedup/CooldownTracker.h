#pragma once

#include "Utilities/WallClock.h"

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

// Decides per payload whether a code may be shown now: a payload admitted less than `cooldown` seconds ago
// is refused. Safe to call from the frame thread and the stop task at the same time.
class CooldownTracker {
public:
    using Clock = std::function<double()>; // seconds since the Unix epoch

    explicit CooldownTracker(double cooldown, Clock clock = wallClockNow);

    bool shouldPresent(const QString& payload);
    void reset();

private:
    const double m_cooldown;
    const Clock m_clock;
    std::mutex m_lock;
    QHash<QString, double> m_lastPresented; // keyed by the canonical form of the payload
};
