/*
 * Gives the standalone tray menu its entries' shortcuts: each key press is first matched against
 * the entries, and only an unmatched key reaches QMenu's own navigation.
 */
#include "StatusBar/TrayMenu.h"

#include <QKeyEvent>

void TrayMenu::keyPressEvent(QKeyEvent* event) {
    if (triggerKeyEquivalent(*event))
        return;
    QMenu::keyPressEvent(event);
}

bool TrayMenu::triggerKeyEquivalent(const QKeyEvent& event) {
    const QKeySequence pressed(event.keyCombination());
    // The first match in menu order wins; only this menu's own entries are searched, and modifiers
    // must match too.
    for (QAction* entry : actions()) {
        if (!entry->shortcut().isEmpty() && entry->shortcut() == pressed && entry->isVisible() &&
            entry->isEnabled()) {
            // Hidden before triggering, so the menu is already closed when the entry's handler
            // runs.
            hide();
            entry->trigger();
            return true;
        }
    }
    return false;
}
