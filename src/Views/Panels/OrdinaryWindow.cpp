#include "Views/Panels/OrdinaryWindow.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace OrdinaryWindow {
namespace {

// A Wayland client is not told that its window was minimised and cannot restore it; mapping the window
// anew gives a fresh one that the compositor shows normally.
bool mustMapAgain(const QWidget& window) {
    return QGuiApplication::platformName() == QLatin1String("wayland") && window.isVisible() &&
           !window.isActiveWindow();
}

} // namespace

void bringToFront(QWidget& window) {
    if (mustMapAgain(window))
        window.hide();
    // On X11 taking the minimised state away maps the window, which asks the window manager to restore it.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void closeOnStandardKeys(QWidget& window) {
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        QObject::connect(new QShortcut(keys, &window), &QShortcut::activated, &window, &QWidget::close);
}

} // namespace OrdinaryWindow
