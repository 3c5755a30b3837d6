#pragma once

#include "Services/HotKey/KeyCharacters.h"
#include "Services/Settings/AppSettings.h"

#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

// The preferences form: the hot key (on/off, the combination, its error) and start-up (launch at login,
// watching at launch). It writes only through AppSettings and follows every value AppSettings publishes.
class PreferencesView : public QWidget {
    Q_OBJECT
public:
    PreferencesView(std::shared_ptr<AppSettings> settings,
                    const std::shared_ptr<KeyCharacters>& keyCharacters, QWidget* parent = nullptr);

    static constexpr int width = 500;
    static constexpr int height = 380;
    static const QString hintText;
    static QString defaultButtonTitle();

    // A line above the form that says why the window is shown; none when empty.
    void setNotice(const QString& notice);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeShortcutSection(const std::shared_ptr<KeyCharacters>& keyCharacters);
    QWidget* makeStartupSection();
    QWidget* makeErrorRow();
    QWidget* makeHintRow();
    void follow();

    std::shared_ptr<AppSettings> m_settings;
    QLabel* m_notice = nullptr;
    QCheckBox* m_hotKeyToggle = nullptr;
    QWidget* m_shortcutRow = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_defaultButton = nullptr;
    QCheckBox* m_launchToggle = nullptr;
    QLabel* m_launchMessage = nullptr;
    QCheckBox* m_autoStartToggle = nullptr;
    std::vector<Subscription> m_subscriptions;
};
