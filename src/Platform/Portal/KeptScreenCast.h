#pragma once

#include "Platform/Portal/PortalScreenCast.h"

#include <memory>
#include <mutex>

// A screen-cast session that the user granted without a restore token (portals that keep no grants), kept
// open for the rest of this run, so that the next start of capture resumes it instead of asking again.
// Holds at most one; used from any thread.
class KeptScreenCast {
public:
    // Keeps `session` (open, its closed callback cleared), replacing one kept before.
    void keep(std::unique_ptr<PortalScreenCast> session);
    // The kept session, if any, which is kept no longer.
    std::unique_ptr<PortalScreenCast> take();

private:
    std::mutex m_lock;
    std::unique_ptr<PortalScreenCast> m_session;
};
