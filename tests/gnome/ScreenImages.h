#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// What changed between two screenshots of the same screen inside `region`: the smallest rectangle around the
// pixels that differ (in any channel by more than a trace of compression or dithering) and how many do.
struct ScreenChange {
    QRect bounds;
    int pixels = 0;
};
ScreenChange changeBetween(const QImage& before, const QImage& after, const QRect& region);

// The contrast ratio of two colours as WCAG defines it: from 1 (the same luminance) to 21 (black on white).
double contrastRatio(const QColor& first, const QColor& second);
