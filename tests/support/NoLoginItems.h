#pragma once

#include "Services/Settings/LoginItemService.h"

// A login-item service with nothing registered that accepts every change: for runs that exercise the
// settings file alone.
class NoLoginItems : public LoginItemService {
public:
    std::optional<Error> registerItem() override { return std::nullopt; }
    std::optional<Error> unregisterItem() override { return std::nullopt; }
    Status status() const override { return Status::notRegistered; }
};
