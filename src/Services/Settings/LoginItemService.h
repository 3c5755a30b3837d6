#pragma once

#include "Utilities/Error.h"

#include <optional>

// Whether the application is started when the user logs in.
class LoginItemService {
public:
    enum class Status { notRegistered, enabled, requiresApproval };

    virtual ~LoginItemService() = default;
    virtual std::optional<Error> registerItem() = 0;
    virtual std::optional<Error> unregisterItem() = 0;
    virtual Status status() const = 0;
};
