#include "Actions/URLActionHandler.h"

#include <QDesktopServices>

bool URLActionHandler::canHandle(const DetectedCode& code) const {
    return code.type.isUrl();
}

std::optional<QString> URLActionHandler::primaryActionTitle(const DetectedCode& code) const {
    if (!code.type.isUrl())
        return std::nullopt;
    return QStringLiteral("Open Link");
}

void URLActionHandler::performPrimaryAction(const DetectedCode& code) {
    if (code.type.isUrl())
        QDesktopServices::openUrl(code.type.address());
}
