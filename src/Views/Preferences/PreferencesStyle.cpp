/*
 * Changes a widget's own font and palette in place. Sizes scale the widget's current point size,
 * and colours replace the active and inactive text roles. Each call starts from the widget's
 * current font or palette, so repeated calls compound: two makeCaption calls give 0.85 × 0.85 ≈
 * 0.72 of the size.
 */
#include "Views/Preferences/PreferencesStyle.h"

#include <QWidget>

namespace PreferencesStyle {
namespace {

void scaleFont(QWidget& widget, double factor) {
    QFont font = widget.font();
    font.setPointSizeF(font.pointSizeF() * factor);
    widget.setFont(font);
}

} // namespace

void makeCaption(QWidget& widget) {
    scaleFont(widget, 0.85);
}

void makeCallout(QWidget& widget) {
    scaleFont(widget, 0.95);
}

void makeSecondary(QWidget& widget) {
    setTextColor(widget, widget.palette().color(QPalette::PlaceholderText));
}

// The disabled colours stay the style's, so that a disabled widget looks dimmed.
void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(group, role, color);
    }
    widget.setPalette(palette);
}

} // namespace PreferencesStyle
