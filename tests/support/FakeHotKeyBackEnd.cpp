/*
 * The back end keeps its record in a State the test holds, and registers itself there so
 * State::press can reach it.
 */
#include "support/FakeHotKeyBackEnd.h"

void FakeHotKeyBackEnd::State::press() {
    if (registered && backEnd)
        backEnd->press(*identity);
}

FakeHotKeyBackEnd::FakeHotKeyBackEnd(std::shared_ptr<State> state)
    : m_state(std::move(state)) {
    m_state->backEnd = this;
}

FakeHotKeyBackEnd::~FakeHotKeyBackEnd() {
    // Only clears the pointer if no newer back end has taken the state over.
    if (m_state->backEnd == this)
        m_state->backEnd = nullptr;
}

int FakeHotKeyBackEnd::registerHotKey(const KeyCombo& combo, HotKeyIdentity identity) {
    m_state->calls.push_back(QStringLiteral("register ") + combo.displayString());
    // A refused registration is still recorded and keeps the previous one.
    if (m_state->refuseWith != 0)
        return m_state->refuseWith;
    m_state->registered = combo;
    m_state->identity = identity;
    return 0;
}

void FakeHotKeyBackEnd::unregisterHotKey() {
    m_state->calls.push_back(QStringLiteral("unregister"));
    m_state->registered.reset();
}
