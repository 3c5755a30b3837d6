#pragma once

#include <QObject>
#include <memory>
#include <xcb/xcb.h>

class QSocketNotifier;
class X11Connection;

// Keeps one of the application's windows that the window manager does not manage (override-redirect) on
// top of every window the manager does manage, a focused full-screen one included, for as long as the
// object lives: whenever the manager maps or restacks one of its windows, the window is raised again.
// Window managers raise their windows relative to their own, so most leave an unmanaged window above them
// anyway; a tiling manager that creates a frame for a new window puts that frame on top of the stack.
class X11TopmostWindow : public QObject {
public:
    // Marks `window` (of the Qt application's xcb connection, not yet mapped) as a notification, the
    // window type that XWayland compositors neither focus nor place, and watches the stacking order on a
    // connection of its own. Does nothing when the application does not run on xcb.
    explicit X11TopmostWindow(xcb_window_t window);
    ~X11TopmostWindow() override;

private:
    void markAsNotification();
    void handleEvents();
    void raise();

    const xcb_window_t m_window;
    std::unique_ptr<X11Connection> m_watch;
    QSocketNotifier* m_notifier = nullptr;
};
