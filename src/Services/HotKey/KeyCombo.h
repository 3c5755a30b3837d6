#pragma once

#include "Utilities/Error.h"

#include <QByteArray>
#include <QString>
#include <Qt>
#include <optional>

// What a key press tells about the combination: the key's position code (see KeyPositions), the held
// modifiers (Meta is the Super key, Alt is Option), and the characters the key types with no modifier.
struct KeyPress {
    quint32 keyCode = 0;
    Qt::KeyboardModifiers modifiers;
    std::optional<QString> characters;
};

// One keyboard shortcut: a key position, the held modifiers as a mask of the bits below (command is the
// Super key, option is Alt), and the text that the key types ("2").
struct KeyCombo {
    static constexpr quint32 cmdKey = 0x100;
    static constexpr quint32 shiftKey = 0x200;
    static constexpr quint32 optionKey = 0x800;
    static constexpr quint32 controlKey = 0x1000;

    quint32 keyCode = 0;
    quint32 carbonModifiers = 0;
    QString keyLabel;

    bool operator==(const KeyCombo&) const = default;

    // The words Linux desktops show, joined by '+': the modifiers in the order Shift, Ctrl, Alt, Super, then
    // the key's name ("Shift+Super+2", "Ctrl+Alt+Return", "F5"). A key is named by its position where it
    // has a name of its own (Return, Page Up, KP 5, F1 …), otherwise by its label.
    QString displayString() const;

    // The combination a press makes, or nothing when the press is refused as a shortcut.
    static std::optional<KeyCombo> fromKeyPress(const KeyPress& press);

    // Whether the shortcut recorder could have made this combination: a key of the keyboard that is neither
    // a modifier nor Escape, only the four modifier bits, the modifier and reserved-key rules of
    // fromKeyPress, and a label that is not blank. A stored combination that is not is never registered.
    bool isRecordable() const;

    // Shift+Super+2
    static KeyCombo defaultToggle();

    // Compact UTF-8 JSON with the members "keyCode", "carbonModifiers" and "keyLabel".
    QByteArray toJson() const;
    // Fails on anything but an object holding all three members with their types; other members are ignored.
    static std::optional<KeyCombo> fromJson(const QByteArray& json, Error* error = nullptr);

    static constexpr int errorInvalidJson = 1;
};
