/*
 * Builds capture Errors whose code is the CaptureError value as an int. The two shared errors
 * carry fixed texts, and the second one appends the reason.
 */
#include "Services/ScreenCapture/CaptureError.h"

Error captureError(CaptureError kind, const QString& description) {
    return {int(kind), description};
}

Error noDisplayError() {
    return captureError(CaptureError::noDisplay, QStringLiteral("Yakalanacak ekran yok"));
}

Error endedWhileStartingError(const QString& reason) {
    return captureError(CaptureError::endedWhileStarting,
                        QStringLiteral("Ekran akışı başlarken sona erdi: %1").arg(reason));
}
