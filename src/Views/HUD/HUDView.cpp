/*
 * Lays out one horizontal row inside the header's insets: a symbol pixmap followed by a plain-text
 * message, both centred vertically.
 */
#include "Views/HUD/HUDView.h"

#include "Views/Panels/Symbols.h"
#include "Views/Panels/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>

HUDView::HUDView(const QString& message, const QString& symbol, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    row->setSpacing(spacing);
    auto* image = new QLabel;
    image->setObjectName(QStringLiteral("symbol"));
    // The symbol's height is one line of the title2 font rather than of the headline font used for
    // the message beside it.
    image->setPixmap(Symbols::pixmap(symbol, palette().color(QPalette::WindowText),
                                     QFontMetrics(TextStyles::font(TextStyle::title2)).height(),
                                     devicePixelRatioF()));
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("message"));
    // Plain text, so markup characters in a message show as typed.
    text->setTextFormat(Qt::PlainText);
    text->setFont(TextStyles::font(TextStyle::headline));
    row->addWidget(image, 0, Qt::AlignVCenter);
    row->addWidget(text, 0, Qt::AlignVCenter);
}
