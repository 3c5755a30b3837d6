#pragma once

#include "Views/Panels/FloatingPanel.h"
#include "Views/Popup/PopupPresenting.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CodeActionRegistry;

// Shows each new code in a floating panel at the top-right of the primary screen's available area that
// never takes the keyboard focus and closes by itself 8 seconds after it appeared. Codes that arrive while
// popups are shown stack below them, the newest at the bottom: up to three at once, fewer when the visible
// frame holds fewer. The rest wait in the order they came, counted by a "+N" mark on the lowest popup, and
// are shown as the earlier ones close. When a popup closes, those below it move up to close the gap, but not
// while the pointer is over the popups (for a moment at most): a click aimed at one popup never lands on
// another that slid under the pointer.
class PopupWindowController : public PopupPresenting,
                              public std::enable_shared_from_this<PopupWindowController> {
public:
    static constexpr double autoDismissAfter = 8.0; // seconds, for each popup
    static constexpr int screenInset = 16;
    static constexpr int stackGap = 8;
    static constexpr qsizetype maxShown = 3;
    // Codes waiting beyond this are dropped (and the drop logged): a hundred waiting codes already take
    // more than four minutes to show, and the queue's memory stays bounded whatever a screen holds.
    static constexpr qsizetype maxWaiting = 100;
    // How long at most the popups keep their places while the pointer stays over them.
    static constexpr int closeUpHoldMs = 1500;

    static std::shared_ptr<PopupWindowController> create(std::shared_ptr<const CodeActionRegistry> registry);
    ~PopupWindowController() override;

    // Shows the code below the popups shown, or keeps it waiting. A code whose payload is shown or waiting
    // already is not added a second time.
    void present(const DetectedCode& code) override;
    // Closes every popup and forgets the codes waiting.
    void dismiss() override;
    // Called with the code of a popup that the user closed with its "Dismiss" button (or Escape): not when
    // it closed by itself, after one of its actions, or by dismiss().
    std::function<void(const DetectedCode&)> onUserDismiss;

    // The panel's size for the content's fitting size: 320 × 120 when the content is implausibly small.
    static QSize panelSize(const QSize& fittingSize);
    // The panel's lower-left corner: its top-right corner 16 inside the top-right of the visible frame.
    static QPointF panelOrigin(const QRectF& visibleFrame, const QSizeF& size);
    // The lower-left corners of panels of `sizes` stacked top to bottom: the first where panelOrigin puts
    // it, each next one `stackGap` below the one above, all right-aligned.
    static std::vector<QPointF> stackOrigins(const QRectF& visibleFrame, const std::vector<QSizeF>& sizes);
    // How many of those stacked panels, from the top, stay 16 or more above the visible frame's bottom; the
    // first always counts.
    static qsizetype fittingCount(const QRectF& visibleFrame, const std::vector<QSizeF>& sizes);

private:
    struct Popup;

    explicit PopupWindowController(std::shared_ptr<const CodeActionRegistry> registry);

    bool isShownOrWaiting(const QString& payload) const;
    void showWaiting();
    bool showNextWaiting();
    std::unique_ptr<Popup> makePopup(const DetectedCode& code);
    void closePopup(quint64 id, bool dismissedByUser);
    void holdPlacesWhilePointerIn(const QRect& area);
    void closeUp();
    void markWaiting();
    std::vector<QSizeF> shownSizes() const;

    const std::shared_ptr<const CodeActionRegistry> m_registry;
    std::vector<std::unique_ptr<Popup>> m_shown; // top to bottom
    std::deque<DetectedCode> m_waiting;
    quint64 m_lastId = 0;
    QTimer m_pointerCheck; // runs while the popups keep their places for the pointer
    QRect m_heldArea;
    QElapsedTimer m_heldFor;
};
