#pragma once

#include "Platform/Portal/PortalScreenCast.h"

#include <memory>
#include <mutex>

// A screen-cast session that the user granted without a restore token (portals that keep no grants), kept
// open for the rest of this run, so that the next start of capture resumes it instead of asking again; and
// whether such a grant was given in this run at all. Holds at most one session; used from any thread.
class KeptScreenCast {
public:
    // A session was granted without a token: the permission holds for the rest of the run.
    void noteGranted();
    bool wasGranted() const;
    // Keeps `session` (open, its closed callback cleared), replacing one kept before; notes the grant.
    void keep(std::unique_ptr<PortalScreenCast> session);
    // The kept session, if any, which is kept no longer.
    std::unique_ptr<PortalScreenCast> take();

private:
    mutable std::mutex m_lock;
    std::unique_ptr<PortalScreenCast> m_session;
    bool m_granted = false;
};
