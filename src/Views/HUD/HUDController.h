#pragma once

#include "Views/Panels/FloatingPanel.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

class DelayedWorkItem;

// Flashes a short notice (a symbol and a line of text) on a capsule near the bottom of the primary screen
// for 1.2 seconds, or advice (a line or two to read) for 6 seconds. It takes no focus and lets clicks
// through; a new notice replaces the old at once.
class HUDController : public std::enable_shared_from_this<HUDController> {
public:
    static constexpr double visibleFor = 1.2;       // seconds
    static constexpr double adviceVisibleFor = 6.0; // seconds

    static std::shared_ptr<HUDController> create();
    ~HUDController();

    // Shows `message` next to the symbol named `symbol` (see Symbols) for `seconds`, replacing any notice on
    // screen. The message's lines are the window's title, joined by spaces.
    void show(const QString& message, const QString& symbol, double seconds = visibleFor);

    // The panel's size for the content's fitting size: 220 × 52 when the content is implausibly small.
    static QSize panelSize(const QSize& fittingSize);
    // The panel's lower-left corner: centred, its bottom edge 15 % of the visible height above the bottom.
    static QPointF panelOrigin(const QRectF& visibleFrame, const QSizeF& size);

private:
    HUDController();

    void hide();

    FloatingPanelPointer m_panel;
    std::unique_ptr<DelayedWorkItem> m_hideWork;
};
