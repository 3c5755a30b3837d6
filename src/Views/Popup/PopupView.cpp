/*
 * Builds a popup's content from its view model: a header with the tinted symbol, the title and a
 * hidden waiting mark; the payload, sized to its truncated lines; and a button row whose clicks
 * call the view model. The Return and Escape shortcuts are only recorded at first. An event filter
 * on the view and every child built in the constructor arms them on the first mouse press, and
 * then the list is emptied, so they are set once.
 */
#include "Views/Popup/PopupView.h"

#include "ViewModels/PopupViewModel.h"
#include "Views/Panels/MiddleTruncation.h"
#include "Views/Panels/Symbols.h"
#include "Views/Panels/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {

constexpr int secondaryTextOpacity = 170; // of 255

QColor secondaryColor(const QPalette& palette) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlpha(secondaryTextOpacity);
    return color;
}

// A button filled with the accent colour.
void makeProminent(QPushButton* button) {
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::HighlightedText));
    button->setPalette(palette);
}

QPushButton* makeButton(const QString& title, const char* objectName) {
    auto* button = new QPushButton(title);
    button->setObjectName(QLatin1String(objectName));
    // Without focus a button cannot be pressed with Space, so only the armed shortcuts act on
    // keys.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

} // namespace

PopupView::PopupView(std::unique_ptr<PopupViewModel> viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel)) {
    setFixedWidth(panelWidth);
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(padding, padding, padding, padding);
    content->setSpacing(spacing);
    content->addLayout(makeHeader());
    content->addWidget(makePayloadText());
    content->addLayout(makeActions());
    installEventFilter(this);
    // This runs after all three parts are built, so every child made so far is filtered. A widget
    // added later would not arm the shortcuts.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

PopupView::~PopupView() = default;

QBoxLayout* PopupView::makeHeader() {
    auto* header = new QHBoxLayout;
    header->setSpacing(rowSpacing);
    const QFont symbolFont = TextStyles::font(TextStyle::title3);
    auto* symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("headerSymbol"));
    // The symbol is as tall as a title3 line and is rendered at this widget's device pixel ratio.
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("qrcode"), palette().color(QPalette::Highlight),
                                      QFontMetrics(symbolFont).height(), devicePixelRatioF()));
    auto* title = new QLabel(QStringLiteral("QR Bulundu"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(TextStyles::font(TextStyle::headline));
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_waitingMark = new QLabel;
    m_waitingMark->setObjectName(QStringLiteral("waitingMark"));
    m_waitingMark->setTextFormat(Qt::PlainText);
    m_waitingMark->setFont(TextStyles::font(TextStyle::headline));
    QPalette palette = m_waitingMark->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(palette));
    m_waitingMark->setPalette(palette);
    // Hidden until showWaitingCount gets a count above zero.
    m_waitingMark->hide();
    header->addWidget(m_waitingMark, 0, Qt::AlignVCenter);
    return header;
}

// The payload as plain text (never markup), cut in the middle to fit the line limit, selectable with the
// mouse. Lines wrap softly, so a selection copies the text without inserted line breaks.
QWidget* PopupView::makePayloadText() {
    auto* text = new QTextEdit;
    text->setObjectName(QStringLiteral("payloadText"));
    text->setFont(TextStyles::font(TextStyle::callout));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFocusPolicy(Qt::NoFocus);
    text->setFrameShape(QFrame::NoFrame);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setLineWrapMode(QTextEdit::FixedPixelWidth);
    text->setLineWrapColumnOrWidth(payloadWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->document()->setDocumentMargin(0);
    text->viewport()->setAutoFillBackground(false);
    QPalette palette = text->palette();
    palette.setColor(QPalette::Text, secondaryColor(palette));
    text->setPalette(palette);
    const PopupViewModel::ShownPayload shown = m_viewModel->shownPayload();
    text->setPlainText(
        MiddleTruncation::truncate(shown.text, text->font(), payloadWidth, payloadLineLimit, shown.keptHead));
    // Laying the document out at the payload width makes its height that of the truncated text.
    // The editor is fixed to that height with both scroll bars off, so the two lines show whole.
    text->document()->setTextWidth(payloadWidth);
    text->setFixedSize(payloadWidth, qCeil(text->document()->size().height()));
    return text;
}

QBoxLayout* PopupView::makeActions() {
    auto* actions = new QHBoxLayout;
    actions->setObjectName(QStringLiteral("actions"));
    actions->setSpacing(rowSpacing);
    if (const std::optional<QString> title = m_viewModel->primaryActionTitle()) {
        QPushButton* primary = makeButton(*title, "primaryButton");
        makeProminent(primary);
        primary->setDefault(true);
        // Only recorded here: Return does nothing until armShortcuts sets it.
        m_shortcuts.push_back({primary, QKeySequence(Qt::Key_Return)});
        connect(primary, &QPushButton::clicked, this, [this] { m_viewModel->performPrimaryAction(); });
        actions->addWidget(primary);
    }
    QPushButton* copy = makeButton(QStringLiteral("Copy"), "copyButton");
    connect(copy, &QPushButton::clicked, this, [this] { m_viewModel->copyPayload(); });
    actions->addWidget(copy);
    actions->addStretch(1);
    QPushButton* dismiss = makeButton(QStringLiteral("Dismiss"), "dismissButton");
    m_shortcuts.push_back({dismiss, QKeySequence(Qt::Key_Escape)});
    connect(dismiss, &QPushButton::clicked, this, [this] { m_viewModel->dismiss(); });
    actions->addWidget(dismiss);
    return actions;
}

void PopupView::showWaitingCount(qsizetype count) {
    // A count of 2 shows "+2"; a count of 0 hides the mark.
    m_waitingMark->setText(QStringLiteral("+%1").arg(count));
    m_waitingMark->setToolTip(QStringLiteral("Sırada %1 kod daha var").arg(count));
    m_waitingMark->setVisible(count > 0);
}

bool PopupView::eventFilter(QObject* watched, QEvent* event) {
    // Any mouse press on the view or a filtered child arms the shortcuts. The event still goes on,
    // so the click works as usual.
    if (event->type() == QEvent::MouseButtonPress)
        armShortcuts();
    return QWidget::eventFilter(watched, event);
}

void PopupView::armShortcuts() {
    for (const Shortcut& shortcut : m_shortcuts)
        shortcut.button->setShortcut(shortcut.keys);
    // Emptied so that later presses arm nothing again.
    m_shortcuts.clear();
}
