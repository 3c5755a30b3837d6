/*
 * Asks each handler's canHandle in list order and returns the first that accepts, so an earlier
 * handler shadows later ones; no match, or an empty list, gives null.
 */
#include "Actions/CodeActionRegistry.h"

#include <algorithm>

CodeActionRegistry::CodeActionRegistry(std::vector<std::shared_ptr<CodeActionHandler>> handlers)
    : m_handlers(std::move(handlers)) {}

std::shared_ptr<CodeActionHandler> CodeActionRegistry::handler(const DetectedCode& code) const {
    const auto found = std::find_if(m_handlers.cbegin(), m_handlers.cend(),
                                    [&](const auto& handler) { return handler->canHandle(code); });
    return found == m_handlers.cend() ? nullptr : *found;
}
