#pragma once

#include <QString>

// Whether the screen is being watched. `paused` keeps the cooldown history; `stopped` clears it.
enum class WatchState { stopped, watching, paused };

QString watchStateName(WatchState state);
