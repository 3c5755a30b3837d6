#pragma once

#include <QStringList>

// Sends keys or pointer input to the X server through xdotool ({"key", "alt+k"}); a failure fails the test.
void xdotoolInput(const QStringList& arguments);
