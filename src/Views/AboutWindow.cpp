/*
 * Builds the About window as a fixed-size column of four centred labels: a 64-pixel symbol drawn
 * in the window's text colour, the name, the version from the build-time SORVANE_VERSION macro,
 * and the summary.
 */
#include "Views/AboutWindow.h"

#include "Views/Panels/OrdinaryWindow.h"
#include "Views/Panels/Symbols.h"
#include "Views/Panels/TextStyles.h"

#include <QLabel>
#include <QVBoxLayout>

const QString AboutWindow::title = QStringLiteral("About Sorvane");
const QString AboutWindow::summary =
    QStringLiteral("Ekrandaki QR kodlarını bulur ve her yeni kodu gösterir.");

AboutWindow::AboutWindow() {
    setWindowTitle(title);
    // Naming only the title and close hints together with CustomizeWindowHint leaves out the
    // minimise and maximise buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* icon = new QLabel;
    // The symbol is rendered once, at the screen's device pixel ratio, in the palette's colour at
    // construction, so later palette changes do not redraw it.
    icon->setPixmap(Symbols::pixmap(QStringLiteral("qrcode.viewfinder"),
                                    palette().color(QPalette::WindowText), 64, devicePixelRatioF()));
    auto* name = new QLabel(QStringLiteral("Sorvane"));
    name->setObjectName(QStringLiteral("aboutName"));
    name->setFont(TextStyles::font(TextStyle::title2));
    auto* version = new QLabel(QStringLiteral("Sürüm %1").arg(QStringLiteral(SORVANE_VERSION)));
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto* summaryLabel = new QLabel(summary);
    summaryLabel->setObjectName(QStringLiteral("aboutSummary"));
    version->setFont(TextStyles::font(TextStyle::callout));
    summaryLabel->setFont(TextStyles::font(TextStyle::body));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(8);
    // Plain text format keeps the name, version and summary from being read as rich text.
    for (QLabel* label : {icon, name, version, summaryLabel}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
    // The size is fixed only after all four labels are in the layout, so the window fits its
    // content exactly and cannot be resized.
    setFixedSize(sizeHint());
    OrdinaryWindow::closeOnStandardKeys(*this);
}
