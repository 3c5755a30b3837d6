#pragma once

#include <QWidget>
#include <memory>

// A borderless panel that floats above all other windows, full-screen ones included, on every workspace,
// and never takes the keyboard focus, drawn on the translucent material: the palette's window colour, nearly
// opaque, shaped as a rounded rectangle or a capsule, to which its window is cut. With a compositing manager
// the material is slightly see-through; without one (X11 would show see-through pixels black) it is drawn
// opaque.
class FloatingPanel : public QWidget {
    Q_OBJECT

public:
    enum class Shape { roundedRectangle, capsule };
    enum class Input { interactive, clickThrough };

    // Takes ownership of `content`, which fills the panel.
    FloatingPanel(QWidget* content, Shape shape, qreal cornerRadius, Input input);

    // Shows the panel at `size` with its top-left corner at `topLeft` (Qt's global coordinates), in front,
    // without activating it.
    void showAt(const QPoint& topLeft, const QSize& size);

    bool isTranslucent() const { return m_translucent; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPainterPath outline(const QRectF& bounds) const;

    const Shape m_shape;
    const qreal m_cornerRadius;
    const bool m_translucent;
};

// Hides a panel at once and deletes it once control is back in the event loop, so that a panel may be
// dropped from inside one of its own buttons' handlers.
struct FloatingPanelDeleter {
    void operator()(FloatingPanel* panel) const;
};
using FloatingPanelPointer = std::unique_ptr<FloatingPanel, FloatingPanelDeleter>;
