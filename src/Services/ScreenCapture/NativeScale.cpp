/*
 * Maps rectangles between a reduced frame and the display it came from, using separate horizontal
 * and vertical ratios; an empty frame side counts as ratio 1.
 */
#include "Services/ScreenCapture/NativeScale.h"

#include <algorithm>
#include <cmath>

NativeScale::NativeScale(QSize frame, QSize display)
    : m_scaleX(frame.width() > 0 ? double(display.width()) / frame.width() : 1)
    , m_scaleY(frame.height() > 0 ? double(display.height()) / frame.height() : 1)
    , m_display(display) {}

double NativeScale::scale() const {
    return m_display.width() >= m_display.height() ? m_scaleX : m_scaleY;
}

QRect NativeScale::displayArea(const QRect& frameArea) const {
    const int left = int(std::floor(frameArea.left() * m_scaleX));
    const int top = int(std::floor(frameArea.top() * m_scaleY));
    // Rounding outward covers every display pixel a frame pixel touches: at ratio 4/3, frame
    // column 1 spans display 1.33 to 2.67, giving display columns 1 and 2.
    const int right = int(std::ceil((frameArea.right() + 1) * m_scaleX));
    const int bottom = int(std::ceil((frameArea.bottom() + 1) * m_scaleY));
    return QRect(left, top, right - left, bottom - top).intersected(QRect(QPoint(0, 0), m_display));
}

QRectF NativeScale::frameArea(const QRect& displayArea) const {
    return {displayArea.x() / m_scaleX, displayArea.y() / m_scaleY, displayArea.width() / m_scaleX,
            displayArea.height() / m_scaleY};
}
