#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// KWin's global shortcuts (kglobalaccel, inside kwin_wayland), where KDE's GlobalShortcuts portal registers
// each portal session as a component of its own, named after the session's token.
namespace GlobalAccel {

// The shortcut id under which Sorvane registers its toggle key.
inline const QString toggleShortcut = QStringLiteral("toggle-watching");

// The components of Sorvane's portal sessions ("sorvane"; "sorvane123…" from Sorvanes that took a random
// token), live or left from earlier runs.
QStringList sorvaneComponents();
// The component of the running Sorvane's session (the one whose shortcuts are active), if any.
std::optional<QString> liveSorvaneComponent();
// The keys (Qt key codes with modifiers) the component's toggle shortcut holds; {0} when it holds none.
QList<int> toggleKeys(const QString& component);
// Gives `component` (registered afresh, inactive, as a program that ended leaves it) a toggle shortcut that
// holds `key`.
bool holdToggleKey(const QString& component, int key);
// Triggers the component's toggle shortcut as kglobalaccel does when its key is typed.
bool pressToggle(const QString& component);
// Drops the components of Sorvane's sessions once they are no longer in use (the portal ends a session a
// moment after its program); false when some are still there after 10 s.
bool forgetSorvane();

} // namespace GlobalAccel
