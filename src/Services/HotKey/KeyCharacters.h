#pragma once

#include <QString>
#include <optional>

// The characters a key types under the current keyboard layout with no modifier held, looked up by the
// key's native scan code (X11 keycode). Absent when the key types none.
class KeyCharacters {
public:
    virtual ~KeyCharacters() = default;
    virtual std::optional<QString> unmodifiedCharacters(quint32 nativeScanCode) = 0;
};
