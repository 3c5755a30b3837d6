#pragma once

#include "Services/HotKey/KeyCharacters.h"
#include "Services/Settings/AppSettings.h"

#include <memory>

class PreferencesView;
class QWidget;

// Owns the one preferences window: created on the first show(), then reused (closing only hides it). Escape
// and Ctrl+W close it.
class PreferencesWindowController {
public:
    PreferencesWindowController(std::shared_ptr<AppSettings> settings,
                                std::shared_ptr<KeyCharacters> keyCharacters);
    ~PreferencesWindowController();
    PreferencesWindowController(const PreferencesWindowController&) = delete;
    PreferencesWindowController& operator=(const PreferencesWindowController&) = delete;

    static const QString title;

    // Creates the window if needed, then brings it to the front and activates it, restoring it if it was
    // minimised.
    void show();
    // A line at the top of the window that says why it is shown; none when empty.
    void setNotice(const QString& notice);
    // Absent until the first show().
    QWidget* window() const;

private:
    void createWindow();

    std::shared_ptr<AppSettings> m_settings;
    std::shared_ptr<KeyCharacters> m_keyCharacters;
    std::unique_ptr<PreferencesView> m_window;
    QString m_notice;
};
