#pragma once

#include "Platform/X11/X11Connection.h"
#include "Services/ScreenCapture/Frame.h"
#include "Utilities/Error.h"

#include <QRect>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/damage.h>
#include <xcb/shm.h>

// Reads the picture of one monitor of an X server, a strip of rows at a time: the first monitor that RandR
// lists (1.5 or later, with monitors set by clients), or the whole root window of the screen where RandR
// knows no monitors. Uses one MIT-SHM segment as tall as a strip, reused for every grab and removed from the
// system as soon as both sides have attached it (so none is left behind, even after a crash); without
// MIT-SHM (or for a taller strip) it asks for the rows over the connection. The cursor is never part of the
// picture.
// Where the server has the DAMAGE extension it tells whether anything was drawn since the last grab, so a
// still screen need not be read at all. Where it has RandR, a change of the screen's size or monitors is
// followed (followGeometry()), and no monitor left makes the grabber unusable.
class X11ScreenGrabber {
public:
    // Connects to `display` (DISPLAY when empty); on failure `error` says why and names the display.
    static std::unique_ptr<X11ScreenGrabber> open(const QString& display, Error* error);
    ~X11ScreenGrabber();
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    // Marks what was drawn so far as seen, before the strips of a new picture are read.
    void beginPicture();
    // The rows [first, first + count) of the monitor as they are now, BGRX, viewing a buffer of the grabber
    // that stays valid until the next grab.
    std::optional<Frame> grabRows(int first, int count, Error* error);
    // False only when DAMAGE reports that nothing was drawn since the last picture began (or the
    // grabber's start).
    bool hasChangedSinceLastGrab();
    // Waits until something is drawn (true, also at once without DAMAGE or once the connection broke), or
    // until the file descriptor `interrupt` becomes readable (false).
    bool waitUntilDrawn(int interrupt);
    // Follows a change of the screen's size or of its monitors that RandR reported: the area becomes the
    // first monitor as it is now. True when the area changed (the next picture has the new size) or no
    // monitor is left (the grabber is unusable).
    bool followGeometry();
    // Why the grabber is of no more use, once the connection broke or no monitor is left.
    std::optional<Error> unusable() const;
    // Detaches the shared segment and disconnects; tells what went wrong on the way, if anything.
    std::optional<Error> close();

    QRect area() const { return m_area; }
    int stripRows() const { return m_stripRows; }
    bool usesSharedMemory() const { return m_shm.address != nullptr; }
    const X11Connection& connection() const { return *m_connection; }

private:
    struct SharedSegment {
        xcb_shm_seg_t id = 0;
        void* address = nullptr;
    };

    X11ScreenGrabber(std::unique_ptr<X11Connection> connection, QRect area);
    void attachSharedSegment();
    void detachSharedSegment();
    void watchDamage();
    void watchGeometry();
    void readNotifications();
    std::optional<Frame> grabShared(const QRect& rows, Error* error);
    std::optional<Frame> grabOverConnection(const QRect& rows, Error* error);
    Error failure(xcb_generic_error_t* xError) const;

    std::unique_ptr<X11Connection> m_connection;
    QRect m_area;
    int m_stripRows = 0;
    SharedSegment m_shm;             // m_stripRows rows
    std::uint32_t m_damage = 0;      // XCB_NONE without DAMAGE
    std::uint8_t m_damageNotify = 0; // the event code of DamageNotify
    bool m_damaged = true;
    std::uint8_t m_randrEvents = 0; // the first RandR event code; 0 without RandR
    bool m_geometryChanged = false;
    bool m_noMonitor = false; // RandR lists no monitor on the screen any more
    std::unique_ptr<void, decltype(&std::free)> m_lastReply{nullptr, &std::free};
};
