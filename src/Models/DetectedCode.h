#pragma once

#include "Models/CodeType.h"

#include <QString>

// A rectangle in the detector's normalised coordinates: fractions of the frame, origin at the lower left.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const NormalizedRect&) const = default;
};

// One QR code found in one frame. A plain value; it never changes after it is made.
struct DetectedCode {
    QString payload; // exactly as decoded: not trimmed, not case-folded, never empty
    CodeType type;   // CodeType::classify(payload)
    NormalizedRect boundingBox;
    double detectedAt = 0; // seconds since the Unix epoch; the same for every code of one frame

    DetectedCode(QString payload, CodeType type, const NormalizedRect& boundingBox, double detectedAt)
        : payload(std::move(payload))
        , type(std::move(type))
        , boundingBox(boundingBox)
        , detectedAt(detectedAt) {}

    // Payloads compare as Unicode text: canonically equivalent sequences are equal.
    bool operator==(const DetectedCode& other) const;
};

// The form of a payload under which canonically equivalent texts are identical.
QString canonicalPayload(const QString& payload);
