#include "Views/Panels/MiddleTruncation.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace {

// Moves a cut position off the second half of a surrogate pair, so no character is split.
qsizetype snapToCharacter(const QString& text, qsizetype position) {
    if (position > 0 && position < text.size() && text.at(position).isLowSurrogate())
        return position - 1;
    return position;
}

// `text` with all but `kept` of its characters taken out of the middle and "…" in their place; the head
// holds half of them, or the first `keptHead` characters when those are more.
QString keepEnds(const QString& text, qsizetype kept, qsizetype keptHead) {
    const qsizetype headLength = std::max(keptHead, (kept + 1) / 2);
    const qsizetype headEnd = snapToCharacter(text, headLength);
    const qsizetype tailStart =
        snapToCharacter(text, text.size() - std::max<qsizetype>(0, kept - headLength));
    return text.left(headEnd) + MiddleTruncation::ellipsis + text.mid(tailStart);
}

} // namespace

namespace MiddleTruncation {

int lineCount(const QString& text, const QFont& font, int width) {
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setTextWidth(width);
    document.setPlainText(text);
    document.documentLayout()->documentSize(); // lays the document out
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    return lines;
}

QString truncate(const QString& text, const QFont& font, int width, int maxLines, qsizetype keptHead) {
    if (keptHead >= text.size() || lineCount(text, font, width) <= maxLines)
        return text;
    // Binary search for the most characters that can be kept; keeping the fixed head alone ("…" alone
    // without one) is taken whether it fits or not.
    qsizetype fits = keptHead;
    qsizetype tooMany = text.size();
    while (tooMany - fits > 1) {
        const qsizetype kept = fits + (tooMany - fits) / 2;
        if (lineCount(keepEnds(text, kept, keptHead), font, width) <= maxLines)
            fits = kept;
        else
            tooMany = kept;
    }
    return keepEnds(text, fits, keptHead);
}

} // namespace MiddleTruncation
