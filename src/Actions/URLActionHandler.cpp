/*
 * Offers "Open Link" for url codes and hands their parsed address to the shared browser launcher.
 */
#include "Actions/URLActionHandler.h"

URLActionHandler::URLActionHandler(std::shared_ptr<BrowserLauncher> browser)
    : m_browser(std::move(browser)) {}

bool URLActionHandler::canHandle(const DetectedCode& code) const {
    return code.type.isUrl();
}

std::optional<QString> URLActionHandler::primaryActionTitle(const DetectedCode& code) const {
    if (!code.type.isUrl())
        return std::nullopt;
    return QStringLiteral("Open Link");
}

// The kind is checked again here, so a code of another kind passed in directly is ignored rather
// than opened.
void URLActionHandler::performPrimaryAction(const DetectedCode& code) {
    if (code.type.isUrl())
        m_browser->open(code.type.address());
}
