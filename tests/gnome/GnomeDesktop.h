#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The headless GNOME Shell that tools/headless-gnome/headless-gnome.sh started for this test.
namespace GnomeDesktop {

QSize screenSize();
// The screen without the top bar, as the shell tells X clients (_NET_WORKAREA on Xwayland's root).
QRect workArea();
// The places of the shown Xwayland windows titled `title`.
QList<QRect> xWindows(const QString& title);
// A screenshot of the monitor as the shell composes it; a null image when it could not be taken.
QImage screenshot();
// Synthetic input and window queries through the fixture's input helper ({"key", "Escape"}).
QString input(const QStringList& actions, bool* succeeded = nullptr);
// The title of the window that has the focus, or an empty string.
QString focusedWindow();
bool hasWindow(const QString& title);
bool waitForFocusedWindow(const QString& title, int seconds = 30);
// Grants screen casts of the monitor ahead of time and writes the restore token to `tokenFile`.
bool grantScreenCast(const QString& tokenFile);
// Waits for GNOME's "Screen Share" dialog and shares the monitor through it, or cancels it.
bool acceptScreenCast(int seconds = 60);
bool refuseScreenCast(int seconds = 60);
// Saves the image into $SORVANE_SCREENSHOTS (when set) for a person to look at.
void keep(const QImage& image, const QString& name);

} // namespace GnomeDesktop
