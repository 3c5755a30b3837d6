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

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

} // namespace PreferencesStyle
