#include "Views/Panels/FloatingPanel.h"

#include "Platform/X11/X11WindowType.h"
#include "Views/Panels/Compositing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int materialOpacity = 238; // of 255: the material lets a trace of what is behind show through
constexpr int outlineOpacity = 48;

// The window manager does not manage a panel: it is placed exactly where it is asked to be (XWayland
// compositors would centre it), shows on every workspace, stays out of taskbars, pagers and window
// switchers, is never given the focus, and stays above the manager's windows, which the manager stacks
// among themselves (openbox, i3, KWin, mutter and sway all keep a focused full-screen window under it).
Qt::WindowFlags panelFlags(FloatingPanel::Input input) {
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;
    if (input == FloatingPanel::Input::clickThrough)
        flags |= Qt::WindowTransparentForInput;
    return flags;
}

} // namespace

FloatingPanel::FloatingPanel(QWidget* content, Shape shape, qreal cornerRadius, Input input)
    : QWidget(nullptr, panelFlags(input))
    , m_shape(shape)
    , m_cornerRadius(cornerRadius)
    , m_translucent(windowTranslucencyAvailable()) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void FloatingPanel::showAt(const QPoint& topLeft, const QSize& size) {
    setFixedSize(size);
    move(topLeft);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        X11WindowType::markAsNotification(static_cast<xcb_window_t>(winId()));
    show();
    raise();
}

QPainterPath FloatingPanel::outline(const QRectF& bounds) const {
    const qreal radius = m_shape == Shape::capsule ? bounds.height() / 2 : m_cornerRadius;
    QPainterPath path;
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

void FloatingPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor material = palette().color(QPalette::Window);
    if (m_translucent) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        material.setAlpha(materialOpacity);
    }
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlpha(outlineOpacity);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(material);
    painter.drawPath(outline(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window itself takes the shape: without a compositing manager this cuts the corners that would
    // show black, and with one it keeps the manager's shadow from filling the see-through corners.
    setMask(QRegion(outline(rect()).toFillPolygon().toPolygon()));
}

void FloatingPanelDeleter::operator()(FloatingPanel* panel) const {
    panel->hide();
    panel->deleteLater();
}
