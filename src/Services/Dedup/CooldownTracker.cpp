#include "Services/Dedup/CooldownTracker.h"

#include <algorithm>
#include <cmath>

namespace {

bool samePlace(const NormalizedRect& a, const NormalizedRect& b) {
    const auto near = [](double first, double second) {
        return std::abs(first - second) <= CooldownTracker::samePlaceTolerance;
    };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.x + a.width, b.x + b.width) &&
           near(a.y + a.height, b.y + b.height);
}

// Whether any of `now` lies where none of `before` did.
bool moved(const std::vector<NormalizedRect>& before, const std::vector<NormalizedRect>& now) {
    return std::any_of(now.begin(), now.end(), [&](const NormalizedRect& place) {
        return std::none_of(before.begin(), before.end(),
                            [&](const NormalizedRect& earlier) { return samePlace(earlier, place); });
    });
}

} // namespace

CooldownTracker::CooldownTracker(double cooldown, Clock clock)
    : m_cooldown(cooldown)
    , m_clock(std::move(clock)) {}

std::vector<DetectedCode> CooldownTracker::admit(const std::vector<DetectedCode>& frame) {
    const double now = m_clock();
    const std::vector<Sighting> sightings = sightingsOf(frame);
    std::vector<DetectedCode> admitted;
    std::lock_guard lock(m_lock);
    ++m_frames;
    for (const Sighting& sighting : sightings) {
        if (decide(sighting, now))
            admitted.push_back(frame[sighting.first]);
    }
    noteLeft(now);
    return admitted;
}

void CooldownTracker::noteDismissed(const QString& payload) {
    const QString key = canonicalPayload(payload);
    std::lock_guard lock(m_lock);
    const auto entry = m_entries.find(key);
    // A code that left the screen before the user dismissed its popup is free to come back.
    if (entry != m_entries.end() && !entry->places.empty())
        entry->dismissed = true;
}

void CooldownTracker::reset() {
    std::lock_guard lock(m_lock);
    m_entries.clear();
}

qsizetype CooldownTracker::trackedCount() {
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

// Outside the lock: payloads made canonical, with their places, in the order of their first codes.
std::vector<CooldownTracker::Sighting> CooldownTracker::sightingsOf(const std::vector<DetectedCode>& frame) {
    std::vector<Sighting> sightings;
    QHash<QString, std::size_t> indexOf;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const QString key = canonicalPayload(frame[i].payload);
        const auto known = indexOf.constFind(key);
        if (known == indexOf.constEnd()) {
            indexOf.insert(key, sightings.size());
            sightings.push_back({key, i, {frame[i].boundingBox}});
        } else {
            sightings[*known].places.push_back(frame[i].boundingBox);
        }
    }
    return sightings;
}

// Under the lock: records where the payload stands now and tells whether it is shown. A clock set back
// makes the time since the last showing negative, hence within the window.
bool CooldownTracker::decide(const Sighting& sighting, double now) {
    const auto known = m_entries.find(sighting.key);
    if (known == m_entries.end()) {
        m_entries.insert(sighting.key, Entry{now, sighting.places, false, m_frames});
        return true;
    }
    Entry& entry = *known;
    const bool cameBackOrMoved = entry.places.empty() || moved(entry.places, sighting.places);
    entry.places = sighting.places;
    entry.lastSeenFrame = m_frames;
    if (entry.dismissed || !cameBackOrMoved || now - entry.lastAdmitted < m_cooldown)
        return false;
    entry.lastAdmitted = now;
    return true;
}

// Under the lock: payloads missing from the frame have left the screen, which ends a dismissal; those whose
// window has passed as well are forgotten, which changes no later decision.
void CooldownTracker::noteLeft(double now) {
    for (auto entry = m_entries.begin(); entry != m_entries.end();) {
        if (entry->lastSeenFrame == m_frames) {
            ++entry;
        } else if (now - entry->lastAdmitted >= m_cooldown) {
            entry = m_entries.erase(entry);
        } else {
            entry->places.clear();
            entry->dismissed = false;
            ++entry;
        }
    }
}
