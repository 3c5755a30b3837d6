#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

// How the pixels of a frame reduced from a display lie over the display's pixels.
class NativeScale {
public:
    NativeScale(QSize frame, QSize display);

    // Display pixels per frame pixel along the longer side; 1 where the frame is not reduced.
    double scale() const;
    // The display pixels that cover the frame's pixels in `frameArea`, within the display.
    QRect displayArea(const QRect& frameArea) const;
    // Where the display's pixels in `displayArea` lie in the frame, in the frame's pixels.
    QRectF frameArea(const QRect& displayArea) const;

private:
    double m_scaleX, m_scaleY;
    QSize m_display;
};
