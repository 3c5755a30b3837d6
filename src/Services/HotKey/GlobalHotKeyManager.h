#pragma once

#include "Services/HotKey/HotKeyBackEnd.h"

#include <functional>
#include <memory>

// Owns the application's one system-wide hot key. `onPressed` runs on the main thread, on a later turn of
// the main queue than the press that caused it.
class GlobalHotKeyManager : public std::enable_shared_from_this<GlobalHotKeyManager> {
public:
    static constexpr HotKeyIdentity identity{0x5352564E, 1}; // 'SRVN', 1

    // Takes the back end and starts listening to its presses.
    static std::shared_ptr<GlobalHotKeyManager> create(std::unique_ptr<HotKeyBackEnd> backEnd);
    ~GlobalHotKeyManager();
    GlobalHotKeyManager(const GlobalHotKeyManager&) = delete;
    GlobalHotKeyManager& operator=(const GlobalHotKeyManager&) = delete;

    // Withdraws any earlier registration, then registers `combo`. False when the system refused it; no hot
    // key is registered then, and refusal() tells why.
    bool registerHotKey(const KeyCombo& combo);
    void unregisterHotKey();
    bool isRegistered() const { return m_registered; }
    // Why the last registration was turned down: a HotKeyBackEnd::Refusal (or the service's own code); 0
    // while the hot key is registered and before any attempt.
    int refusal() const { return m_refusal; }

    std::function<void()> onPressed;
    // The desktop turned down, later, the combination that registerHotKey() reported as registered (only
    // where the hot-key service answers later), for the reason given; no hot key is registered any more.
    // Main thread.
    std::function<void(const KeyCombo&, int refusal)> onRefused;

private:
    explicit GlobalHotKeyManager(std::unique_ptr<HotKeyBackEnd> backEnd);
    void installHandler();
    void handlePress(HotKeyIdentity pressed);
    void handleRefusal(int status);
    void logRefusal(const KeyCombo& combo, int status) const;

    std::unique_ptr<HotKeyBackEnd> m_backEnd;
    bool m_registered = false;
    int m_refusal = 0;
    KeyCombo m_combo; // the registered one, while m_registered
};
