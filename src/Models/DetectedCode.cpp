/*
 * Compares detected codes with their payloads under Unicode normalization form C.
 */
#include "Models/DetectedCode.h"

QString canonicalPayload(const QString& payload) {
    return payload.normalized(QString::NormalizationForm_C);
}

bool DetectedCode::operator==(const DetectedCode& other) const {
    // The plain comparison runs first, so identical payloads skip normalising both.
    return (payload == other.payload || canonicalPayload(payload) == canonicalPayload(other.payload)) &&
           type == other.type && boundingBox == other.boundingBox && detectedAt == other.detectedAt;
}
