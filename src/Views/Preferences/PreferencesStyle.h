#pragma once

#include <QColor>

class QWidget;

// The text styles of the preferences form: caption and callout sizes, the secondary and warning colours.
namespace PreferencesStyle {

inline const QColor orange{255, 149, 0};

void makeCaption(QWidget& widget);
void makeCallout(QWidget& widget);
void makeSecondary(QWidget& widget);
void setTextColor(QWidget& widget, const QColor& color);

} // namespace PreferencesStyle
