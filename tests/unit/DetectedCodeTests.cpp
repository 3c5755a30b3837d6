/*
 * Checks equality of DetectedCode values. Payload, detection time and box each take part, and
 * payloads compare equal when they are canonically equivalent Unicode.
 */
#include "Models/DetectedCode.h"

#include <gtest/gtest.h>

namespace {

// The type always comes from classifying the payload, so a test can vary the time or the box one
// at a time against the defaults.
DetectedCode code(const QString& payload, double detectedAt = 100,
                  NormalizedRect box = {0.1, 0.2, 0.3, 0.4}) {
    return DetectedCode(payload, CodeType::classify(payload), box, detectedAt);
}

TEST(DetectedCodeTest, ComparesEveryField) {
    EXPECT_EQ(code(QStringLiteral("tel:1")), code(QStringLiteral("tel:1")));
    EXPECT_NE(code(QStringLiteral("tel:1")), code(QStringLiteral("tel:2")));
    EXPECT_NE(code(QStringLiteral("tel:1")), code(QStringLiteral("tel:1"), 101));
    EXPECT_NE(code(QStringLiteral("tel:1")), code(QStringLiteral("tel:1"), 100, {0.1, 0.2, 0.3, 0.5}));
}

TEST(DetectedCodeTest, CanonicallyEquivalentPayloadsAreEqual) {
    const QString composed = QStringLiteral("caf\u00E9");
    // A plain e followed by a combining acute accent is the decomposed form of the precomposed
    // character above. The two strings differ unit by unit but are canonically equivalent.
    const QString decomposed = QStringLiteral("cafe\u0301");
    EXPECT_EQ(code(composed), code(decomposed));
}

} // namespace
