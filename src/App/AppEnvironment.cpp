/*
 * Builds the application's components over the platform services and connects their callbacks to
 * itself through weak references. It turns launch, menu, hot-key and settings events into calls on
 * the detection coordinator, heads-up display, popup and preferences. create must construct it and
 * then call wire, because weak_from_this is empty until a shared_ptr owns the object. Commands
 * pass through whenAnswered: while a permission request is open they queue in m_heldCommands, and
 * they run in order when the answer arrives.
 */
#include "App/AppEnvironment.h"

#include "Actions/CodeActionRegistry.h"
#include "Actions/URLActionHandler.h"
#include "Actions/XdgOpenLauncher.h"
#include "App/LaunchNotice.h"
#include "Coordinators/DetectionCoordinator.h"
#include "Coordinators/WatchPipeline.h"
#include "Services/Dedup/CooldownTracker.h"
#include "Services/HotKey/GlobalHotKeyManager.h"
#include "Services/Settings/AppSettings.h"
#include "Services/Settings/AutostartExecutable.h"
#include "Services/Settings/XdgAutostartEntry.h"
#include "StatusBar/StatusBarController.h"
#include "Utilities/SerialQueue.h"
#include "Views/HUD/HUDController.h"
#include "Views/Popup/PopupWindowController.h"
#include "Views/Preferences/PreferencesWindowController.h"

#include <QStringList>
#include <utility>

namespace {

const QString watchingOnMessage = QStringLiteral("Sorvane: Tarama açık");
const QString watchingOnSymbol = QStringLiteral("qrcode.viewfinder");
const QString watchingOffMessage = QStringLiteral("Sorvane: Tarama kapalı");
const QString watchingOffSymbol = QStringLiteral("stop.circle");
const QString browserFailedMessage = QStringLiteral("Bağlantı açılamadı: tarayıcı başlatılamadı");
const QString noShortcut = QStringLiteral("kısayol yok");
const QString guideSymbol = QStringLiteral("qrcode");
const QString warningSymbol = QStringLiteral("exclamationmark.triangle.fill");

// A callback that runs `action` on the environment, with the callback's arguments, if the environment still
// exists; otherwise it does nothing and returns an empty result.
template <typename Action> auto weakly(const std::weak_ptr<AppEnvironment>& weak, Action action) {
    // Captures the environment only weakly, so callbacks stored in components it owns keep it
    // alive and do nothing once it is gone.
    return [weak, action](const auto&... arguments) {
        if (const std::shared_ptr<AppEnvironment> environment = weak.lock())
            return action(*environment, arguments...);
        // Value-initialises the action's result type: void for most callbacks, and an empty
        // optional for shortcutHint, so a late menu query gets no text.
        return decltype(action(std::declval<AppEnvironment&>(), arguments...))();
    };
}

} // namespace

std::shared_ptr<AppEnvironment> AppEnvironment::create(PlatformServices services) {
    // Uses plain new because the constructor is private and make_shared cannot reach it. wire runs
    // only after the shared_ptr owns the object.
    std::shared_ptr<AppEnvironment> environment(new AppEnvironment(std::move(services)));
    environment->wire();
    return environment;
}

AppEnvironment::AppEnvironment(PlatformServices services)
    : m_permission(std::move(services.permission)) {
    WatchPipeline pipeline = WatchPipeline::create(std::move(services.displayStreams));
    m_cooldown = std::move(pipeline.cooldown);
    m_coordinator = std::move(pipeline.coordinator);
    auto autostart = std::make_shared<XdgAutostartEntry>(XdgAutostartEntry::standardDirectory(),
                                                         AutostartExecutable::forThisProcess());
    autostart->correctStaleEntry();
    m_settings = std::make_shared<AppSettings>(AppSettings::standardFilePath(), autostart);
    m_hotKeys = GlobalHotKeyManager::create(std::move(services.hotKeys));
    m_statusBar = std::make_unique<StatusBarController>(m_permission, std::move(services.trays));
    m_browser = std::make_shared<XdgOpenLauncher>();
    // The registry's URL handler shares m_browser, so the onFailure set in wire also covers links
    // opened from popups.
    auto registry = std::make_shared<CodeActionRegistry>(
        std::vector<std::shared_ptr<CodeActionHandler>>{std::make_shared<URLActionHandler>(m_browser)});
    m_popupPresenter = PopupWindowController::create(registry);
    m_hud = HUDController::create();
    m_preferences =
        std::make_unique<PreferencesWindowController>(m_settings, std::move(services.keyCharacters));
}

AppEnvironment::~AppEnvironment() = default;

void AppEnvironment::wire() {
    const std::weak_ptr<AppEnvironment> weak = weak_from_this();
    m_statusBar->onStart = weakly(weak, [](AppEnvironment& self) { self.startWatching(); });
    m_statusBar->onStop = weakly(weak, [](AppEnvironment& self) { self.stopWatching(); });
    m_statusBar->onPause = weakly(weak, [](AppEnvironment& self) { self.pauseWatching(); });
    m_statusBar->onOpenPreferences = weakly(weak, [](AppEnvironment& self) { self.m_preferences->show(); });
    m_statusBar->shortcutHint = weakly(weak, [](AppEnvironment& self) -> std::optional<QString> {
        // A key that is disabled or not registered shows the noShortcut text instead of a
        // combination.
        return self.workingHotKey().value_or(noShortcut);
    });
    m_coordinator->onStateChange = weakly(weak, [](AppEnvironment& self, WatchState state) {
        self.m_statusBar->update(state);
        // Marks the first time watching is reached, so the first-start guide in adviseAtLaunch is
        // not shown again.
        if (state == WatchState::watching && !self.m_settings->firstStartDone.get())
            self.m_settings->firstStartDone.set(true);
    });
    m_coordinator->onCaptureEnded = weakly(weak, [](AppEnvironment& self, const QString&) {
        self.m_hud->show(watchingOffMessage, watchingOffSymbol);
    });
    m_coordinator->onNewCode = weakly(
        weak, [](AppEnvironment& self, const DetectedCode& code) { self.m_popupPresenter->present(code); });
    m_popupPresenter->onUserDismiss = weakly(weak, [](AppEnvironment& self, const DetectedCode& code) {
        // Tells the cooldown which code the user dismissed, keyed by its payload.
        self.m_cooldown->noteDismissed(code.payload);
    });
    m_browser->onFailure =
        weakly(weak, [](AppEnvironment& self) { self.m_hud->show(browserFailedMessage, warningSymbol); });
    m_hotKeys->onPressed = weakly(weak, [](AppEnvironment& self) { self.toggleWatching(); });
    // A desktop that answers later (the GlobalShortcuts portal) may still turn the combination down.
    m_hotKeys->onRefused = weakly(weak, [](AppEnvironment& self, const KeyCombo& combo, int refusal) {
        self.m_settings->hotKeyError.set(hotKeyErrorMessage(combo, refusal));
        self.m_statusBar->refreshShortcutHint();
    });
    // Kept in m_cancellables for the environment's life. Each hot-key setting change re-registers
    // the key first and then refreshes the menu hint, so the hint reflects the registration just
    // made.
    m_cancellables = m_settings->subscribeToHotKey(
        weakly(weak, [](AppEnvironment& self, bool enabled, const KeyCombo& combo, bool recording) {
            self.applyHotKey(enabled, combo, recording);
            self.m_statusBar->refreshShortcutHint();
        }));
}

void AppEnvironment::start() {
    adviseAtLaunch();
    // Without the permission nothing starts here, even when autoStartWatching is set. The request
    // has no follow-up, and after the answer only the commands given meanwhile run.
    if (!m_permission->isGranted()) {
        askForPermission({});
        return;
    }
    if (m_settings->autoStartWatching.get())
        m_coordinator->start();
}

std::optional<QString> AppEnvironment::workingHotKey() const {
    // Only a key that really works: not one refused, taken or out of the desktop's reach.
    if (!m_settings->hotKeyEnabled.get() || !m_hotKeys->isRegistered())
        return std::nullopt;
    return m_settings->toggleHotKey.get().displayString();
}

// A user who has never watched learns how to; a toggle key that the desktop turned down is told, once.
// Both are due on the first start on a desktop that holds the key: one notice then, the guide first.
void AppEnvironment::adviseAtLaunch() {
    QStringList advice;
    QString symbol = guideSymbol;
    // The guide is skipped when autoStartWatching is set. firstStartDone is set at once, so the
    // guide shows on a single launch.
    if (!m_settings->firstStartDone.get() && !m_settings->autoStartWatching.get()) {
        advice << LaunchNotice::firstStart(workingHotKey());
        m_settings->firstStartDone.set(true);
    }
    // Only a non-zero refusal counts, and it replaces the guide symbol with the warning symbol.
    if (m_settings->hotKeyEnabled.get() && !m_hotKeys->isRegistered() && m_hotKeys->refusal() != 0) {
        advice << LaunchNotice::keyTrouble(m_settings->toggleHotKey.get(), m_hotKeys->refusal());
        symbol = warningSymbol;
    }
    // Both notices are joined by a line break, for example the guide and then the key trouble, and
    // shown with the warning symbol for adviceVisibleFor.
    if (!advice.isEmpty())
        m_hud->show(advice.join(u'\n'), symbol, HUDController::adviceVisibleFor);
}

void AppEnvironment::toggleWatching() {
    whenAnswered([](AppEnvironment& self) {
        // Stopping needs no permission; a start under way asks for it by itself.
        const bool watchingAskedFor = self.m_coordinator->requestedState() == WatchState::watching;
        if (!watchingAskedFor && !self.m_permission->isGranted()) {
            // This press only asks. On a grant watching is not started, so a second press starts
            // it; on a refusal the system settings open.
            self.askForPermission([](AppEnvironment& self, bool granted) {
                if (!granted)
                    self.m_permission->openSystemSettings();
            });
            return;
        }
        if (watchingAskedFor) {
            self.m_coordinator->stop();
            self.m_hud->show(watchingOffMessage, watchingOffSymbol);
        } else {
            self.m_coordinator->start();
            self.m_hud->show(watchingOnMessage, watchingOnSymbol);
        }
    });
}

void AppEnvironment::startWatching() {
    whenAnswered([](AppEnvironment& self) { self.m_coordinator->start(); });
}

void AppEnvironment::stopWatching() {
    whenAnswered([](AppEnvironment& self) { self.m_coordinator->stop(); });
}

void AppEnvironment::pauseWatching() {
    whenAnswered([](AppEnvironment& self) { self.m_coordinator->pause(); });
}

// Asks without waiting. Until the answer is in, commands wait in `m_heldCommands`; then they are carried
// out in the order given, except that a refusal drops those that need the permission.
void AppEnvironment::askForPermission(const std::function<void(AppEnvironment&, bool granted)>& then) {
    // Set before calling request, since the answer may come synchronously and clears the flag.
    m_askingForPermission = true;
    m_permission->request(weakly(weak_from_this(), [then](AppEnvironment& self, bool granted) {
        // Cleared before the held commands run, so they execute at once instead of being held
        // again.
        self.m_askingForPermission = false;
        if (then)
            then(self, granted);
        // std::exchange empties the queue before iterating, so a command held during this loop
        // lands in a fresh list rather than the one being walked. On a refusal, only commands with
        // needsPermission false, such as openPreferences, still run.
        for (const HeldCommand& held : std::exchange(self.m_heldCommands, {})) {
            if (granted || !held.needsPermission)
                held.command(self);
        }
    }));
}

// needsPermission only matters on a refusal; while no request is open, every command runs at once.
void AppEnvironment::whenAnswered(std::function<void(AppEnvironment&)> command, bool needsPermission) {
    if (m_askingForPermission)
        m_heldCommands.push_back({std::move(command), needsPermission});
    else
        command(*this);
}

// Waits for the dialog too: the window would take the focus from it.
void AppEnvironment::openPreferences() {
    whenAnswered([](AppEnvironment& self) { self.m_preferences->show(); }, false);
}

WatchState AppEnvironment::state() const {
    return m_coordinator->state();
}

QString AppEnvironment::hotKeyErrorMessage(const KeyCombo& combo, int refusal) {
    switch (refusal) {
    case HotKeyBackEnd::shortcutsUnavailable:
        return QStringLiteral("Bu masaüstü genel kısayolları desteklemiyor. Masaüstünün klavye ayarlarından "
                              "“sorvane toggle” komutuna bir kısayol ata.");
    case HotKeyBackEnd::keyWithoutKeycode:
        return combo.displayString() +
               QStringLiteral(" kısayolunun tuşu bu klavyede yok. Farklı bir kısayol seç.");
    case HotKeyBackEnd::declined:
        return combo.displayString() +
               QStringLiteral(" kısayolunu masaüstü reddetti. Farklı bir kısayol seç.");
    // Any other code, including a service's own refusal codes, is reported as the combination
    // being taken by another application.
    default:
        return combo.displayString() +
               QStringLiteral(" başka bir uygulama tarafından kullanılıyor. Farklı bir kısayol seç.");
    }
}

void AppEnvironment::applyHotKey(bool enabled, const KeyCombo& combo, bool recording) {
    // When the key is disabled or being recorded, it is released and any earlier error is cleared.
    if (!enabled || recording) {
        m_hotKeys->unregisterHotKey();
        m_settings->hotKeyError.set(std::nullopt);
        return;
    }
    // On failure the message comes from the manager's refusal after this attempt; for example,
    // keyWithoutKeycode gives the no-such-key text.
    if (m_hotKeys->registerHotKey(combo))
        m_settings->hotKeyError.set(std::nullopt);
    else
        m_settings->hotKeyError.set(hotKeyErrorMessage(combo, m_hotKeys->refusal()));
}
