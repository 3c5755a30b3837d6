/*
 * Keeps the shown popups top to bottom in m_shown and the codes still to show in m_waiting.
 * present queues a code, and showWaiting moves codes into panels while fewer than three are shown,
 * the stack fits and no places are held. A popup closes through its view model or its auto-dismiss
 * item, both of which call closePopup. closePopup either closes the stack up at once or, with the
 * pointer over the stack, starts m_pointerCheck to hold places. closeUp then moves the panels and
 * shows waiting codes.
 */
#include "Views/Popup/PopupWindowController.h"

#include "Utilities/DelayedWorkItem.h"
#include "Utilities/Log.h"
#include "ViewModels/PopupViewModel.h"
#include "Views/Panels/BottomLeftCoordinates.h"
#include "Views/Popup/PopupView.h"

#include <QCursor>
#include <algorithm>

namespace {

// The hold is checked every 100 ms, so the stack closes up at most that long after the pointer
// leaves or the hold time ends.
constexpr int pointerCheckMs = 100;

} // namespace

struct PopupWindowController::Popup {
    Popup(quint64 id, DetectedCode code)
        : id(id)
        , code(std::move(code)) {}

    const quint64 id;
    const DetectedCode code;
    QSize size;
    PopupView* view = nullptr; // owned by `panel`
    FloatingPanelPointer panel;
    std::unique_ptr<DelayedWorkItem> autoDismiss;
};

std::shared_ptr<PopupWindowController>
PopupWindowController::create(std::shared_ptr<const CodeActionRegistry> registry) {
    return std::shared_ptr<PopupWindowController>(new PopupWindowController(std::move(registry)));
}

PopupWindowController::PopupWindowController(std::shared_ptr<const CodeActionRegistry> registry)
    : m_registry(std::move(registry)) {
    m_pointerCheck.setInterval(pointerCheckMs);
    QObject::connect(&m_pointerCheck, &QTimer::timeout, [this] {
        // Closes up when the pointer leaves the held area or once closeUpHoldMs have passed since
        // the hold began, whichever comes first.
        if (!m_heldArea.contains(QCursor::pos()) || m_heldFor.elapsed() >= closeUpHoldMs)
            closeUp();
    });
}

PopupWindowController::~PopupWindowController() = default;

void PopupWindowController::present(const DetectedCode& code) {
    if (isShownOrWaiting(code.payload))
        return;
    // Only waiting codes count against maxWaiting; shown ones do not.
    if (m_waiting.size() >= maxWaiting) {
        qCWarning(Log::popup()).noquote() << QStringLiteral("Popup sırası dolu: yeni kod gösterilmedi");
        return;
    }
    m_waiting.push_back(code);
    showWaiting();
}

void PopupWindowController::dismiss() {
    // Stopping the check keeps a later tick from closing up. Clearing m_shown destroys each Popup,
    // whose FloatingPanelPointer hides its panel.
    m_waiting.clear();
    m_pointerCheck.stop();
    m_shown.clear();
}

bool PopupWindowController::isShownOrWaiting(const QString& payload) const {
    return std::any_of(m_shown.begin(), m_shown.end(),
                       [&](const std::unique_ptr<Popup>& popup) { return popup->code.payload == payload; }) ||
           std::any_of(m_waiting.begin(), m_waiting.end(),
                       [&](const DetectedCode& code) { return code.payload == payload; });
}

// Shows waiting codes while there is room below the popups, then marks the lowest with the rest's count.
void PopupWindowController::showWaiting() {
    // While places are held no popup is added, so nothing appears under the pointer. The loop also
    // ends when the next code does not fit.
    const bool placesHeld = m_pointerCheck.isActive();
    while (!placesHeld && !m_waiting.empty() && qsizetype(m_shown.size()) < maxShown && showNextWaiting()) {
    }
    markWaiting();
}

// Shows the first waiting code below the popups, unless its panel would leave the visible frame.
bool PopupWindowController::showNextWaiting() {
    // The panel is built before the fit check so its real size is known. If it does not fit, it is
    // discarded and the code stays first in the queue.
    std::unique_ptr<Popup> popup = makePopup(m_waiting.front());
    std::vector<QSizeF> sizes = shownSizes();
    sizes.emplace_back(popup->size);
    const std::optional<PrimaryScreenArea> area = primaryScreenArea();
    // Without a primary screen area the fit check is skipped and the panel goes to 0,0.
    if (area && fittingCount(area->visibleFrame, sizes) < qsizetype(sizes.size()))
        return false;
    m_waiting.pop_front();
    const QPoint topLeft =
        area ? area->coordinates.toQtTopLeft(stackOrigins(area->visibleFrame, sizes).back(), popup->size)
             : QPoint(0, 0);
    popup->panel->showAt(topLeft, popup->size);
    popup->autoDismiss->schedule(autoDismissAfter);
    m_shown.push_back(std::move(popup));
    qCInfo(Log::popup()).noquote() << QStringLiteral("Popup gösterildi");
    return true;
}

std::unique_ptr<PopupWindowController::Popup> PopupWindowController::makePopup(const DetectedCode& code) {
    // Ids start at 1 and only grow, so a callback for a popup already closed finds no match in
    // closePopup.
    auto popup = std::make_unique<Popup>(++m_lastId, code);
    // The callbacks hold a weak pointer and an id, not the Popup, so one that fires after the
    // controller is destroyed does nothing.
    auto onDismiss = [weak = weak_from_this(), id = popup->id](PopupViewModel::Closing closing) {
        if (const std::shared_ptr<PopupWindowController> self = weak.lock())
            self->closePopup(id, closing == PopupViewModel::Closing::dismissedByUser);
    };
    popup->view = new PopupView(std::make_unique<PopupViewModel>(code, m_registry, std::move(onDismiss)));
    // The view first takes its fitting size. panelSize replaces one that is too small, so 90 × 200
    // becomes 320 × 120, and the view is then resized to match.
    popup->view->adjustSize();
    popup->size = panelSize(popup->view->size());
    popup->view->resize(popup->size);
    popup->panel.reset(new FloatingPanel(popup->view, FloatingPanel::Shape::roundedRectangle,
                                         PopupView::cornerRadius, FloatingPanel::Input::interactive));
    popup->panel->setWindowTitle(QStringLiteral("QR Bulundu"));
    popup->autoDismiss = std::make_unique<DelayedWorkItem>([weak = weak_from_this(), id = popup->id] {
        if (const std::shared_ptr<PopupWindowController> self = weak.lock())
            self->closePopup(id, false);
    });
    return popup;
}

void PopupWindowController::closePopup(quint64 id, bool dismissedByUser) {
    const auto closing = std::find_if(m_shown.begin(), m_shown.end(),
                                      [id](const std::unique_ptr<Popup>& popup) { return popup->id == id; });
    if (closing == m_shown.end())
        return;
    // The union is taken before the erase, so the area includes the closing panel the pointer may
    // still be over.
    QRect stackArea;
    for (const std::unique_ptr<Popup>& popup : m_shown)
        stackArea |= popup->panel->frameGeometry();
    // Copied because erase destroys the Popup that owns it, and it is still needed for
    // onUserDismiss.
    const DetectedCode code = (*closing)->code;
    m_shown.erase(closing);
    if (stackArea.contains(QCursor::pos()))
        holdPlacesWhilePointerIn(stackArea);
    else
        closeUp();
    if (dismissedByUser && onUserDismiss)
        onUserDismiss(code);
}

void PopupWindowController::holdPlacesWhilePointerIn(const QRect& area) {
    if (!m_pointerCheck.isActive()) {
        // A new hold starts from an empty area and restarts the timer. Closes during a hold only
        // widen the area; they do not extend the time.
        m_heldArea = QRect();
        m_heldFor.start();
        m_pointerCheck.start();
    }
    m_heldArea |= area;
    // No codes are shown during a hold, so the mark is moved to the lowest remaining popup.
    markWaiting();
}

// Moves the popups up to their places in the stack, then fills the room left below with waiting codes.
void PopupWindowController::closeUp() {
    m_pointerCheck.stop();
    if (const std::optional<PrimaryScreenArea> area = primaryScreenArea()) {
        const std::vector<QPointF> origins = stackOrigins(area->visibleFrame, shownSizes());
        // origins[i] belongs to m_shown[i], since shownSizes lists the sizes in the same order.
        for (size_t i = 0; i < m_shown.size(); ++i)
            m_shown[i]->panel->move(area->coordinates.toQtTopLeft(origins[i], m_shown[i]->size));
    }
    showWaiting();
}

void PopupWindowController::markWaiting() {
    for (size_t i = 0; i < m_shown.size(); ++i)
        m_shown[i]->view->showWaitingCount(i + 1 == m_shown.size() ? qsizetype(m_waiting.size()) : 0);
}

std::vector<QSizeF> PopupWindowController::shownSizes() const {
    std::vector<QSizeF> sizes;
    for (const std::unique_ptr<Popup>& popup : m_shown)
        sizes.emplace_back(popup->size);
    return sizes;
}

QSize PopupWindowController::panelSize(const QSize& fittingSize) {
    if (fittingSize.width() < 100 || fittingSize.height() < 40)
        return QSize(320, 120);
    return fittingSize;
}

QPointF PopupWindowController::panelOrigin(const QRectF& visibleFrame, const QSizeF& size) {
    const qreal maxX = visibleFrame.x() + visibleFrame.width();
    const qreal maxY = visibleFrame.y() + visibleFrame.height();
    // The frame's y axis points up, so maxY is its top. For a frame at y 0 with height 1000 and a
    // panel 120 tall, the origin's y is 1000 - 120 - 16 = 864.
    return QPointF(maxX - size.width() - screenInset, maxY - size.height() - screenInset);
}

std::vector<QPointF> PopupWindowController::stackOrigins(const QRectF& visibleFrame,
                                                         const std::vector<QSizeF>& sizes) {
    std::vector<QPointF> origins;
    for (const QSizeF& size : sizes) {
        QPointF origin = panelOrigin(visibleFrame, size);
        if (!origins.empty())
            origin.setY(origins.back().y() - stackGap - size.height());
        origins.push_back(origin);
    }
    return origins;
}

qsizetype PopupWindowController::fittingCount(const QRectF& visibleFrame, const std::vector<QSizeF>& sizes) {
    qsizetype count = 0;
    for (const QPointF& origin : stackOrigins(visibleFrame, sizes)) {
        // Stops at the first panel that ends less than screenInset above the frame's bottom. The
        // first panel is always counted, so one tall panel still shows.
        if (count > 0 && origin.y() < visibleFrame.y() + screenInset)
            break;
        ++count;
    }
    return count;
}
