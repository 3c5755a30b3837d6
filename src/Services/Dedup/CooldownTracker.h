#pragma once

#include "Models/DetectedCode.h"
#include "Utilities/WallClock.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Decides which of the codes found on the screen are shown. A code is known by its payload, which may stand
// at several places at once:
// - a payload seen for the first time is shown;
// - a payload shown less than `cooldown` seconds ago is not shown again;
// - after that it is shown again when it comes back (it was missing from the searched frame before) or when
//   it moves (it stands where it did not stand in the frame before); a code that stays in place is not
//   shown again, however much the rest of the screen changes;
// - a payload the user dismissed is not shown again while it stays on the screen, moving or not; once it
//   has been missing from one searched frame, the rules above hold for it again.
// A payload is forgotten once it is off the screen and its window has passed, so the tracker holds only the
// codes on the screen and those shown in the last `cooldown` seconds. Safe to call from the frame thread,
// the main thread and the stop task at once.
class CooldownTracker {
public:
    using Clock = std::function<double()>; // seconds since the Unix epoch

    // How far each edge of a code's box may lie from where it was for the code to count as not moved, in
    // fractions of the frame's width or height: 1 %, some 19 px of a 1920 px frame. The same code read
    // again in place comes within a few pixels (the decoder's corners, the rounding of a reduced frame);
    // a page scrolled by one line of text moves it further.
    static constexpr double samePlaceTolerance = 0.01;

    explicit CooldownTracker(double cooldown, Clock clock = wallClockNow);

    // Takes every code of one searched frame (none when it showed none) and returns those to show now, in
    // the order given, one for each payload.
    std::vector<DetectedCode> admit(const std::vector<DetectedCode>& frame);
    // The user dismissed a code with this payload: it is not shown again while it stays on the screen.
    void noteDismissed(const QString& payload);
    // Forgets every payload.
    void reset();

    // How many payloads it remembers now.
    qsizetype trackedCount();

private:
    // One payload's places in a frame.
    struct Sighting {
        QString key;           // the canonical form of the payload
        std::size_t first = 0; // the index of its first code in the frame
        std::vector<NormalizedRect> places;
    };
    struct Entry {
        double lastAdmitted = 0;
        std::vector<NormalizedRect> places; // in the last searched frame; empty while it is off the screen
        bool dismissed = false;
        std::uint64_t lastSeenFrame = 0;
    };

    static std::vector<Sighting> sightingsOf(const std::vector<DetectedCode>& frame);
    bool decide(const Sighting& sighting, double now);
    void noteLeft(double now);

    const double m_cooldown;
    const Clock m_clock;
    std::mutex m_lock;
    QHash<QString, Entry> m_entries; // keyed by the canonical form of the payload
    std::uint64_t m_frames = 0;      // frames searched since the tracker was made
};
