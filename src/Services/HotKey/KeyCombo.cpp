/*
 * Turns key presses into stored shortcuts, checks them, names them for display and stores them as
 * JSON. A press passes through carbonMask, then the modifier and reserved-key rules, then
 * labelFor, and fromKeyPress keeps the result only when the label is not blank. isRecordable
 * applies the same rules to a stored combination and also checks the key against KeyPositions. The
 * label is what gets stored, while displayString prefers a fixed name for each key position. The
 * name maps are built on first use and shared as function-local statics.
 */
#include "Services/HotKey/KeyCombo.h"

#include "Services/HotKey/KeyPositions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

// Position codes of F1–F12. These keys need no modifier (see hasAcceptableModifiers) and take this
// name as their label.
const std::unordered_map<quint32, QString>& functionKeyNames() {
    static const std::unordered_map<quint32, QString> names = {
        {122, QStringLiteral("F1")},  {120, QStringLiteral("F2")},  {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},  {96, QStringLiteral("F5")},   {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},   {100, QStringLiteral("F8")},  {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")}, {103, QStringLiteral("F11")}, {111, QStringLiteral("F12")},
    };
    return names;
}

// The labels stored for keys that type no printable character. They stay as they are so that every version
// of Sorvane reads a stored combination alike; the user sees the names of linuxKeyNames().
const std::unordered_map<quint32, QString>& otherKeyNames() {
    static const std::unordered_map<quint32, QString> names = {
        {49, QStringLiteral("Space")},   {36, QStringLiteral("\u21A9")},  {48, QStringLiteral("\u21E5")},
        {123, QStringLiteral("\u2190")}, {124, QStringLiteral("\u2192")}, {125, QStringLiteral("\u2193")},
        {126, QStringLiteral("\u2191")},
    };
    return names;
}

// The words Linux desktops use for the keys that are not shown by the character they type: GNOME's names
// (the X keysym's, with spaces), keypad keys as "KP 5", "KP Add".
const std::unordered_map<quint32, QString>& linuxKeyNames() {
    // Built once: the names listed here plus every entry of functionKeyNames(), so F1 to F20 all
    // have names.
    static const std::unordered_map<quint32, QString> names = [] {
        std::unordered_map<quint32, QString> all = {
            {105, QStringLiteral("F13")},         {107, QStringLiteral("F14")},
            {113, QStringLiteral("F15")},         {106, QStringLiteral("F16")},
            {64, QStringLiteral("F17")},          {79, QStringLiteral("F18")},
            {80, QStringLiteral("F19")},          {90, QStringLiteral("F20")},
            {49, QStringLiteral("Space")},        {36, QStringLiteral("Return")},
            {48, QStringLiteral("Tab")},          {53, QStringLiteral("Escape")},
            {51, QStringLiteral("Backspace")},    {117, QStringLiteral("Delete")},
            {114, QStringLiteral("Insert")},      {115, QStringLiteral("Home")},
            {119, QStringLiteral("End")},         {116, QStringLiteral("Page Up")},
            {121, QStringLiteral("Page Down")},   {123, QStringLiteral("Left")},
            {124, QStringLiteral("Right")},       {125, QStringLiteral("Down")},
            {126, QStringLiteral("Up")},          {82, QStringLiteral("KP 0")},
            {83, QStringLiteral("KP 1")},         {84, QStringLiteral("KP 2")},
            {85, QStringLiteral("KP 3")},         {86, QStringLiteral("KP 4")},
            {87, QStringLiteral("KP 5")},         {88, QStringLiteral("KP 6")},
            {89, QStringLiteral("KP 7")},         {91, QStringLiteral("KP 8")},
            {92, QStringLiteral("KP 9")},         {65, QStringLiteral("KP Decimal")},
            {67, QStringLiteral("KP Multiply")},  {69, QStringLiteral("KP Add")},
            {78, QStringLiteral("KP Subtract")},  {75, QStringLiteral("KP Divide")},
            {81, QStringLiteral("KP Equal")},     {76, QStringLiteral("KP Enter")},
            {95, QStringLiteral("KP Separator")}, {71, QStringLiteral("Num Lock")},
        };
        all.insert(functionKeyNames().begin(), functionKeyNames().end());
        return all;
    }();
    return names;
}

// The digits 3, 4, 6 and 5 with Shift+Super alone have always been refused; the rule stays so that every
// version of Sorvane accepts the same combinations and a stored one stays valid in all of them.
const std::unordered_set<quint32>& systemReservedWithCmdShift() {
    static const std::unordered_set<quint32> keyCodes = {20, 21, 22, 23};
    return keyCodes;
}

std::optional<QString> nameOf(const std::unordered_map<quint32, QString>& names, quint32 keyCode) {
    const auto found = names.find(keyCode);
    if (found == names.end())
        return std::nullopt;
    return found->second;
}

// Maps Qt's modifier flags to the mask bits and drops any other Qt flag; Meta+Shift gives
// cmdKey|shiftKey.
quint32 carbonMask(Qt::KeyboardModifiers modifiers) {
    quint32 mask = 0;
    if (modifiers & Qt::MetaModifier)
        mask |= KeyCombo::cmdKey;
    if (modifiers & Qt::ShiftModifier)
        mask |= KeyCombo::shiftKey;
    if (modifiers & Qt::AltModifier)
        mask |= KeyCombo::optionKey;
    if (modifiers & Qt::ControlModifier)
        mask |= KeyCombo::controlKey;
    return mask;
}

// F1–F12 pass with any modifiers, even none. Any other key needs Control or Alt, or both Super and
// Shift. Super+2 fails; Shift+Super+2 and Ctrl+2 pass; F13 alone fails.
bool hasAcceptableModifiers(quint32 keyCode, quint32 mask) {
    const quint32 cmdShift = KeyCombo::cmdKey | KeyCombo::shiftKey;
    return functionKeyNames().contains(keyCode) || (mask & (KeyCombo::controlKey | KeyCombo::optionKey)) ||
           (mask & cmdShift) == cmdShift;
}

// Only the exact mask Super+Shift counts. Shift+Super+3 is reserved, but Ctrl+Shift+Super+3 is
// not.
bool isReserved(quint32 keyCode, quint32 mask) {
    return mask == (KeyCombo::cmdKey | KeyCombo::shiftKey) && systemReservedWithCmdShift().contains(keyCode);
}

// A named key takes its stored name. Any other key takes its unmodified characters, upper-cased
// under one fixed locale so the label does not change with the user's locale ('a' gives 'A'). A
// key that types nothing gets an empty label, which fromKeyPress rejects.
QString labelFor(const KeyPress& press) {
    if (const std::optional<QString> name = nameOf(functionKeyNames(), press.keyCode))
        return *name;
    if (const std::optional<QString> name = nameOf(otherKeyNames(), press.keyCode))
        return *name;
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toUpper(press.characters.value_or(QString()));
}

// JSON numbers arrive as doubles. 19 is read, while 19.5, -1, 4294967296 and the string "19" are
// refused.
std::optional<quint32> readUInt32(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 4294967295.0 || std::floor(number) != number)
        return std::nullopt;
    return quint32(number);
}

// Writes errorInvalidJson and the text only when the caller passed an Error to fill.
std::optional<KeyCombo> fail(Error* error, const QString& description) {
    if (error)
        *error = Error{KeyCombo::errorInvalidJson, description};
    return std::nullopt;
}

} // namespace

// The parts follow a fixed order, not the order of the mask bits.
QString KeyCombo::displayString() const {
    QStringList parts;
    if (carbonModifiers & shiftKey)
        parts << QStringLiteral("Shift");
    if (carbonModifiers & controlKey)
        parts << QStringLiteral("Ctrl");
    if (carbonModifiers & optionKey)
        parts << QStringLiteral("Alt");
    if (carbonModifiers & cmdKey)
        parts << QStringLiteral("Super");
    // A position with a desktop name wins over the stored label: the Return key shows "Return"
    // whatever its label holds, while a letter key shows its label.
    parts << nameOf(linuxKeyNames(), keyCode).value_or(keyLabel);
    return parts.join(u'+');
}

std::optional<KeyCombo> KeyCombo::fromKeyPress(const KeyPress& press) {
    const quint32 mask = carbonMask(press.modifiers);
    if (!hasAcceptableModifiers(press.keyCode, mask) || isReserved(press.keyCode, mask))
        return std::nullopt;
    const QString label = labelFor(press);
    // A press whose key types nothing, or only whitespace, has a blank label and is refused.
    if (label.trimmed().isEmpty())
        return std::nullopt;
    return KeyCombo{press.keyCode, mask, label};
}

// Unlike fromKeyPress, this also requires the key to be in the KeyPositions table, and any mask
// bit outside the four modifiers makes the combination unrecordable. A stored value with an
// unknown key or an extra bit is therefore turned away.
bool KeyCombo::isRecordable() const {
    const quint32 modifierBits = cmdKey | shiftKey | optionKey | controlKey;
    const bool isOrdinaryKey = KeyPositions::toEvdev(keyCode).has_value() &&
                               !KeyPositions::isModifierKey(keyCode) && keyCode != KeyPositions::escape;
    return isOrdinaryKey && (carbonModifiers & ~modifierBits) == 0 &&
           hasAcceptableModifiers(keyCode, carbonModifiers) && !isReserved(keyCode, carbonModifiers) &&
           !keyLabel.trimmed().isEmpty();
}

// Position 19 with Super and Shift passes hasAcceptableModifiers and is not one of the reserved
// digits.
KeyCombo KeyCombo::defaultToggle() {
    return KeyCombo{19, cmdKey | shiftKey, QStringLiteral("2")};
}

QByteArray KeyCombo::toJson() const {
    // The values are written as qint64 so the whole quint32 range stays an exact JSON number.
    // fromJson reads them back through readUInt32, so toJson followed by fromJson gives an equal
    // combination.
    const QJsonObject object{
        {QStringLiteral("keyCode"), qint64(keyCode)},
        {QStringLiteral("carbonModifiers"), qint64(carbonModifiers)},
        {QStringLiteral("keyLabel"), keyLabel},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Checks run in order, and only the first failure is reported. The values are not checked against
// isRecordable here.
std::optional<KeyCombo> KeyCombo::fromJson(const QByteArray& json, Error* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(
            error, QStringLiteral("The key combination is not valid JSON: %1").arg(parseError.errorString()));
    if (!document.isObject())
        return fail(error, QStringLiteral("The key combination is not a JSON object"));
    const QJsonObject object = document.object();
    const std::optional<quint32> keyCode = readUInt32(object, QStringLiteral("keyCode"));
    if (!keyCode)
        return fail(error,
                    QStringLiteral("\"keyCode\" is missing or not a whole number from 0 to 4294967295"));
    const std::optional<quint32> modifiers = readUInt32(object, QStringLiteral("carbonModifiers"));
    if (!modifiers)
        return fail(error, QStringLiteral(
                               "\"carbonModifiers\" is missing or not a whole number from 0 to 4294967295"));
    const QJsonValue label = object.value(QStringLiteral("keyLabel"));
    if (!label.isString())
        return fail(error, QStringLiteral("\"keyLabel\" is missing or not a string"));
    return KeyCombo{*keyCode, *modifiers, label.toString()};
}
