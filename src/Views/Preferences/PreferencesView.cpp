/*
 * Builds the preferences form and keeps it in step with AppSettings in both directions. Controls
 * write a setting when the user acts, and the subscriptions made in follow() push each published
 * value back into the controls. Every widget is parented to the view or to one of its sections, so
 * Qt deletes them with the view. The subscriptions are kept in m_subscriptions for the view's
 * lifetime. follow() runs last in the constructor because its callbacks dereference widget
 * pointers that the make… methods assign, and those pointers are null until then.
 */
#include "Views/Preferences/PreferencesView.h"

#include "Views/Preferences/PreferencesStyle.h"
#include "Views/Preferences/ShortcutRecorder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

const QString PreferencesView::hintText =
    QStringLiteral("Değiştirmek için kutuya tıkla ve yeni kombinasyona bas. Vazgeçmek: Esc.");

namespace {

// Zero margins so the row adds no inset of its own inside the section's layout.
QHBoxLayout* rowLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

void setChecked(QCheckBox* box, bool checked) {
    // Blocks the box's signals while it is set, so a value coming from settings does not fire
    // toggled and write the same value back into settings.
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

// An empty optional also clears the label, so no stale message stays behind a hidden row. row and
// label may be the same widget, as with the launch message.
void showOptionalText(QWidget* row, QLabel* label, const std::optional<QString>& text) {
    label->setText(text.value_or(QString()));
    row->setVisible(text.has_value());
}

} // namespace

QString PreferencesView::defaultButtonTitle() {
    // Built from KeyCombo::defaultToggle() at call time, so the title names the same combination
    // the button sets.
    return QStringLiteral("Varsayılan (") + KeyCombo::defaultToggle().displayString() + u')';
}

PreferencesView::PreferencesView(std::shared_ptr<AppSettings> settings,
                                 const std::shared_ptr<KeyCharacters>& keyCharacters, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings)) {
    // The size is fixed from the class constants, 500 × 380.
    setFixedSize(width, height);
    auto* layout = new QVBoxLayout(this);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    // Stays hidden until setNotice receives a non-empty string.
    m_notice->hide();
    layout->addWidget(m_notice);
    // Equal stretches above and below keep the two sections centred in the space under the notice.
    layout->addStretch();
    layout->addWidget(makeShortcutSection(keyCharacters));
    layout->addWidget(makeStartupSection());
    layout->addStretch();
    follow();
}

QWidget* PreferencesView::makeShortcutSection(const std::shared_ptr<KeyCharacters>& keyCharacters) {
    auto* section = new QGroupBox(QStringLiteral("Kısayol"), this);
    auto* rows = new QVBoxLayout(section);

    m_hotKeyToggle = new QCheckBox(QStringLiteral("Kısayolla taramayı aç / kapat"), section);
    m_hotKeyToggle->setObjectName(QStringLiteral("hotKeyEnabledToggle"));
    connect(m_hotKeyToggle, &QCheckBox::toggled, this,
            [this](bool on) { m_settings->hotKeyEnabled.set(on); });
    rows->addWidget(m_hotKeyToggle);

    m_shortcutRow = new QWidget(section);
    m_shortcutRow->setObjectName(QStringLiteral("shortcutRow"));
    auto* shortcut = rowLayout(m_shortcutRow);
    shortcut->addWidget(new QLabel(QStringLiteral("Kısayol"), m_shortcutRow));
    shortcut->addStretch();
    // The recorder gets references to the settings' observables and writes the combination itself,
    // so this view has no handler for it.
    shortcut->addWidget(new ShortcutRecorder(m_settings->toggleHotKey, m_settings->isRecordingShortcut,
                                             keyCharacters, m_shortcutRow));
    rows->addWidget(m_shortcutRow);

    rows->addWidget(makeErrorRow());
    rows->addWidget(makeHintRow());
    return section;
}

QWidget* PreferencesView::makeErrorRow() {
    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(QStringLiteral("hotKeyErrorRow"));
    auto* row = rowLayout(m_errorRow);
    auto* symbol = new QLabel(m_errorRow);
    // The warning icon comes from the current style, drawn at 16 × 16.
    symbol->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    m_errorText = new QLabel(m_errorRow);
    m_errorText->setObjectName(QStringLiteral("hotKeyErrorText"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    PreferencesStyle::makeCallout(*m_errorText);
    PreferencesStyle::setTextColor(*m_errorText, PreferencesStyle::orange);
    row->addWidget(symbol, 0, Qt::AlignTop);
    // A stretch factor of 1 gives the text the remaining width, so long errors wrap instead of
    // widening the row.
    row->addWidget(m_errorText, 1);
    return m_errorRow;
}

QWidget* PreferencesView::makeHintRow() {
    auto* hintRow = new QWidget(this);
    auto* row = rowLayout(hintRow);
    auto* hint = new QLabel(hintText, hintRow);
    hint->setWordWrap(true);
    PreferencesStyle::makeCaption(*hint);
    PreferencesStyle::makeSecondary(*hint);
    m_defaultButton = new QPushButton(defaultButtonTitle(), hintRow);
    m_defaultButton->setObjectName(QStringLiteral("defaultShortcutButton"));
    connect(m_defaultButton, &QPushButton::clicked, this,
            [this] { m_settings->toggleHotKey.set(KeyCombo::defaultToggle()); });
    row->addWidget(hint, 1, Qt::AlignVCenter);
    row->addStretch();
    row->addWidget(m_defaultButton, 0, Qt::AlignVCenter);
    return hintRow;
}

QWidget* PreferencesView::makeStartupSection() {
    auto* section = new QGroupBox(QStringLiteral("Başlangıç"), this);
    auto* rows = new QVBoxLayout(section);

    m_launchToggle = new QCheckBox(QStringLiteral("Oturum açılınca Sorvane'ı başlat"), section);
    m_launchToggle->setObjectName(QStringLiteral("launchAtLoginToggle"));
    // This uses clicked, which fires only on user interaction, and goes through setLaunchAtLogin
    // rather than setting the observable directly.
    connect(m_launchToggle, &QCheckBox::clicked, this, [this](bool on) { m_settings->setLaunchAtLogin(on); });
    rows->addWidget(m_launchToggle);

    m_launchMessage = new QLabel(section);
    m_launchMessage->setObjectName(QStringLiteral("launchAtLoginMessage"));
    m_launchMessage->setTextFormat(Qt::PlainText);
    m_launchMessage->setWordWrap(true);
    PreferencesStyle::makeCaption(*m_launchMessage);
    PreferencesStyle::makeSecondary(*m_launchMessage);
    rows->addWidget(m_launchMessage);

    m_autoStartToggle = new QCheckBox(QStringLiteral("Uygulama açılınca taramayı otomatik başlat"), section);
    m_autoStartToggle->setObjectName(QStringLiteral("autoStartWatchingToggle"));
    connect(m_autoStartToggle, &QCheckBox::toggled, this,
            [this](bool on) { m_settings->autoStartWatching.set(on); });
    rows->addWidget(m_autoStartToggle);
    return section;
}

void PreferencesView::follow() {
    AppSettings& settings = *m_settings;
    m_subscriptions.push_back(settings.hotKeyEnabled.subscribe([this](bool enabled) {
        setChecked(m_hotKeyToggle, enabled);
        // The shortcut row, recorder included, is disabled while the hot key is off.
        m_shortcutRow->setEnabled(enabled);
    }));
    m_subscriptions.push_back(settings.toggleHotKey.subscribe(
        [this](const KeyCombo& combo) { m_defaultButton->setEnabled(combo != KeyCombo::defaultToggle()); }));
    m_subscriptions.push_back(settings.hotKeyError.subscribe(
        [this](const std::optional<QString>& error) { showOptionalText(m_errorRow, m_errorText, error); }));
    m_subscriptions.push_back(
        settings.launchAtLogin.subscribe([this](bool launch) { setChecked(m_launchToggle, launch); }));
    m_subscriptions.push_back(
        settings.launchAtLoginMessage.subscribe([this](const std::optional<QString>& message) {
            // The label is also passed as the row, so the message label itself hides when there is
            // no message.
            showOptionalText(m_launchMessage, m_launchMessage, message);
        }));
    m_subscriptions.push_back(settings.autoStartWatching.subscribe(
        [this](bool autoStart) { setChecked(m_autoStartToggle, autoStart); }));
}

void PreferencesView::setNotice(const QString& notice) {
    m_notice->setText(notice);
    // An empty string hides the line.
    m_notice->setVisible(!notice.isEmpty());
}

void PreferencesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asks settings to re-read launch at login each time the window is shown, after the base
    // handling. The launchAtLogin subscription then updates the box with whatever value is
    // published.
    m_settings->refreshLaunchAtLogin();
}
