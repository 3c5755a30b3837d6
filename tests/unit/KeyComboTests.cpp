/*
 * Checks how KeyCombo turns a key press (position code, Qt modifiers and typed characters) into a
 * stored hot key. It also covers how a combo is named for display, how it is written to and read
 * from JSON, and how KeyPositions maps position codes to evdev and X11 keycodes. The press cases
 * run through one parameterised test that compares acceptance, key code, modifier bits, label and
 * display string. The other tests sweep modifier sets, every combination in the display prefix,
 * special key names, JSON edge cases and the position table.
 */
#include "Services/HotKey/KeyCombo.h"
#include "Services/HotKey/KeyPositions.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Short names for the macOS keys the cases are named after: cmd is Meta and option is Alt. In the
// expected masks, cmd is 0x100 (shown as Super), shift 0x200, option 0x800 (Alt) and control
// 0x1000 (Ctrl), so cmd plus shift gives 0x300.
constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifier cmd = Qt::MetaModifier;
constexpr Qt::KeyboardModifier shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifier option = Qt::AltModifier;
constexpr Qt::KeyboardModifier control = Qt::ControlModifier;

// One key press and what fromKeyPress must make of it. display is compared only when expected
// holds a combo, so refused cases leave it empty.
struct PressCase {
    const char* name;
    quint32 keyCode;
    Qt::KeyboardModifiers modifiers;
    // Absent for keys that type nothing, such as the function and arrow keys below.
    std::optional<QString> characters;
    std::optional<KeyCombo> expected; // absent: refused
    QString display = {};
};

const QString two = QStringLiteral("2");
const QString four = QStringLiteral("4");
const QString k = QStringLiteral("k");

// The cases show the rules. Cmd plus shift with 3, 4, 5 or 6 is refused unless control or option
// is added. A letter needs control or option, or exactly cmd plus shift. Function keys need no
// modifier. The label is the typed character upper-cased (i becomes İ, ı becomes I), and a leading
// space is kept. A press with no characters, or only white space, is refused.
const std::vector<PressCase> pressCases = {
    {"cmd shift 2 is the default", 19, cmd | shift, two, KeyCombo{19, 0x300, two}, "Shift+Super+2"},
    {"cmd shift 4 is reserved", 21, cmd | shift, four, std::nullopt},
    {"cmd shift 3 is reserved", 20, cmd | shift, QStringLiteral("3"), std::nullopt},
    {"cmd shift 5 is reserved", 23, cmd | shift, QStringLiteral("5"), std::nullopt},
    {"cmd shift 6 is reserved", 22, cmd | shift, QStringLiteral("6"), std::nullopt},
    {"control cmd shift 4", 21, control | cmd | shift, four, KeyCombo{21, 0x1300, four},
     "Shift+Ctrl+Super+4"},
    {"option cmd shift 4", 21, option | cmd | shift, four, KeyCombo{21, 0xB00, four}, "Shift+Alt+Super+4"},
    {"cmd with a letter", 40, cmd, k, std::nullopt},
    {"shift with a letter", 40, shift, k, std::nullopt},
    {"a letter alone", 40, none, k, std::nullopt},
    {"option k", 40, option, k, KeyCombo{40, 0x800, QStringLiteral("K")}, "Alt+K"},
    {"option i is dotted", 34, option, QStringLiteral("i"), KeyCombo{34, 0x800, QStringLiteral("İ")},
     "Alt+İ"},
    {"control dotless i", 34, control, QStringLiteral("ı"), KeyCombo{34, 0x1000, QStringLiteral("I")},
     "Ctrl+I"},
    {"F5 alone", 96, none, std::nullopt, KeyCombo{96, 0, QStringLiteral("F5")}, "F5"},
    {"shift F5", 96, shift, std::nullopt, KeyCombo{96, 0x200, QStringLiteral("F5")}, "Shift+F5"},
    {"cmd F1", 122, cmd, std::nullopt, KeyCombo{122, 0x100, QStringLiteral("F1")}, "Super+F1"},
    {"cmd shift F3 is never reserved", 99, cmd | shift, std::nullopt,
     KeyCombo{99, 0x300, QStringLiteral("F3")}, "Shift+Super+F3"},
    {"control space", 49, control, QStringLiteral(" "), KeyCombo{49, 0x1000, QStringLiteral("Space")},
     "Ctrl+Space"},
    {"option return", 36, option, QStringLiteral("\r"), KeyCombo{36, 0x800, QStringLiteral("↩")},
     "Alt+Return"},
    {"control up", 126, control, std::nullopt, KeyCombo{126, 0x1000, QStringLiteral("↑")}, "Ctrl+Up"},
    {"control tab", 48, control, QStringLiteral("\t"), KeyCombo{48, 0x1000, QStringLiteral("⇥")}, "Ctrl+Tab"},
    {"control left", 123, control, std::nullopt, KeyCombo{123, 0x1000, QStringLiteral("←")}, "Ctrl+Left"},
    {"caps lock, keypad and group switch are ignored", 19,
     cmd | shift | Qt::KeypadModifier | Qt::GroupSwitchModifier, two, KeyCombo{19, 0x300, two},
     "Shift+Super+2"},
    {"no characters, control held", 114, control, std::nullopt, std::nullopt},
    {"only white space, control held", 114, control, QStringLiteral(" \n"), std::nullopt},
    {"label kept untrimmed", 10, control, QStringLiteral(" x"), KeyCombo{10, 0x1000, QStringLiteral(" X")},
     "Ctrl+ X"},
    {"delete is named, its label kept", 117, option, QStringLiteral("\x7f"),
     KeyCombo{117, 0x800, QStringLiteral("\x7f")}, "Alt+Delete"},
    {"keypad 5 is named", 87, control, QStringLiteral("5"), KeyCombo{87, 0x1000, QStringLiteral("5")},
     "Ctrl+KP 5"},
    {"punctuation by its character", 43, control | option, QStringLiteral(","),
     KeyCombo{43, 0x1800, QStringLiteral(",")}, "Ctrl+Alt+,"},
};

class KeyPressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(KeyPressTest, AcceptanceLabelAndDisplay) {
    const PressCase& c = GetParam();
    const std::optional<KeyCombo> combo = KeyCombo::fromKeyPress({c.keyCode, c.modifiers, c.characters});
    // Asserted rather than expected, so the dereferences of c.expected below run only when both
    // sides hold a combo.
    ASSERT_EQ(combo.has_value(), c.expected.has_value());
    if (!combo)
        return;
    EXPECT_EQ(combo->keyCode, c.expected->keyCode);
    EXPECT_EQ(combo->carbonModifiers, c.expected->carbonModifiers);
    EXPECT_EQ(combo->keyLabel, c.expected->keyLabel);
    EXPECT_EQ(combo->displayString(), c.display);
}

// gtest allows only letters, digits and underscores in parameter names, so every other character
// becomes an underscore: "cmd shift 4 is reserved" turns into cmd_shift_4_is_reserved. Case names
// must stay distinct after this.
INSTANTIATE_TEST_SUITE_P(Presses, KeyPressTest, ::testing::ValuesIn(pressCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// Each function key is accepted under every modifier set tried, including none. A letter's
// acceptance depends on the modifiers.
TEST(KeyComboTest, OutcomeByModifiersForEveryFunctionKeyAndALetter) {
    const std::vector<Qt::KeyboardModifiers> sets = {
        none, shift, cmd, cmd | shift, control, option, control | shift, option | cmd};
    for (const Qt::KeyboardModifiers modifiers : sets) {
        // Twelve positions that other tests here name as function keys, among them 122 as F1, 99
        // as F3, 96 as F5 and 111 as F12.
        for (const quint32 fKey : {122u, 120u, 99u, 118u, 96u, 97u, 98u, 100u, 101u, 109u, 103u, 111u})
            EXPECT_TRUE(KeyCombo::fromKeyPress({fKey, modifiers, std::nullopt})) << fKey;
        // Worked example: option|cmd passes the control-or-option test, so a is accepted. cmd
        // alone fails that test and differs from cmd|shift, so a is refused.
        const bool letterAccepted = (modifiers & (control | option)) || modifiers == (cmd | shift);
        EXPECT_EQ(KeyCombo::fromKeyPress({0, modifiers, QStringLiteral("a")}).has_value(), letterAccepted)
            << modifiers.toInt();
    }
}

// The words of Linux desktops, in the order Shift, Ctrl, Alt, Super, for every set of the four modifiers.
TEST(KeyComboTest, DisplayNamesEveryModifierCombinationInFixedOrder) {
    // 0x1B00 is the four shown bits together: 0x100 | 0x200 | 0x800 | 0x1000. The last row sets
    // every bit except 0x1F00.
    const std::vector<std::pair<quint32, QString>> modifiers = {
        {0, ""},
        {KeyCombo::shiftKey, "Shift+"},
        {KeyCombo::controlKey, "Ctrl+"},
        {KeyCombo::optionKey, "Alt+"},
        {KeyCombo::cmdKey, "Super+"},
        {KeyCombo::shiftKey | KeyCombo::controlKey, "Shift+Ctrl+"},
        {KeyCombo::shiftKey | KeyCombo::optionKey, "Shift+Alt+"},
        {KeyCombo::shiftKey | KeyCombo::cmdKey, "Shift+Super+"},
        {KeyCombo::controlKey | KeyCombo::optionKey, "Ctrl+Alt+"},
        {KeyCombo::controlKey | KeyCombo::cmdKey, "Ctrl+Super+"},
        {KeyCombo::optionKey | KeyCombo::cmdKey, "Alt+Super+"},
        {KeyCombo::shiftKey | KeyCombo::controlKey | KeyCombo::optionKey, "Shift+Ctrl+Alt+"},
        {KeyCombo::shiftKey | KeyCombo::controlKey | KeyCombo::cmdKey, "Shift+Ctrl+Super+"},
        {KeyCombo::shiftKey | KeyCombo::optionKey | KeyCombo::cmdKey, "Shift+Alt+Super+"},
        {KeyCombo::controlKey | KeyCombo::optionKey | KeyCombo::cmdKey, "Ctrl+Alt+Super+"},
        {0x1B00, "Shift+Ctrl+Alt+Super+"},
        {0xFFFF'E0FF, ""}, // bits other than the four are not shown
    };
    for (const auto& [mask, prefix] : modifiers)
        EXPECT_EQ((KeyCombo{12, mask, QStringLiteral("Q")}.displayString()), prefix + "Q") << mask;
    // The default toggle is position 19 with shift and cmd, the same combo the first press case
    // accepts.
    EXPECT_EQ(KeyCombo::defaultToggle().displayString(), "Shift+Super+2");
}

// Keys that type no character of their own are named by their position, whatever label a file holds.
TEST(KeyComboTest, DisplayNamesSpecialKeysAsDesktopsDo) {
    // Every key here gets the label ↩, which must not appear, so each name has to come from the
    // key code alone.
    const std::vector<std::pair<quint32, QString>> names = {
        {122, "F1"},       {111, "F12"},       {105, "F13"},        {90, "F20"},          {49, "Space"},
        {36, "Return"},    {48, "Tab"},        {53, "Escape"},      {51, "Backspace"},    {117, "Delete"},
        {114, "Insert"},   {115, "Home"},      {119, "End"},        {116, "Page Up"},     {121, "Page Down"},
        {123, "Left"},     {124, "Right"},     {125, "Down"},       {126, "Up"},          {82, "KP 0"},
        {92, "KP 9"},      {65, "KP Decimal"}, {67, "KP Multiply"}, {69, "KP Add"},       {78, "KP Subtract"},
        {75, "KP Divide"}, {81, "KP Equal"},   {76, "KP Enter"},    {95, "KP Separator"}, {71, "Num Lock"},
    };
    for (const auto& [keyCode, name] : names)
        EXPECT_EQ((KeyCombo{keyCode, KeyCombo::controlKey, QStringLiteral("↩")}.displayString()),
                  "Ctrl+" + name)
            << keyCode;
    // Other keys show their label: the character they type, upper-cased.
    EXPECT_EQ((KeyCombo{27, KeyCombo::optionKey, QStringLiteral("-")}.displayString()), "Alt+-");
    // A plus label right after the + separator gives Ctrl++; the label is not escaped or renamed.
    EXPECT_EQ((KeyCombo{24, KeyCombo::controlKey, QStringLiteral("+")}.displayString()), "Ctrl++");
    EXPECT_EQ((KeyCombo{41, KeyCombo::controlKey, QStringLiteral("Ş")}.displayString()), "Ctrl+Ş");
}

// 768 is 0x300, shift plus cmd written in decimal. The default must decode from its own JSON to an
// equal combo.
TEST(KeyComboTest, DefaultSerialisesToCompactJson) {
    const QByteArray json = KeyCombo::defaultToggle().toJson();
    EXPECT_FALSE(json.contains(' ') || json.contains('\n'));
    EXPECT_TRUE(json.contains("\"keyCode\":19"));
    EXPECT_TRUE(json.contains("\"carbonModifiers\":768"));
    EXPECT_TRUE(json.contains("\"keyLabel\":\"2\""));
    EXPECT_EQ(KeyCombo::fromJson(json), KeyCombo::defaultToggle());
}

TEST(KeyComboTest, JsonRoundTripsExtremesAndUnicode) {
    // Both numbers at 0 and at 4294967295, and a label holding a quote and a backslash, which the
    // writer has to escape for fromJson to read them back.
    for (const KeyCombo& combo :
         {KeyCombo{0, 0, QString()}, KeyCombo{4294967295u, 4294967295u, QStringLiteral("İ\"\\")},
          KeyCombo{34, 0x800, QStringLiteral("İ")}})
        EXPECT_EQ(KeyCombo::fromJson(combo.toJson()), combo);
}

TEST(KeyComboTest, JsonDecoding) {
    struct Case {
        const char* json;
        std::optional<KeyCombo> expected;
    };
    const KeyCombo k{40, 2048, QStringLiteral("K")};
    // Accepted: fields in any order, extra fields ignored, and numbers written as integral floats
    // such as 2.048e3. Refused: a missing field, null, a wrong JSON type, a negative or fractional
    // number, one above 4294967295, a top level that is not an object, and text that is not JSON.
    const std::vector<Case> cases = {
        {R"({"keyCode":40,"carbonModifiers":2048,"keyLabel":"K"})", k},
        {R"({"keyLabel":"K","carbonModifiers":2048,"keyCode":40,"extra":[1,2]})", k},
        {R"({"keyCode":40.0,"carbonModifiers":2.048e3,"keyLabel":"K"})", k},
        {R"({"keyCode":4294967295,"carbonModifiers":0,"keyLabel":""})", KeyCombo{4294967295u, 0, QString()}},
        {R"({"keyCode":40,"carbonModifiers":2048})", std::nullopt},
        {R"({"keyCode":40,"keyLabel":"K"})", std::nullopt},
        {R"({"carbonModifiers":2048,"keyLabel":"K"})", std::nullopt},
        {R"({"keyCode":null,"carbonModifiers":2048,"keyLabel":"K"})", std::nullopt},
        {R"({"keyCode":40,"carbonModifiers":2048,"keyLabel":null})", std::nullopt},
        {R"({"keyCode":"40","carbonModifiers":2048,"keyLabel":"K"})", std::nullopt},
        {R"({"keyCode":true,"carbonModifiers":2048,"keyLabel":"K"})", std::nullopt},
        {R"({"keyCode":40,"carbonModifiers":2048,"keyLabel":75})", std::nullopt},
        {R"({"keyCode":-1,"carbonModifiers":2048,"keyLabel":"K"})", std::nullopt},
        {R"({"keyCode":40.5,"carbonModifiers":2048,"keyLabel":"K"})", std::nullopt},
        {R"({"keyCode":4294967296,"carbonModifiers":2048,"keyLabel":"K"})", std::nullopt},
        {R"({"keyCode":40,"carbonModifiers":1e300,"keyLabel":"K"})", std::nullopt},
        {R"([40,2048,"K"])", std::nullopt},
        {R"("text")", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // A failed decode must fill the description. For input that decodes, the error is not
        // checked.
        Error error;
        EXPECT_EQ(KeyCombo::fromJson(c.json, &error), c.expected) << c.json;
        if (!c.expected) {
            EXPECT_FALSE(error.localizedDescription.isEmpty()) << c.json;
        }
    }
}

// Inserting into the sets proves no position and no evdev code appears twice, so the table is
// one-to-one and each lookup direction inverts the other. X11 keycodes are evdev codes plus 8.
TEST(KeyPositionsTest, TableIsOneToOneAndMapsBothWays) {
    std::set<quint32> keyCodes, evdevCodes;
    for (const auto& [keyCode, evdev] : KeyPositions::table()) {
        EXPECT_TRUE(keyCodes.insert(keyCode).second) << "position " << keyCode << " twice";
        EXPECT_TRUE(evdevCodes.insert(evdev).second) << "evdev " << evdev << " twice";
        EXPECT_EQ(KeyPositions::fromEvdev(evdev), keyCode);
        EXPECT_EQ(KeyPositions::toEvdev(keyCode), evdev);
        EXPECT_EQ(KeyPositions::fromX11Keycode(evdev + 8), keyCode);
        EXPECT_EQ(KeyPositions::toX11Keycode(keyCode), evdev + 8);
    }
}

// Only fromEvdev is checked here; the table test already covers the other directions.
TEST(KeyPositionsTest, KnownKeys) {
    // {position, evdev}: from the macOS virtual key codes and linux/input-event-codes.h
    const std::vector<std::pair<quint32, quint32>> known = {
        {0, 30},    {40, 37},   {6, 44},    {18, 2},    {19, 3},    {20, 4},    {21, 5},    {23, 6},
        {22, 7},    {29, 11},   {27, 12},   {24, 13},   {33, 26},   {30, 27},   {41, 39},   {39, 40},
        {50, 41},   {42, 43},   {43, 51},   {47, 52},   {44, 53},   {10, 86},   {122, 59},  {120, 60},
        {99, 61},   {118, 62},  {96, 63},   {97, 64},   {98, 65},   {100, 66},  {101, 67},  {109, 68},
        {103, 87},  {111, 88},  {49, 57},   {36, 28},   {48, 15},   {53, 1},    {51, 14},   {117, 111},
        {115, 102}, {119, 107}, {116, 104}, {121, 109}, {123, 105}, {124, 106}, {125, 108}, {126, 103},
        {82, 82},   {83, 79},   {92, 73},   {65, 83},   {76, 96},   {55, 125},  {56, 42},   {58, 56},
        {59, 29},
    };
    for (const auto& [keyCode, evdev] : known)
        EXPECT_EQ(KeyPositions::fromEvdev(evdev), keyCode) << "evdev " << evdev;
}

// Codes absent from the table give an empty result. X11 keycodes 0 and 7 lie below the offset of
// 8, so they map to no evdev code.
TEST(KeyPositionsTest, UnknownCodesHaveNoPosition) {
    EXPECT_FALSE(KeyPositions::fromEvdev(0));
    EXPECT_FALSE(KeyPositions::fromEvdev(240));
    EXPECT_FALSE(KeyPositions::fromX11Keycode(0));
    EXPECT_FALSE(KeyPositions::fromX11Keycode(7));
    EXPECT_FALSE(KeyPositions::toEvdev(52));
    EXPECT_FALSE(KeyPositions::toEvdev(63));
}

} // namespace
