#include "Services/HotKey/KeyPositions.h"

#include <unordered_map>

namespace KeyPositions {
namespace {

struct Maps {
    std::unordered_map<quint32, quint32> byEvdev;
    std::unordered_map<quint32, quint32> byKeyCode;
};

const Maps& maps() {
    static const Maps built = [] {
        Maps result;
        for (const auto& [keyCode, evdev] : table()) {
            result.byEvdev.emplace(evdev, keyCode);
            result.byKeyCode.emplace(keyCode, evdev);
        }
        return result;
    }();
    return built;
}

std::optional<quint32> lookUp(const std::unordered_map<quint32, quint32>& map, quint32 key) {
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

} // namespace

const std::vector<std::pair<quint32, quint32>>& table() {
    // {position code, evdev code}
    static const std::vector<std::pair<quint32, quint32>> pairs = {
        // Letters
        {0, 30},  // A
        {11, 48}, // B
        {8, 46},  // C
        {2, 32},  // D
        {14, 18}, // E
        {3, 33},  // F
        {5, 34},  // G
        {4, 35},  // H
        {34, 23}, // I
        {38, 36}, // J
        {40, 37}, // K
        {37, 38}, // L
        {46, 50}, // M
        {45, 49}, // N
        {31, 24}, // O
        {35, 25}, // P
        {12, 16}, // Q
        {15, 19}, // R
        {1, 31},  // S
        {17, 20}, // T
        {32, 22}, // U
        {9, 47},  // V
        {13, 17}, // W
        {7, 45},  // X
        {16, 21}, // Y
        {6, 44},  // Z
        // Digits
        {18, 2},  // 1
        {19, 3},  // 2
        {20, 4},  // 3
        {21, 5},  // 4
        {23, 6},  // 5
        {22, 7},  // 6
        {26, 8},  // 7
        {28, 9},  // 8
        {25, 10}, // 9
        {29, 11}, // 0
        // Punctuation
        {27, 12}, // - _
        {24, 13}, // = +
        {33, 26}, // [ {
        {30, 27}, // ] }
        {41, 39}, // ; :
        {39, 40}, // ' "
        {50, 41}, // ` ~ (left of 1)
        {42, 43}, // \ |
        {43, 51}, // , <
        {47, 52}, // . >
        {44, 53}, // / ?
        {10, 86}, // the ISO key beside left Shift
        // Function keys
        {122, 59},  // F1
        {120, 60},  // F2
        {99, 61},   // F3
        {118, 62},  // F4
        {96, 63},   // F5
        {97, 64},   // F6
        {98, 65},   // F7
        {100, 66},  // F8
        {101, 67},  // F9
        {109, 68},  // F10
        {103, 87},  // F11
        {111, 88},  // F12
        {105, 183}, // F13
        {107, 184}, // F14
        {113, 185}, // F15
        {106, 186}, // F16
        {64, 187},  // F17
        {79, 188},  // F18
        {80, 189},  // F19
        {90, 190},  // F20
        // Editing and navigation
        {49, 57},   // Space
        {36, 28},   // Return
        {48, 15},   // Tab
        {53, 1},    // Escape
        {51, 14},   // Backspace (Delete)
        {117, 111}, // Delete (forward delete)
        {114, 110}, // Insert (Help)
        {115, 102}, // Home
        {119, 107}, // End
        {116, 104}, // Page Up
        {121, 109}, // Page Down
        {123, 105}, // Left arrow
        {124, 106}, // Right arrow
        {125, 108}, // Down arrow
        {126, 103}, // Up arrow
        // Keypad
        {82, 82},  // 0
        {83, 79},  // 1
        {84, 80},  // 2
        {85, 81},  // 3
        {86, 75},  // 4
        {87, 76},  // 5
        {88, 77},  // 6
        {89, 71},  // 7
        {91, 72},  // 8
        {92, 73},  // 9
        {65, 83},  // .
        {67, 55},  // *
        {69, 78},  // +
        {78, 74},  // -
        {75, 98},  // /
        {81, 117}, // =
        {76, 96},  // Enter
        {71, 69},  // Num Lock (Clear)
        // Modifiers
        {56, 42},  // left Shift
        {60, 54},  // right Shift
        {59, 29},  // left Control
        {62, 97},  // right Control
        {58, 56},  // left Alt (Option)
        {61, 100}, // right Alt (Option)
        {55, 125}, // left Super (Command)
        {54, 126}, // right Super (Command)
        {57, 58},  // Caps Lock
        // Volume
        {74, 113}, // Mute
        {73, 114}, // Volume down
        {72, 115}, // Volume up
        // Japanese keyboards
        {93, 124}, // Yen
        {94, 89},  // Ro
        {95, 95},  // keypad comma
    };
    return pairs;
}

std::optional<quint32> fromEvdev(quint32 evdevCode) {
    return lookUp(maps().byEvdev, evdevCode);
}

std::optional<quint32> toEvdev(quint32 keyCode) {
    return lookUp(maps().byKeyCode, keyCode);
}

std::optional<quint32> fromX11Keycode(quint32 x11Keycode) {
    if (x11Keycode < x11KeycodeOffset)
        return std::nullopt;
    return fromEvdev(x11Keycode - x11KeycodeOffset);
}

std::optional<quint32> toX11Keycode(quint32 keyCode) {
    const std::optional<quint32> evdev = toEvdev(keyCode);
    if (!evdev)
        return std::nullopt;
    return *evdev + x11KeycodeOffset;
}

bool isModifierKey(quint32 keyCode) {
    return keyCode >= 54 && keyCode <= 62;
}

} // namespace KeyPositions
