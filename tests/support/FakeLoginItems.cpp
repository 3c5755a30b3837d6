/*
 * Registering sets `current` to enabled and unregistering to notRegistered, both through change.
 */
#include "support/FakeLoginItems.h"

std::optional<Error> FakeLoginItems::change(Status to) {
    if (failure)
        return failure;
    current = to;
    return std::nullopt;
}
