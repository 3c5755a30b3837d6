#pragma once

#include <QFont>
#include <QString>

// Fits plain text into a number of wrapped lines by cutting out its middle, so that its beginning and its
// end stay visible with "…" between them. Lines wrap at word boundaries, or anywhere inside a word that is
// wider than the line, as a text view with that wrap mode lays them out; line breaks in the text count.
namespace MiddleTruncation {

inline constexpr QChar ellipsis = QChar(0x2026);

// How many lines `text` takes when laid out in `font` at `width` pixels.
int lineCount(const QString& text, const QFont& font, int width);

// `text` itself when it takes at most `maxLines` lines, else its longest head + "…" + tail that does. The
// first `keptHead` characters are always kept whole, even when they alone take more than `maxLines` lines.
QString truncate(const QString& text, const QFont& font, int width, int maxLines, qsizetype keptHead = 0);

} // namespace MiddleTruncation
