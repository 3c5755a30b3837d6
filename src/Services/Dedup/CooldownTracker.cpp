#include "Services/Dedup/CooldownTracker.h"

#include "Models/DetectedCode.h"

CooldownTracker::CooldownTracker(double cooldown, Clock clock)
    : m_cooldown(cooldown)
    , m_clock(std::move(clock)) {}

bool CooldownTracker::shouldPresent(const QString& payload) {
    const double now = m_clock();
    const QString key = canonicalPayload(payload);
    std::lock_guard lock(m_lock);
    const auto entry = m_lastPresented.constFind(key);
    if (entry != m_lastPresented.cend() && now - entry.value() < m_cooldown)
        return false;
    m_lastPresented.insert(key, now);
    return true;
}

void CooldownTracker::reset() {
    std::lock_guard lock(m_lock);
    m_lastPresented.clear();
}
