#pragma once

class QWidget;

// What the application's ordinary windows (preferences, About) do the way desktop users expect of them.
namespace OrdinaryWindow {

// Shows `window` and brings it to the front, active: a hidden window is shown again, a minimised one is
// restored, one behind others is raised.
void bringToFront(QWidget& window);

// Escape and Ctrl+W close `window` while it has the keyboard focus.
void closeOnStandardKeys(QWidget& window);

} // namespace OrdinaryWindow
