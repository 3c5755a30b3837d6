/*
 * Builds a DetectedCode whose type CodeType::classify decides from the payload.
 */
#include "support/Codes.h"

DetectedCode codeOf(const QString& payload) {
    return DetectedCode(payload, CodeType::classify(payload), {}, 0);
}
