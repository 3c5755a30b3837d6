#pragma once

#include "Models/DetectedCode.h"

#include <QString>
#include <optional>

// Something the application can do with a found code beyond showing and copying it. Handlers keep no state
// from one action to the next and are shared by the registry and whoever asked it for one.
class CodeActionHandler {
public:
    virtual ~CodeActionHandler() = default;

    virtual bool canHandle(const DetectedCode& code) const = 0;
    // The title of the action for the code, or nothing when the handler has no action for it.
    virtual std::optional<QString> primaryActionTitle(const DetectedCode& code) const = 0;
    // Performs the action; failures are not reported to the caller (a handler makes them known itself).
    virtual void performPrimaryAction(const DetectedCode& code) = 0;
};
