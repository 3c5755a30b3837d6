/*
 * Answers the screen-recording permission from three sources: a grant earlier in this run, a
 * session kept in KeptScreenCast, or a stored restore token. When none applies, request() queues
 * the completion, and only the first waiter submits a portal dialog to the serial queue. The
 * result is posted back to the main thread, where answerWaiting hands it to every queued
 * completion and remembers a grant. A grant that comes with a token stores it and closes the
 * session; a grant without one keeps the session open.
 */
#include "Platform/Portal/PortalScreenPermission.h"

#include "Utilities/MainQueue.h"

#include <QProcess>

PortalScreenPermission::PortalScreenPermission(std::shared_ptr<RestoreTokenStore> tokens, int portalTimeoutMs,
                                               std::shared_ptr<KeptScreenCast> kept)
    : m_tokens(std::move(tokens))
    , m_portalTimeoutMs(portalTimeoutMs)
    , m_kept(kept ? std::move(kept) : std::make_shared<KeptScreenCast>())
    , m_dialogs(std::make_unique<SerialQueue>(QStringLiteral("io.sorvane.permission"))) {}

bool PortalScreenPermission::isGranted() const {
    return m_grantedThisRun || m_kept->wasGranted() || m_tokens->load().has_value();
}

void PortalScreenPermission::request(std::function<void(bool granted)> completion) {
    if (isGranted()) {
        // Even a known answer goes through the main queue, so the completion never runs inside
        // request().
        MainQueue::post([completion = std::move(completion)] {
            if (completion)
                completion(true);
        });
        return;
    }
    m_waiting.push_back(std::move(completion));
    if (m_waiting.size() > 1)
        return; // the dialog is open already: this request joins it
    // The weak_ptr tracks m_alive: once this object is destroyed the pointer expires and the
    // posted answer is dropped without touching this.
    m_dialogs->submit([this, alive = std::weak_ptr<bool>(m_alive)] {
        const bool granted = askOnce();
        MainQueue::post([this, alive, granted] {
            if (!alive.expired())
                answerWaiting(granted);
        });
    });
}

// On the dialog thread. A token is stored for the next runs; a grant without one keeps its session open
// for this run.
bool PortalScreenPermission::askOnce() const {
    // A token stored since the request was queued is enough, and no dialog is shown.
    if (m_tokens->load())
        return true;
    auto portal = std::make_unique<PortalScreenCast>(m_portalTimeoutMs);
    const PortalScreenCast::Outcome outcome = portal->open();
    const auto* stream = std::get_if<PortalScreenCast::Stream>(&outcome);
    if (!stream)
        return false;
    if (stream->restoreToken.isEmpty()) {
        m_kept->keep(std::move(portal));
        return true;
    }
    portal->close();
    // A grant whose token cannot be saved is reported as not granted.
    return m_tokens->save(stream->restoreToken);
}

void PortalScreenPermission::answerWaiting(bool granted) {
    m_grantedThisRun = m_grantedThisRun || granted;
    // The list is emptied before any completion runs, so a completion that calls request() again
    // starts a new dialog rather than joining the finished one.
    for (const auto& completion : std::exchange(m_waiting, {})) {
        if (completion)
            completion(granted);
    }
}

void PortalScreenPermission::openSystemSettings() {
    if (!m_waiting.empty())
        return;
    const std::optional<Command> command = settingsCommand(
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariableIntValue("KDE_SESSION_VERSION"));
    if (command)
        QProcess::startDetached(command->program, command->arguments);
}

std::optional<PortalScreenPermission::Command>
PortalScreenPermission::settingsCommand(const QString& currentDesktop, int plasmaVersion) {
    // Entries are split on colons and compared without case: "ubuntu:GNOME" matches, while "KDE"
    // with plasmaVersion 5 gives no command.
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (desktops.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive))
        return Command{QStringLiteral("gnome-control-center"), {QStringLiteral("privacy")}};
    // Plasma 6 lists what each application may do, screen sharing included; Plasma 5 has no such page.
    if (desktops.contains(QStringLiteral("KDE"), Qt::CaseInsensitive) && plasmaVersion >= 6)
        return Command{QStringLiteral("systemsettings"), {QStringLiteral("kcm_app-permissions")}};
    return std::nullopt;
}
