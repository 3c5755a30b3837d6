/*
 * Keeps one global hot key registered through a back end and passes its presses and later refusals
 * on to the owner's callbacks. The back end's handlers hold only weak references, so a press or
 * refusal that arrives once the manager is gone does nothing. Registering replaces the previous
 * combination, and every refusal, at registration or afterwards, is logged with its cause.
 */
#include "Services/HotKey/GlobalHotKeyManager.h"

#include "Utilities/Log.h"
#include "Utilities/MainQueue.h"

namespace {

// The cause of a refusal in words, as the log names it.
QString refusalCause(int refusal) {
    switch (refusal) {
    case HotKeyBackEnd::taken:
        return QStringLiteral("başka bir uygulama kullanıyor");
    case HotKeyBackEnd::shortcutsUnavailable:
        return QStringLiteral("masaüstü genel kısayol sunmuyor");
    case HotKeyBackEnd::keyWithoutKeycode:
        return QStringLiteral("tuş bu klavyede yok");
    case HotKeyBackEnd::declined:
        return QStringLiteral("masaüstü reddetti");
    default:
        return QStringLiteral("bilinmeyen neden, kod %1").arg(refusal);
    }
}

} // namespace

// The handlers are installed only after the shared pointer owns the manager: before that,
// weak_from_this gives an empty pointer and no press or refusal would ever reach it.
std::shared_ptr<GlobalHotKeyManager> GlobalHotKeyManager::create(std::unique_ptr<HotKeyBackEnd> backEnd) {
    std::shared_ptr<GlobalHotKeyManager> manager(new GlobalHotKeyManager(std::move(backEnd)));
    manager->installHandler();
    return manager;
}

GlobalHotKeyManager::GlobalHotKeyManager(std::unique_ptr<HotKeyBackEnd> backEnd)
    : m_backEnd(std::move(backEnd)) {}

GlobalHotKeyManager::~GlobalHotKeyManager() {
    unregisterHotKey();
    // Both handlers are cleared after unregistering, while the back end still exists, so neither
    // can run during destruction.
    m_backEnd->onHotKey = nullptr;
    m_backEnd->onRefused = nullptr;
}

void GlobalHotKeyManager::installHandler() {
    m_backEnd->onHotKey = [weak = weak_from_this()](HotKeyIdentity pressed) {
        if (const auto manager = weak.lock())
            manager->handlePress(pressed);
    };
    m_backEnd->onRefused = [weak = weak_from_this()](int status) {
        if (const auto manager = weak.lock())
            manager->handleRefusal(status);
    };
}

// Presses are recognised by the signature alone; onPressed runs later, outside the event dispatch.
void GlobalHotKeyManager::handlePress(HotKeyIdentity pressed) {
    if (pressed.signature != identity.signature)
        return;
    MainQueue::post(weak_from_this(), [](GlobalHotKeyManager& manager) {
        if (manager.onPressed)
            manager.onPressed();
    });
}

bool GlobalHotKeyManager::registerHotKey(const KeyCombo& combo) {
    // At most one combination is held: the previous one is released before the new one is asked
    // for, so it is lost even if the new one is refused.
    unregisterHotKey();
    const int status = m_backEnd->registerHotKey(combo, identity);
    // Zero means accepted; the status is kept either way, so a success clears an earlier refusal.
    m_refusal = status;
    if (status != 0) {
        logRefusal(combo, status);
        return false;
    }
    m_registered = true;
    m_combo = combo;
    qCInfo(Log::app()).noquote() << QStringLiteral("Kısayol aktif: %1").arg(combo.displayString());
    return true;
}

void GlobalHotKeyManager::handleRefusal(int status) {
    // A refusal arriving while nothing is registered, for example after unregisterHotKey, is
    // dropped without logging.
    if (!m_registered)
        return;
    m_registered = false;
    m_refusal = status;
    logRefusal(m_combo, status);
    if (onRefused)
        onRefused(m_combo, status);
}

void GlobalHotKeyManager::logRefusal(const KeyCombo& combo, int status) const {
    qCCritical(Log::app()).noquote()
        << QStringLiteral("Kısayol kaydedilemedi: %1 (%2)").arg(combo.displayString(), refusalCause(status));
}

void GlobalHotKeyManager::unregisterHotKey() {
    if (!m_registered)
        return;
    m_backEnd->unregisterHotKey();
    m_registered = false;
}
