#include "Services/Dedup/CooldownTracker.h"

#include "Models/DetectedCode.h"

CooldownTracker::CooldownTracker(double cooldown, Clock clock)
    : m_cooldown(cooldown)
    , m_clock(std::move(clock)) {}

bool CooldownTracker::shouldPresent(const QString& payload) {
    const double now = m_clock();
    const QString key = canonicalPayload(payload);
    std::lock_guard lock(m_lock);
    forgetExpired(now);
    // Every entry left is younger than the window, or lies ahead of a clock that was set back.
    if (m_lastPresented.contains(key))
        return false;
    m_lastPresented.insert(key, now);
    m_byAdmissionTime.emplace(now, key);
    return true;
}

void CooldownTracker::reset() {
    std::lock_guard lock(m_lock);
    m_lastPresented.clear();
    m_byAdmissionTime.clear();
}

qsizetype CooldownTracker::trackedCount() {
    std::lock_guard lock(m_lock);
    return m_lastPresented.size();
}

// Entries `cooldown` or more old would admit their payload again: dropping them changes no decision.
void CooldownTracker::forgetExpired(double now) {
    while (!m_byAdmissionTime.empty() && now - m_byAdmissionTime.begin()->first >= m_cooldown) {
        m_lastPresented.remove(m_byAdmissionTime.begin()->second);
        m_byAdmissionTime.erase(m_byAdmissionTime.begin());
    }
}
