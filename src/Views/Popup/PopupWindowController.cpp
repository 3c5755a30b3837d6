#include "Views/Popup/PopupWindowController.h"

#include "Platform/BottomLeftCoordinates.h"
#include "Platform/DelayedWorkItem.h"
#include "Utilities/Log.h"
#include "ViewModels/PopupViewModel.h"
#include "Views/Popup/PopupView.h"

#include <QPushButton>

std::shared_ptr<PopupWindowController>
PopupWindowController::create(std::shared_ptr<const CodeActionRegistry> registry) {
    return std::shared_ptr<PopupWindowController>(new PopupWindowController(std::move(registry)));
}

PopupWindowController::PopupWindowController(std::shared_ptr<const CodeActionRegistry> registry)
    : m_registry(std::move(registry)) {}

PopupWindowController::~PopupWindowController() = default;

void PopupWindowController::present(const DetectedCode& code) {
    if (m_panel)
        return;
    auto onDismiss = [weak = weak_from_this()] {
        if (const std::shared_ptr<PopupWindowController> self = weak.lock())
            self->dismiss();
    };
    auto* view = new PopupView(std::make_unique<PopupViewModel>(code, m_registry, std::move(onDismiss)));
    // The Dismiss button, clicked or pressed with Escape: the user is done with this code.
    QObject::connect(view->findChild<QPushButton*>(QStringLiteral("dismissButton")), &QPushButton::clicked,
                     view, [weak = weak_from_this(), code] {
                         const std::shared_ptr<PopupWindowController> self = weak.lock();
                         if (self && self->onUserDismiss)
                             self->onUserDismiss(code);
                     });
    view->adjustSize();
    const QSize size = panelSize(view->size());
    view->resize(size);
    m_panel.reset(new FloatingPanel(view, FloatingPanel::Shape::roundedRectangle, PopupView::cornerRadius,
                                    FloatingPanel::Input::interactive));
    m_panel->setWindowTitle(QStringLiteral("QR Bulundu"));
    m_panel->showAt(placeOnPrimaryScreen(size, panelOrigin), size);
    scheduleAutoDismiss();
    qCInfo(Log::popup()).noquote() << QStringLiteral("Popup gösterildi");
}

void PopupWindowController::dismiss() {
    if (m_autoDismiss) {
        m_autoDismiss->cancel();
        m_autoDismiss.reset();
    }
    m_panel.reset();
}

void PopupWindowController::scheduleAutoDismiss() {
    if (m_autoDismiss)
        m_autoDismiss->cancel();
    m_autoDismiss = std::make_unique<DelayedWorkItem>([weak = weak_from_this()] {
        if (const std::shared_ptr<PopupWindowController> self = weak.lock())
            self->dismiss();
    });
    m_autoDismiss->schedule(autoDismissAfter);
}

QSize PopupWindowController::panelSize(const QSize& fittingSize) {
    if (fittingSize.width() < 100 || fittingSize.height() < 40)
        return QSize(320, 120);
    return fittingSize;
}

QPointF PopupWindowController::panelOrigin(const QRectF& visibleFrame, const QSizeF& size) {
    const qreal maxX = visibleFrame.x() + visibleFrame.width();
    const qreal maxY = visibleFrame.y() + visibleFrame.height();
    return QPointF(maxX - size.width() - screenInset, maxY - size.height() - screenInset);
}
