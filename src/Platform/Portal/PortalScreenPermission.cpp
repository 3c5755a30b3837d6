#include "Platform/Portal/PortalScreenPermission.h"

#include "Platform/MainQueue.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace {

// Beyond the portal's own timeout: the dialog's steps before and after the user's answer.
constexpr int dialogGraceMs = 10000;

} // namespace

PortalScreenPermission::PortalScreenPermission(std::shared_ptr<RestoreTokenStore> tokens, int portalTimeoutMs)
    : m_tokens(std::move(tokens))
    , m_portalTimeoutMs(portalTimeoutMs)
    , m_dialogs(std::make_unique<SerialQueue>(QStringLiteral("io.sorvane.permission"))) {}

bool PortalScreenPermission::isGranted() const {
    return m_tokens->load().has_value();
}

bool PortalScreenPermission::request() {
    if (isGranted())
        return true;
    if (m_dialogOpen)
        return false;
    m_dialogOpen = true;
    // Shared with the answer, which may come after this call gave up waiting.
    struct Wait {
        QEventLoop loop;
        std::optional<bool> granted;
    };
    auto wait = std::make_shared<Wait>();
    requestInBackground([weak = std::weak_ptr(wait)](bool granted) {
        if (const auto waiting = weak.lock()) {
            waiting->granted = granted;
            waiting->loop.quit();
        }
    });
    QTimer::singleShot(m_portalTimeoutMs + dialogGraceMs, &wait->loop, &QEventLoop::quit);
    if (!wait->granted)
        wait->loop.exec();
    m_dialogOpen = false;
    return wait->granted.value_or(false);
}

void PortalScreenPermission::requestInBackground(std::function<void(bool granted)> completion) {
    m_dialogs->submit([tokens = m_tokens, timeoutMs = m_portalTimeoutMs, completion = std::move(completion)] {
        bool granted = tokens->load().has_value();
        if (!granted) {
            PortalScreenCast portal(timeoutMs);
            const PortalScreenCast::Outcome outcome = portal.open();
            if (const auto* stream = std::get_if<PortalScreenCast::Stream>(&outcome))
                granted = !stream->restoreToken.isEmpty() && tokens->save(stream->restoreToken);
            portal.close();
        }
        if (completion)
            MainQueue::post([completion, granted] { completion(granted); });
    });
}

void PortalScreenPermission::openSystemSettings() {
    if (m_dialogOpen)
        return;
    const std::optional<Command> command = settingsCommand(
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariableIntValue("KDE_SESSION_VERSION"));
    if (command)
        QProcess::startDetached(command->program, command->arguments);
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
