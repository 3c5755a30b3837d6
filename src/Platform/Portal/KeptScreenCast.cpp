#include "Platform/Portal/KeptScreenCast.h"

void KeptScreenCast::keep(std::unique_ptr<PortalScreenCast> session) {
    std::unique_ptr<PortalScreenCast> previous;
    const std::lock_guard lock(m_lock);
    previous = std::exchange(m_session, std::move(session)); // closed once the lock is released
}

std::unique_ptr<PortalScreenCast> KeptScreenCast::take() {
    const std::lock_guard lock(m_lock);
    return std::move(m_session);
}
