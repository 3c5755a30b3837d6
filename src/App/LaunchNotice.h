#pragma once

#include "Services/HotKey/KeyCombo.h"

#include <QString>
#include <optional>

// The texts of the heads-up notice at launch: how to start watching, for a user who has never watched, and
// why the toggle key does not work, when the desktop turned it down.
namespace LaunchNotice {

// The way to start watching: `workingKey` (a key's display string) when there is one, and the tray menu.
QString firstStart(const std::optional<QString>& workingKey);

// What keeps `combo` from working, for `refusal` (a HotKeyBackEnd::Refusal, or a service's own code, read as
// "taken"), and what to do instead.
QString keyTrouble(const KeyCombo& combo, int refusal);

} // namespace LaunchNotice
