#include "StatusBar/StatusItemIconProvider.h"

#include "Platform/Symbols.h"

#include <QGuiApplication>
#include <QPalette>

namespace StatusItemIconProvider {

QString symbolName(WatchState state) {
    switch (state) {
    case WatchState::stopped:
        return QStringLiteral("qrcode.viewfinder");
    case WatchState::watching:
        return QStringLiteral("qrcode");
    case WatchState::paused:
        return QStringLiteral("pause.circle");
    }
    return {};
}

QString accessibilityDescription(WatchState state) {
    return QStringLiteral("Sorvane – ") + watchStateName(state);
}

QIcon image(WatchState state, const QColor& tint) {
    return Symbols::icon(symbolName(state), tint);
}

QColor panelTint() {
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (desktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        return QColor(0xf2, 0xf2, 0xf2);
    return QGuiApplication::palette().color(QPalette::WindowText);
}

} // namespace StatusItemIconProvider
