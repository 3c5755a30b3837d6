#pragma once

#include <QStringList>
#include <vector>

class FloatingPanel;

// The floating panels (the popup, the heads-up notices) shown now, in the order of the top-level widgets.
std::vector<FloatingPanel*> visiblePanels();

// Their window titles: the popup's "QR Bulundu", a notice's message.
QStringList visiblePanelTitles();
