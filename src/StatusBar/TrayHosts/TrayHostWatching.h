#pragma once

#include <QColor>
#include <QObject>
#include <optional>

// The trays of the desktop session that the tray icon can be shown in: an XEmbed system tray, a
// StatusNotifierItem host, both or none, and the colour the tray asks icons to be drawn in.
class TrayHostWatching : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A tray of either kind is there.
    virtual bool hasTray() const = 0;
    // A StatusNotifierItem host is there.
    virtual bool hasStatusNotifierHost() const = 0;
    // The foreground colour the tray asks for, where it says (an XEmbed tray's _NET_SYSTEM_TRAY_COLORS).
    virtual std::optional<QColor> iconColour() const = 0;

signals:
    // A tray came, went or restarted; reported once things have settled.
    void traysChanged();
    // The tray asked for another colour: the icon is drawn anew, in the tray it is in.
    void iconColourChanged();
};
