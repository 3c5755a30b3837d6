#pragma once

#include <functional>

// Runs the main event loop until `condition` holds or `timeoutMs` passes; returns whether it held.
bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the main event loop for `ms` milliseconds.
void processEventsFor(int ms);
