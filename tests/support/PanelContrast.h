#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// How well a tray icon stands out on its panel, measured on a screenshot.
struct IconOnPanel {
    QColor panel; // the panel's colour
    QColor ink;   // the icon's pixel that stands out most from it
    double ratio() const;
};

// The contrast ratio of two colours (1 to 21), as the web's accessibility guidelines measure it.
double contrastRatio(const QColor& first, const QColor& second);

// On a panel along the top `height` rows of `screen` that shows nothing but the icon: the panel's colour is
// the most common one there, the ink the one that stands out most from it.
IconOnPanel iconOnTopPanel(const QImage& screen, int height);

// Saves `screen` as NAME.png in the folder SORVANE_SCREENSHOTS names, if it names one.
void keepScreenshot(const QImage& screen, const QString& name);
