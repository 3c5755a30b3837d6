/*
 * Gives each watch state its stable name, with "stopped" for a value outside the enum.
 */
#include "Models/WatchState.h"

QString watchStateName(WatchState state) {
    switch (state) {
    case WatchState::stopped:
        return QStringLiteral("stopped");
    case WatchState::watching:
        return QStringLiteral("watching");
    case WatchState::paused:
        return QStringLiteral("paused");
    }
    return QStringLiteral("stopped");
}
