#pragma once

#include "Platform/FloatingPanel.h"
#include "Views/Popup/PopupPresenting.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <functional>
#include <memory>

class CodeActionRegistry;
class DelayedWorkItem;

// Shows each new code in a floating panel at the top-right of the primary screen's available area that
// never takes the keyboard focus and closes by itself after 8 seconds. One popup at a time: a code that
// arrives while one is shown is dropped.
class PopupWindowController : public PopupPresenting,
                              public std::enable_shared_from_this<PopupWindowController> {
public:
    static constexpr double autoDismissAfter = 8.0; // seconds
    static constexpr int screenInset = 16;

    static std::shared_ptr<PopupWindowController> create(std::shared_ptr<const CodeActionRegistry> registry);
    ~PopupWindowController() override;

    void present(const DetectedCode& code) override;
    void dismiss() override;
    std::function<void(const DetectedCode&)> onUserDismiss;

    // The panel's size for the content's fitting size: 320 × 120 when the content is implausibly small.
    static QSize panelSize(const QSize& fittingSize);
    // The panel's lower-left corner: its top-right corner 16 inside the top-right of the visible frame.
    static QPointF panelOrigin(const QRectF& visibleFrame, const QSizeF& size);

private:
    explicit PopupWindowController(std::shared_ptr<const CodeActionRegistry> registry);

    void scheduleAutoDismiss();

    const std::shared_ptr<const CodeActionRegistry> m_registry;
    FloatingPanelPointer m_panel;
    std::unique_ptr<DelayedWorkItem> m_autoDismiss;
};
