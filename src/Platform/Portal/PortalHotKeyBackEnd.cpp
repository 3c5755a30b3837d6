/*
 * Maps hot-key requests onto one PortalGlobalShortcuts binding. registerHotKey turns the KeyCombo
 * into the portal's trigger text and hands it over. Each press the portal reports goes out through
 * onHotKey with the identity stored at registration. m_accepted records whether the last
 * registration succeeded, and portal status changes matter only while it is set: a later failure
 * withdraws the binding and reports declined through onRefused. Only one combination is bound at a
 * time, and a new registration replaces the stored identity.
 */
#include "Platform/Portal/PortalHotKeyBackEnd.h"

#include <QLocale>
#include <unordered_map>

namespace {

// Keysym names of the keys whose label is a symbol or a word of our own.
QString keysymName(const QString& label) {
    static const std::unordered_map<QString, QString> names = {
        {QStringLiteral("Space"), QStringLiteral("space")},
        {QStringLiteral("\u21A9"), QStringLiteral("Return")},
        {QStringLiteral("\u21E5"), QStringLiteral("Tab")},
        {QStringLiteral("\u2190"), QStringLiteral("Left")},
        {QStringLiteral("\u2192"), QStringLiteral("Right")},
        {QStringLiteral("\u2193"), QStringLiteral("Down")},
        {QStringLiteral("\u2191"), QStringLiteral("Up")},
        {QStringLiteral("-"), QStringLiteral("minus")},
        {QStringLiteral("="), QStringLiteral("equal")},
        {QStringLiteral(","), QStringLiteral("comma")},
        {QStringLiteral("."), QStringLiteral("period")},
        {QStringLiteral("/"), QStringLiteral("slash")},
        {QStringLiteral(";"), QStringLiteral("semicolon")},
        {QStringLiteral("'"), QStringLiteral("apostrophe")},
        {QStringLiteral("["), QStringLiteral("bracketleft")},
        {QStringLiteral("]"), QStringLiteral("bracketright")},
        {QStringLiteral("\\"), QStringLiteral("backslash")},
        {QStringLiteral("`"), QStringLiteral("grave")},
    };
    // Table entries win over the rules below: the label "Space" gives "space" and "[" gives
    // "bracketleft".
    if (const auto found = names.find(label); found != names.end())
        return found->second;
    // Any other label longer than one character passes through unchanged.
    if (label.size() > 1)
        return label; // F1 … F12
    // Labels are upper case; a letter's keysym is the lower-case one.
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toLower(label);
}

} // namespace

PortalHotKeyBackEnd::PortalHotKeyBackEnd(QDBusConnection bus)
    : m_shortcuts(std::move(bus)) {
    // A press carries no identity of its own, so the one saved by the latest registerHotKey is
    // reported.
    m_shortcuts.onPressed = [this] {
        if (onHotKey)
            onHotKey(m_identity);
    };
    m_shortcuts.onStatusChanged = [this] {
        handleStatusChanged();
    };
}

int PortalHotKeyBackEnd::registerHotKey(const KeyCombo& combo, HotKeyIdentity identity) {
    // The identity is saved and m_accepted cleared before asking, so handleStatusChanged ignores
    // the portal until this registration has been reported as accepted.
    m_identity = identity;
    m_accepted = false;
    if (m_shortcuts.registerCombo(preferredTrigger(combo))) {
        m_accepted = true;
        return 0;
    }
    // An unavailable status means there is no portal or it lacks GlobalShortcuts; every other
    // refusal is reported as declined.
    const Refusal status =
        m_shortcuts.status() == PortalGlobalShortcuts::Status::unavailable ? shortcutsUnavailable : declined;
    m_shortcuts.unregister(); // a refused registration leaves nothing behind
    return status;
}

void PortalHotKeyBackEnd::unregisterHotKey() {
    m_accepted = false;
    m_shortcuts.unregister();
}

// A portal that goes away keeps the wish: the binding is asked for again when it comes back.
void PortalHotKeyBackEnd::handleStatusChanged() {
    // Only a failure after an accepted registration counts. Other statuses, or any status while no
    // accepted registration stands, are ignored.
    if (!m_accepted || m_shortcuts.status() != PortalGlobalShortcuts::Status::failed)
        return;
    m_accepted = false;
    m_shortcuts.unregister();
    if (onRefused)
        onRefused(declined);
}

// Modifiers come out in a fixed order, whatever order they were pressed in. For example, shiftKey
// with label "/" gives "SHIFT+slash", and no modifiers with "Space" gives just "space".
QString PortalHotKeyBackEnd::preferredTrigger(const KeyCombo& combo) {
    QStringList parts;
    if (combo.carbonModifiers & KeyCombo::cmdKey)
        parts << QStringLiteral("LOGO");
    if (combo.carbonModifiers & KeyCombo::controlKey)
        parts << QStringLiteral("CTRL");
    if (combo.carbonModifiers & KeyCombo::optionKey)
        parts << QStringLiteral("ALT");
    if (combo.carbonModifiers & KeyCombo::shiftKey)
        parts << QStringLiteral("SHIFT");
    parts << keysymName(combo.keyLabel);
    return parts.join(QLatin1Char('+'));
}
