#pragma once

#include "Actions/CodeActionHandler.h"

#include <memory>
#include <vector>

// Chooses the action handler for a code: the first handler, in list order, that accepts it.
class CodeActionRegistry {
public:
    explicit CodeActionRegistry(std::vector<std::shared_ptr<CodeActionHandler>> handlers);

    // The first handler whose canHandle is true for the code, or null when none accepts it.
    std::shared_ptr<CodeActionHandler> handler(const DetectedCode& code) const;

private:
    const std::vector<std::shared_ptr<CodeActionHandler>> m_handlers;
};
