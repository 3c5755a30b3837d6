/*
 * Turns a Qt key event into the hot-key types: the native scan code gives the key's position code,
 * and keyCombo builds on keyPress, so a key with no position code yields nothing at either level.
 */
#include "Views/Preferences/KeyEventReader.h"

#include "Services/HotKey/KeyPositions.h"

#include <QKeyEvent>

namespace KeyEventReader {

std::optional<KeyPress> keyPress(const QKeyEvent& event, KeyCharacters& characters) {
    const std::optional<quint32> keyCode = KeyPositions::fromX11Keycode(event.nativeScanCode());
    if (!keyCode)
        return std::nullopt;
    return KeyPress{*keyCode, event.modifiers(), characters.unmodifiedCharacters(event.nativeScanCode())};
}

std::optional<KeyCombo> keyCombo(const QKeyEvent& event, KeyCharacters& characters) {
    const std::optional<KeyPress> press = keyPress(event, characters);
    if (!press)
        return std::nullopt;
    return KeyCombo::fromKeyPress(*press);
}

} // namespace KeyEventReader
