/*
 * Records a key combination by installing itself as an application-wide event filter while
 * recording. A button click toggles between startRecording and stopRecording, which keep
 * m_monitoring and the shared isRecording flag in step. The button's text and colour are redrawn
 * from m_shownCombo and m_shownRecording, which the two subscriptions cache. An accepted press
 * writes the combo observable and stops recording. The filter is removed on stop, on hide and in
 * the destructor.
 */
#include "Views/Preferences/ShortcutRecorder.h"

#include "Services/HotKey/KeyPositions.h"
#include "Views/Preferences/KeyEventReader.h"
#include "Views/Preferences/PreferencesStyle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

const QString ShortcutRecorder::recordingText = QStringLiteral("Tuşlara bas…");
const QString ShortcutRecorder::refusedHint =
    QStringLiteral("Örn. Shift+Super + tuş, Alt + tuş, Ctrl + tuş veya F1–F12");
const QString ShortcutRecorder::toolTipText = QStringLiteral("Değiştirmek için tıkla, yeni kısayola bas");

namespace {

// A press counts as a modifier by its Qt key or, failing that, by its position code, so a modifier
// that Qt reports under another key value is still caught.
bool isModifierPress(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        break;
    }
    const std::optional<quint32> keyCode = KeyPositions::fromX11Keycode(event.nativeScanCode());
    return keyCode && KeyPositions::isModifierKey(*keyCode);
}

} // namespace

ShortcutRecorder::ShortcutRecorder(Observable<KeyCombo>& combo, Observable<bool>& isRecording,
                                   std::shared_ptr<KeyCharacters> characters, QWidget* parent)
    : QWidget(parent)
    , m_combo(combo)
    , m_isRecording(isRecording)
    , m_characters(std::move(characters))
    , m_button(new QPushButton(this))
    , m_hintLabel(new QLabel(this)) {
    m_button->setObjectName(QStringLiteral("shortcutButton"));
    m_button->setToolTip(toolTipText);
    m_button->setMinimumWidth(110);
    QFont font = m_button->font();
    font.setWeight(QFont::DemiBold);
    m_button->setFont(font);
    connect(m_button, &QPushButton::clicked, this,
            [this] { m_isRecording.get() ? stopRecording() : startRecording(); });

    m_hintLabel->setObjectName(QStringLiteral("shortcutHint"));
    PreferencesStyle::makeCaption(*m_hintLabel);
    PreferencesStyle::setTextColor(*m_hintLabel, PreferencesStyle::orange);
    m_hintLabel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    layout->addWidget(m_hintLabel, 0, Qt::AlignRight);

    m_comboSubscription = m_combo.subscribe([this](const KeyCombo& value) {
        m_shownCombo = value;
        showButtonState();
    });
    m_recordingSubscription = m_isRecording.subscribe([this](bool value) {
        m_shownRecording = value;
        showButtonState();
    });
}

ShortcutRecorder::~ShortcutRecorder() {
    if (m_monitoring)
        qApp->removeEventFilter(this);
}

void ShortcutRecorder::showButtonState() {
    m_button->setText(m_shownRecording ? recordingText : m_shownCombo.displayString());
    const QPalette::ColorRole role = m_shownRecording ? QPalette::Highlight : QPalette::ButtonText;
    // The colour comes from this widget's Active palette: highlight while recording, normal button
    // text otherwise.
    PreferencesStyle::setTextColor(*m_button, palette().color(QPalette::Active, role));
}

void ShortcutRecorder::setHint(const std::optional<QString>& hint) {
    m_hintLabel->setText(hint.value_or(QString()));
    m_hintLabel->setVisible(hint.has_value());
}

void ShortcutRecorder::startRecording() {
    setHint(std::nullopt);
    m_isRecording.set(true);
    // Installed on qApp so presses reach the filter before the focused widget. m_monitoring
    // records that the filter must be removed later.
    qApp->installEventFilter(this);
    m_monitoring = true;
}

void ShortcutRecorder::stopRecording() {
    if (m_monitoring)
        qApp->removeEventFilter(this);
    m_monitoring = false;
    m_isRecording.set(false);
}

// Only the key presses of the recorder's own window: another window of the application (the tray menu, open
// while recording) keeps its keys.
bool ShortcutRecorder::isInThisWindow(const QObject* receiver) const {
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        return widget->window() == window();
    // For non-widget receivers, the window's QWindow handle also counts, since key events can be
    // delivered to it.
    return receiver == window()->windowHandle();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (!isInThisWindow(watched))
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // no shortcut fires; the press then comes here as a key press
        return true;
    }
    // Every other event type passes through untouched.
    if (event->type() != QEvent::KeyPress)
        return false;
    handleKeyPress(static_cast<const QKeyEvent&>(*event));
    return true;
}

void ShortcutRecorder::handleKeyPress(const QKeyEvent& event) {
    // Escape is checked before the auto-repeat and modifier filters, so even a repeated Escape
    // cancels.
    if (KeyPositions::fromX11Keycode(event.nativeScanCode()) == KeyPositions::escape) {
        stopRecording();
        return;
    }
    // Auto-repeats are ignored so a held key is not taken again. Modifier-only presses are ignored
    // so recording waits for the key that completes the combination.
    if (event.isAutoRepeat() || isModifierPress(event))
        return;
    if (const std::optional<KeyCombo> combo = KeyEventReader::keyCombo(event, *m_characters)) {
        m_combo.set(*combo);
        setHint(std::nullopt);
        stopRecording();
        return;
    }
    QApplication::beep();
    // Recording continues after a refused press. The hint stays until the next start or an
    // accepted press.
    setHint(refusedHint);
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hiding the recorder ends recording, so the filter does not keep catching keys while the
    // recorder is hidden.
    if (m_monitoring)
        stopRecording();
}
