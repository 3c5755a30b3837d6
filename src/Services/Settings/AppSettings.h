#pragma once

#include "Services/HotKey/KeyCombo.h"
#include "Services/Settings/LoginItemService.h"
#include "Utilities/Observable.h"

#include <QSettings>
#include <memory>
#include <optional>

// The user's settings and the settings-related state the preferences window shows. Four settings persist
// in an INI file; every assignment of one of them reaches the disk before the assignment returns. All
// eight properties publish their assignments (see Observable). Main thread only.
class AppSettings {
public:
    // Reads the persisted settings from the INI file at `filePath`; writes nothing.
    AppSettings(const QString& filePath, std::shared_ptr<LoginItemService> loginItems);
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // $XDG_CONFIG_HOME/Sorvane/Sorvane.conf
    static QString standardFilePath();

    // Kept in the file: read at construction, with their keys and defaults in AppSettings.cpp's table.
    Observable<bool> hotKeyEnabled;
    Observable<KeyCombo> toggleHotKey;
    Observable<bool> autoStartWatching;
    // Whether the user has been shown how to start watching, or has watched: then a start says nothing.
    // False in a file written before it existed.
    Observable<bool> firstStartDone;
    // Not kept in the file.
    Observable<bool> isRecordingShortcut{false};
    Observable<std::optional<QString>> hotKeyError{std::nullopt};
    Observable<bool> launchAtLogin{false};
    Observable<std::optional<QString>> launchAtLoginMessage{std::nullopt};

    void setLaunchAtLogin(bool enable);
    void refreshLaunchAtLogin();

    // (enabled, combo, recording): once at once, then after every assignment of any of the three.
    [[nodiscard]] std::vector<Subscription>
    subscribeToHotKey(std::function<void(bool enabled, const KeyCombo& combo, bool recording)> observer);

    // The last write that did not reach the disk, if any.
    const std::optional<Error>& lastWriteError() const { return m_lastWriteError; }

    static constexpr int errorCannotWrite = 1;

private:
    void readStoredValues();
    void installWriteThrough();
    void write(const QString& key, const QVariant& value);

    QSettings m_store;
    std::shared_ptr<LoginItemService> m_loginItems;
    std::optional<Error> m_lastWriteError;
};
