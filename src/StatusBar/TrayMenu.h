#pragma once

#include <QMenu>

class QKeyEvent;

// The tray icon's menu. Qt runs no shortcuts for a menu shown on its own, outside a menu bar: while this
// one is open, a key press that matches the key equivalent of a visible, enabled entry closes the menu and
// triggers that entry.
class TrayMenu : public QMenu {
    Q_OBJECT

public:
    using QMenu::QMenu;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool triggerKeyEquivalent(const QKeyEvent& event);
};
