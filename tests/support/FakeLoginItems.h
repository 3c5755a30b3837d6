#pragma once

#include "Services/Settings/LoginItemService.h"

// The login-item service at the OS boundary: nothing registered at first, every change accepted and kept
// unless `failure` is set, and any status (approval among them) set by the test.
class FakeLoginItems : public LoginItemService {
public:
    Status current = Status::notRegistered;
    std::optional<Error> failure; // what every change reports while set; nothing changes then

    std::optional<Error> registerItem() override { return change(Status::enabled); }
    std::optional<Error> unregisterItem() override { return change(Status::notRegistered); }
    Status status() const override { return current; }

private:
    std::optional<Error> change(Status to);
};
