/*
 * Finds the floating panels shown now by filtering the application's top-level widgets; the title
 * list keeps that same order, so tests can compare whole lists.
 */
#include "support/VisiblePanels.h"

#include "Views/Panels/FloatingPanel.h"

#include <QApplication>

std::vector<FloatingPanel*> visiblePanels() {
    std::vector<FloatingPanel*> panels;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* panel = qobject_cast<FloatingPanel*>(widget); panel && panel->isVisible())
            panels.push_back(panel);
    }
    return panels;
}

QStringList visiblePanelTitles() {
    QStringList titles;
    for (const FloatingPanel* panel : visiblePanels())
        titles << panel->windowTitle();
    return titles;
}
