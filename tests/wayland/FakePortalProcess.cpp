/*
 * Runs the fake portal executable as a child process in the given mode, with its error output
 * forwarded, waits until its service name is on the session bus, counts screen-cast dialogs from
 * its standard output, and closes its sessions through a D-Bus method call.
 */
#include "FakePortalProcess.h"

#include "support/EventLoop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
}

FakePortalProcess::FakePortalProcess(const QString& mode) {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(FAKE_PORTAL_EXECUTABLE), {mode});
}

FakePortalProcess::~FakePortalProcess() {
    m_process.terminate();
    m_process.waitForFinished();
}

bool FakePortalProcess::waitUntilOnTheBus() {
    return processEventsUntil(
        [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(portalService); }, 30000);
}

int FakePortalProcess::dialogs() {
    // Reading drains the process's buffer, so output is kept across calls and the count covers
    // everything printed so far.
    m_output += QString::fromUtf8(m_process.readAllStandardOutput());
    return int(m_output.count(QStringLiteral("CreateSession\n")));
}

bool FakePortalProcess::closeSessions() {
    // True only for a normal reply; an error reply gives false.
    return QDBusConnection::sessionBus()
               .call(QDBusMessage::createMethodCall(
                   portalService, QStringLiteral("/org/freedesktop/portal/desktop"),
                   QStringLiteral("io.sorvane.FakePortal"), QStringLiteral("CloseSessions")))
               .type() == QDBusMessage::ReplyMessage;
}
