#include "Platform/Portal/PortalScreenPermission.h"

#include "Platform/MainQueue.h"
#include "Platform/Portal/PortalScreenCast.h"

#include <QProcess>

PortalScreenPermission::PortalScreenPermission(std::shared_ptr<RestoreTokenStore> tokens)
    : m_tokens(std::move(tokens))
    , m_dialogs(std::make_unique<SerialQueue>(QStringLiteral("io.sorvane.permission"))) {}

bool PortalScreenPermission::isGranted() const {
    return m_tokens->load().has_value();
}

void PortalScreenPermission::request(std::function<void(bool granted)> completion) {
    m_dialogs->submit([tokens = m_tokens, parent = m_parentWindow, completion = std::move(completion)] {
        bool granted = tokens->load().has_value();
        if (!granted) {
            PortalScreenCast portal;
            const PortalScreenCast::Outcome outcome = portal.open({}, parent);
            if (const auto* stream = std::get_if<PortalScreenCast::Stream>(&outcome))
                granted = !stream->restoreToken.isEmpty() && tokens->save(stream->restoreToken);
            portal.close();
        }
        if (completion)
            MainQueue::post([completion, granted] { completion(granted); });
    });
}

void PortalScreenPermission::openSystemSettings() const {
    const std::optional<Command> command = settingsCommand(
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariableIntValue("KDE_SESSION_VERSION"));
    if (command)
        QProcess::startDetached(command->program, command->arguments);
}

void PortalScreenPermission::setParentWindow(const QString& identifier) {
    m_parentWindow = identifier;
}

std::optional<PortalScreenPermission::Command>
PortalScreenPermission::settingsCommand(const QString& currentDesktop, int plasmaVersion) {
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive))
        return Command{QStringLiteral("gnome-control-center"), {QStringLiteral("privacy")}};
    // Plasma 6 lists what each application may do, screen sharing included; Plasma 5 has no such page.
    if (desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive) && plasmaVersion >= 6)
        return Command{QStringLiteral("systemsettings"), {QStringLiteral("kcm_app-permissions")}};
    return std::nullopt;
}
