#pragma once

#include "Models/DetectedCode.h"

// `payload` as the detector reports a code it found: classified, with an empty box, detected at time 0.
DetectedCode codeOf(const QString& payload);
