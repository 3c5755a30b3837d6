#pragma once

#include "Platform/X11/X11Connection.h"

#include <QColor>
#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

// The XEmbed system tray of the default screen as a tray icon sees it: whether a tray owns the
// _NET_SYSTEM_TRAY_S<n> selection, and the colour it asks its icons to be drawn in (_NET_SYSTEM_TRAY_COLORS),
// where it says. Reads the events of a connection of its own on the main thread and reports every change.
class X11SystemTrayWatcher : public QObject {
    Q_OBJECT

public:
    // Null when the X server cannot be reached or lacks the XFixes extension.
    static std::unique_ptr<X11SystemTrayWatcher> create();
    ~X11SystemTrayWatcher() override;

    bool hasTray() const { return m_owner != XCB_NONE; }
    std::optional<QColor> iconColour() const { return m_iconColour; }

signals:
    // A tray came, went or replaced another.
    void trayChanged();
    // The tray asked for another colour.
    void iconColourChanged();

private:
    X11SystemTrayWatcher(std::unique_ptr<X11Connection> connection, xcb_atom_t selection, xcb_atom_t colours,
                         uint8_t firstXFixesEvent);
    void readEvents();
    void readOwner();
    void readIconColour();

    std::unique_ptr<X11Connection> m_connection;
    xcb_atom_t m_selection;
    xcb_atom_t m_colours;
    uint8_t m_firstXFixesEvent;
    xcb_window_t m_owner = XCB_NONE;
    std::optional<QColor> m_iconColour;
    QSocketNotifier m_events;
};
