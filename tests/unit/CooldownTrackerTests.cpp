/*
 * Checks CooldownTracker, which filters each frame of detected codes down to those to show: a code
 * is shown when first seen, and again only once its window has passed and it has either come back
 * after an absence or appeared at a new place. Time comes from a clock function given at
 * construction, here a fixture field the helper advances one second per frame, so a table can
 * replay spans of frames and read off what was shown and when. Further tests cover the exact edge
 * of the window, reset, how much is kept and calls from several threads.
 */
#include "Services/Dedup/CooldownTracker.h"
#include "support/Codes.h"
#include "support/QStringPrinting.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Places on the frame: fractions of its size, origin at the lower left.
NormalizedRect at(double x, double y) {
    return {x, y, 0.2, 0.2};
}
// Each place is 0.2 wide and high; left, right and below do not overlap.
const NormalizedRect left = at(0.1, 0.6), right = at(0.6, 0.6), below = at(0.1, 0.1);
// Read again in place: the corners come out a few pixels off.
const NormalizedRect leftAgain = {0.105, 0.595, 0.198, 0.203};
// Scrolled by a line of text.
const NormalizedRect leftScrolled = at(0.1, 0.62);

struct Seen {
    QString payload;
    NormalizedRect place;
};

// From `from` to `to` seconds, one frame a second showing `frame`; then the user dismisses the code with
// the payload `dismiss`, if any.
struct Span {
    double from, to;
    std::vector<Seen> frame;
    QString dismiss = {};
};

// The codes shown, as "SECONDS PAYLOAD".
std::vector<QString> shownOver(CooldownTracker& tracker, double& now, const std::vector<Span>& spans) {
    std::vector<QString> shown;
    for (const Span& span : spans) {
        // The loop writes the shared clock itself, so the tracker reads the time of each frame; a
        // span with equal ends runs one frame.
        for (now = span.from; now <= span.to; now += 1) {
            std::vector<DetectedCode> frame;
            for (const Seen& seen : span.frame)
                frame.emplace_back(seen.payload, CodeType::classify(seen.payload), seen.place, now);
            for (const DetectedCode& code : tracker.admit(frame))
                shown.push_back(QString::number(now) + QLatin1Char(' ') + code.payload);
        }
        // The dismissal comes after the span's last frame, while the code may still be on screen.
        if (!span.dismiss.isEmpty())
            tracker.noteDismissed(span.dismiss);
    }
    return shown;
}

class CooldownTrackerTest : public ::testing::Test {
protected:
    double now = 0;
    // A 10-second window, with the time read from the now field on each call.
    CooldownTracker tracker{10.0, [this] {
                                return now;
                            }};

    std::vector<QString> shownOver(const std::vector<Span>& spans) {
        return ::shownOver(tracker, now, spans);
    }
};

TEST_F(CooldownTrackerTest, ShowsACodeAgainOnlyWhenItComesBackOrMovesAfterTheWindow) {
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    const Seen aLeft{a, left}, aRight{a, right};
    struct Case {
        const char* name;
        std::vector<Span> spans;
        std::vector<QString> shown;
    };
    // Windows count from when a code was shown: back at 12 after an absence it is shown, though
    // last seen at 10. A move inside the window is absorbed, so staying at the new place shows
    // nothing; a jitter of a few thousandths is no move, a shift of 0.02 is one. A dismissal while
    // on screen holds through every later move but not an absence past the window, and a clock set
    // back stays inside the window until it reaches 10.
    const Case cases[] = {
        {"new code, then staying in place while the screen changes elsewhere", {{0, 60, {aLeft}}}, {"0 A"}},
        {"read again a few pixels off", {{0, 11, {aLeft}}, {12, 30, {{a, leftAgain}}}}, {"0 A"}},
        {"moved within the window, then staying", {{0, 4, {aLeft}}, {5, 40, {aRight}}}, {"0 A"}},
        {"moved after the window", {{0, 11, {aLeft}}, {12, 30, {aRight}}}, {"0 A", "12 A"}},
        {"scrolled by a line after the window",
         {{0, 11, {aLeft}}, {12, 12, {{a, leftScrolled}}}},
         {"0 A", "12 A"}},
        {"gone one frame, back before the window", {{0, 2, {aLeft}}, {3, 3, {}}, {4, 40, {aLeft}}}, {"0 A"}},
        {"gone one frame, back after the window",
         {{0, 10, {aLeft}}, {11, 11, {}}, {12, 20, {aLeft}}},
         {"0 A", "12 A"}},
        {"gone for a while, back after the window",
         {{0, 2, {aLeft}}, {3, 11, {}}, {12, 12, {aLeft}}},
         {"0 A", "12 A"}},
        {"dismissed and staying in place", {{0, 1, {aLeft}, a}, {2, 60, {aLeft}}}, {"0 A"}},
        {"dismissed and moving while it stays",
         {{0, 1, {aLeft}, a}, {2, 20, {aRight}}, {21, 40, {aLeft}}, {41, 60, {{a, below}}}},
         {"0 A"}},
        {"dismissed, gone one frame, back before the window",
         {{0, 1, {aLeft}, a}, {2, 2, {}}, {3, 40, {aLeft}}},
         {"0 A"}},
        {"dismissed, gone one frame, back after the window",
         {{0, 20, {aLeft}, a}, {21, 21, {}}, {22, 30, {aLeft}}},
         {"0 A", "22 A"}},
        {"dismissed once it had left: free to come back",
         {{0, 1, {aLeft}}, {2, 2, {}, a}, {12, 12, {aLeft}}},
         {"0 A", "12 A"}},
        {"several codes of one frame, in the order given",
         {{0, 30, {{c, below}, {a, left}, {b, right}}}},
         {"0 C", "0 A", "0 B"}},
        {"one of several shown before",
         {{0, 3, {{b, right}}}, {4, 4, {aLeft, {b, right}, {c, below}}}},
         {"0 B", "4 A", "4 C"}},
        {"one payload at two places, one of which goes",
         {{0, 5, {aLeft, aRight}}, {6, 30, {aLeft}}},
         {"0 A"}},
        {"one payload at two places, a third after the window",
         {{0, 11, {aLeft, aRight}}, {12, 12, {aLeft, aRight, {a, below}}}},
         {"0 A", "12 A"}},
        {"payloads differing in white space or case are separate; canonical equivalents are one",
         {{0,
           0,
           {{QStringLiteral("tel:1"), left},
            {QStringLiteral(" tel:1"), right},
            {QStringLiteral("TEL:1"), below},
            {QStringLiteral("caf\u00E9"), at(0.4, 0.4)},
            {QStringLiteral("cafe\u0301"), at(0.7, 0.1)}}}},
         {"0 tel:1", "0  tel:1", "0 TEL:1", "0 caf\u00E9"}},
        {"clock set back: refused until it reaches the window again",
         {{0, 0, {aLeft}},
          {1, 1, {}},
          {-3600, -3600, {aLeft}},
          {-3599, -3599, {}},
          {9.9, 9.9, {aLeft}},
          {9.95, 9.95, {}},
          {10, 10, {aLeft}}},
         {"0 A", "10 A"}},
    };
    // All rows share the fixture, so reset clears what the previous row left; the rows also show
    // that payloads match exactly except for canonical equivalence, that codes come out in frame
    // order, and that one payload at several places is shown once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.reset();
        EXPECT_EQ(shownOver(c.spans), c.shown);
    }
}

TEST_F(CooldownTrackerTest, StrictlyWithinTheWindowIsRefused) {
    // The move at 9.999 is refused and the one at 10 is shown, so an elapsed time equal to the
    // window already counts as past it.
    EXPECT_EQ(shownOver({{0, 0, {{QStringLiteral("A"), left}}},
                         {9.999, 9.999, {{QStringLiteral("A"), right}}},
                         {10, 10, {{QStringLiteral("A"), left}}}}),
              (std::vector<QString>{"0 A", "10 A"}));
}

TEST_F(CooldownTrackerTest, ResetForgetsEverythingDismissalsToo) {
    const Seen a{QStringLiteral("A"), left};
    // The dismissal at second 1 is forgotten by reset, so the code at 2 is shown as new.
    shownOver({{0, 1, {a}, a.payload}});
    tracker.reset();
    EXPECT_EQ(shownOver({{2, 30, {a}}}), std::vector<QString>{"2 A"});
}

TEST_F(CooldownTrackerTest, HoldsOnlyTheCodesOnScreenAndThoseOfTheLastWindow) {
    // A code that stays, and three new codes a second, each on screen for one frame, for ten minutes.
    const Seen staying{QStringLiteral("kalıcı"), below};
    // 600 frames, with now running from 0 to 599 seconds, one frame a second.
    for (int i = 0; i < 1800; i += 3) {
        now = i / 3.0;
        std::vector<DetectedCode> frame{codeOf(staying.payload)};
        for (int j = i; j < i + 3; ++j)
            frame.push_back(codeOf(QStringLiteral("code %1").arg(j)));
        // The first frame shows the staying code and three new ones; later frames only the three
        // new ones.
        ASSERT_EQ(tracker.admit(frame).size(), i == 0 ? 4u : 3u);
    }
    // The staying code plus the codes of roughly the last ten seconds at three a second; older
    // ones are forgotten as frames arrive.
    EXPECT_LE(tracker.trackedCount(), 1 + 33);
    now += 10;
    // Ten seconds on, an empty frame lets the tracker drop everything: nothing is on screen and
    // every window has passed.
    tracker.admit({});
    EXPECT_EQ(tracker.trackedCount(), 0);
}

TEST(CooldownTrackerConcurrencyTest, OneAdmissionAcrossThreadsWhileDismissalsComeIn) {
    // The clock is fixed at 5, so every call falls within the window of the first admission.
    CooldownTracker tracker(10.0, [] { return 5.0; });
    const std::vector<DetectedCode> frame{codeOf(QStringLiteral("same")), codeOf(QStringLiteral("other"))};
    std::atomic<int> admitted = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Thread 0 keeps dismissing same while the other seven admit the frame, with an empty
        // frame every hundredth call so the codes leave and return.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) {
                if (t == 0)
                    tracker.noteDismissed(QStringLiteral("same"));
                else
                    admitted += int(tracker.admit(i % 100 == 0 ? std::vector<DetectedCode>{} : frame).size());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Frames without the codes come in between, but always within the window of the first admission.
    EXPECT_EQ(admitted, 2);
}

} // namespace
