/*
 * Keeps at most one notice panel. show() first tears down the previous panel and its pending hide,
 * then builds a new view, sizes it, places the panel on the primary screen, and schedules hide()
 * after the given seconds.
 */
#include "Views/HUD/HUDController.h"

#include "Utilities/DelayedWorkItem.h"
#include "Views/HUD/HUDView.h"
#include "Views/Panels/BottomLeftCoordinates.h"

std::shared_ptr<HUDController> HUDController::create() {
    return std::shared_ptr<HUDController>(new HUDController());
}

HUDController::HUDController() = default;
HUDController::~HUDController() = default;

void HUDController::show(const QString& message, const QString& symbol, double seconds) {
    hide();
    auto* view = new HUDView(message, symbol);
    // adjustSize gives the view its fitting size, which panelSize then checks.
    view->adjustSize();
    const QSize size = panelSize(view->size());
    view->resize(size);
    m_panel.reset(
        new FloatingPanel(view, FloatingPanel::Shape::capsule, 0, FloatingPanel::Input::clickThrough));
    m_panel->setWindowTitle(QString(message).replace(u'\n', u' '));
    m_panel->showAt(placeOnPrimaryScreen(size, panelOrigin), size);
    // The delayed work holds the controller only weakly, so a controller destroyed before the
    // delay ends is neither kept alive nor touched.
    m_hideWork = std::make_unique<DelayedWorkItem>([weak = weak_from_this()] {
        if (const std::shared_ptr<HUDController> self = weak.lock())
            self->hide();
    });
    m_hideWork->schedule(seconds);
}

void HUDController::hide() {
    // Cancelling the pending hide stops it from firing later against a newer notice.
    if (m_hideWork) {
        m_hideWork->cancel();
        m_hideWork.reset();
    }
    m_panel.reset();
}

QSize HUDController::panelSize(const QSize& fittingSize) {
    // Example: a fitting size of 200 × 20 is under 30 high, so it becomes 220 × 52, while 300 × 40
    // is kept as it is.
    if (fittingSize.height() < 30 || fittingSize.width() < 60)
        return QSize(220, 52);
    return fittingSize;
}

QPointF HUDController::panelOrigin(const QRectF& visibleFrame, const QSizeF& size) {
    // Example: a frame at (0, 40) sized 1920 × 1040 with a 220 × 52 panel gives x = 960 − 110 =
    // 850 and y = 40 + 156 = 196.
    return QPointF(visibleFrame.center().x() - size.width() * 0.5,
                   visibleFrame.y() + visibleFrame.height() * 0.15);
}
