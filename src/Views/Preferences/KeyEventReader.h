#pragma once

#include "Services/HotKey/KeyCharacters.h"
#include "Services/HotKey/KeyCombo.h"

#include <optional>

class QKeyEvent;

// Reads key press events: the key's position from the native scan code, the held modifiers and the key's
// unmodified characters from `characters`.
namespace KeyEventReader {

// Absent for a key without a position code.
std::optional<KeyPress> keyPress(const QKeyEvent& event, KeyCharacters& characters);

// The combination the press makes; absent when the press is refused or the key has no position code.
std::optional<KeyCombo> keyCombo(const QKeyEvent& event, KeyCharacters& characters);

} // namespace KeyEventReader
