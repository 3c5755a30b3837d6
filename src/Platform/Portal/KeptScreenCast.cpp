/*
 * Keeps at most one granted screen-cast session, plus a grant flag, behind one mutex, so stream
 * objects on different threads can hand a session over.
 */
#include "Platform/Portal/KeptScreenCast.h"

void KeptScreenCast::noteGranted() {
    const std::lock_guard lock(m_lock);
    m_granted = true;
}

bool KeptScreenCast::wasGranted() const {
    const std::lock_guard lock(m_lock);
    return m_granted;
}

void KeptScreenCast::keep(std::unique_ptr<PortalScreenCast> session) {
    // Declared before the lock guard, so it is destroyed after the guard. The replaced session is
    // therefore closed without m_lock held.
    std::unique_ptr<PortalScreenCast> previous;
    const std::lock_guard lock(m_lock);
    previous = std::exchange(m_session, std::move(session)); // closed once the lock is released
    m_granted = true;
}

std::unique_ptr<PortalScreenCast> KeptScreenCast::take() {
    const std::lock_guard lock(m_lock);
    return std::move(m_session);
}
