#pragma once

#include "Services/HotKey/HotKeyBackEnd.h"

#include <memory>
#include <optional>
#include <vector>

// The desktop's hot-key service at the OS boundary: records calls, refuses what it is told to refuse and
// presses keys on request. Its state is the test's and outlives the back end, which its user owns.
class FakeHotKeyBackEnd : public HotKeyBackEnd {
public:
    struct State {
        std::vector<QString> calls; // "register Shift+Super+2", "unregister"
        std::optional<KeyCombo> registered;
        std::optional<HotKeyIdentity> identity; // of the last accepted registration
        int refuseWith = 0;                     // the refusal code for registrations; 0 accepts them
        FakeHotKeyBackEnd* backEnd = nullptr;   // the back end alive now, if any

        // The user presses the registered combination; nothing happens when none is registered.
        void press();
    };

    explicit FakeHotKeyBackEnd(std::shared_ptr<State> state);
    ~FakeHotKeyBackEnd() override;

    int registerHotKey(const KeyCombo& combo, HotKeyIdentity identity) override;
    void unregisterHotKey() override;

    // A press reported under any identity, registered or not.
    void press(HotKeyIdentity identity) { onHotKey(identity); }

private:
    std::shared_ptr<State> m_state;
};
