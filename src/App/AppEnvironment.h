#pragma once

#include "Models/WatchState.h"
#include "Platform/PlatformServices.h"
#include "Utilities/Observable.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class CooldownTracker;
class DetectionCoordinator;
class GlobalHotKeyManager;
class HUDController;
class PopupWindowController;
class PreferencesWindowController;
class StatusBarController;
class XdgOpenLauncher;
struct KeyCombo;

// Creates every part of the application once, connects them, and decides what happens at launch, on the
// hot key and when the hot-key settings change. Every callback it installs holds it weakly. Main thread
// only.
class AppEnvironment : public std::enable_shared_from_this<AppEnvironment> {
public:
    // Builds the components over the session's services and wires them; registers the hot key when it is
    // enabled. The settings live in AppSettings::standardFilePath().
    static std::shared_ptr<AppEnvironment> create(PlatformServices services);
    ~AppEnvironment();
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    // The launch decision: asks for the screen-recording permission when it is missing (without waiting for
    // the answer), otherwise starts watching when "autoStartWatching" is set. Before that, a notice tells a
    // user who has never watched how to start, and tells when the toggle key was turned down.
    void start();

    // The commands below return at once. While the user is being asked for the permission they wait for
    // the answer, and are then carried out in the order given (those of watching are dropped when it was
    // refused; the preferences window opens all the same).
    // The hot key's action: starts or stops watching, decided against the state that the commands so far
    // asked for, and flashes the heads-up notice.
    void toggleWatching();
    // The menu's actions.
    void startWatching();
    void stopWatching();
    void pauseWatching();
    void openPreferences();

    WatchState state() const;
    AppSettings& settings() const { return *m_settings; }
    StatusBarController& statusBar() const { return *m_statusBar; }
    PreferencesWindowController& preferences() const { return *m_preferences; }

    // What the preferences say when the desktop turned `combo` down for `refusal` (a HotKeyBackEnd::Refusal
    // or a service's own code, read as "taken").
    static QString hotKeyErrorMessage(const KeyCombo& combo, int refusal);

private:
    explicit AppEnvironment(PlatformServices services);

    void wire();
    std::optional<QString> workingHotKey() const;
    void adviseAtLaunch();
    void applyHotKey(bool enabled, const KeyCombo& combo, bool recording);
    void askForPermission(const std::function<void(AppEnvironment&, bool granted)>& then);
    void whenAnswered(std::function<void(AppEnvironment&)> command, bool needsPermission = true);

    std::shared_ptr<ScreenRecordingPermission> m_permission;
    std::unique_ptr<StatusBarController> m_statusBar;
    std::shared_ptr<CooldownTracker> m_cooldown;
    std::shared_ptr<DetectionCoordinator> m_coordinator;
    std::shared_ptr<PopupWindowController> m_popupPresenter;
    std::shared_ptr<AppSettings> m_settings;
    std::shared_ptr<GlobalHotKeyManager> m_hotKeys;
    std::shared_ptr<HUDController> m_hud;
    std::shared_ptr<XdgOpenLauncher> m_browser;
    std::unique_ptr<PreferencesWindowController> m_preferences;
    std::vector<Subscription> m_cancellables;
    struct HeldCommand {
        std::function<void(AppEnvironment&)> command;
        bool needsPermission;
    };
    bool m_askingForPermission = false;
    std::vector<HeldCommand> m_heldCommands;
};
