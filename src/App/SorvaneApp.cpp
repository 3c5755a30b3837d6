/*
 * Starts the tray application: it checks that windows can be opened, builds the QApplication and
 * claims the single-instance name on the session bus. It then either hands over to a running
 * instance or starts the delegate and runs the event loop.
 */
#include "App/SorvaneApp.h"

#include "App/AppDelegate.h"
#include "App/ControlCommand.h"
#include "App/RemoteControlService.h"
#include "Platform/DisplayReachability.h"
#include "Platform/SessionPlatformServices.h"
#include "Utilities/Log.h"
#include "Utilities/SessionKind.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QTextStream>
#include <QTimer>

namespace SorvaneApp {
namespace {

// Claims the application's name on the session bus; false when another instance holds it. Without a session
// bus the application runs on its own, unreachable by `sorvane toggle` and the like.
bool claimSingleInstance() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCCritical(Log::app()).noquote()
            << QStringLiteral("Oturum veri yoluna bağlanılamadı: %1").arg(bus.lastError().message());
        // Returning true lets the application run on its own rather than exit.
        return true;
    }
    return bus.registerService(RemoteControlService::serviceName);
}

int handOverToRunningInstance() {
    QTextStream err(stderr);
    QString error;
    if (!ControlCommand::send(QStringLiteral("OpenPreferences"), &error)) {
        err << "sorvane: another instance holds " << RemoteControlService::serviceName
            << " but did not answer: " << error << "\n";
        return 1;
    }
    err << "sorvane: already running; its preferences window is shown\n";
    return 0;
}

} // namespace

int run(int argc, char** argv) {
    // The window platform is chosen before the QApplication is built, since Qt reads it at
    // construction; the user's own setting is put back right after.
    const Session::UserPlatform userPlatform = Session::chooseWindowPlatform();
    // Checked before the QApplication exists, so that a missing display server is reported in one
    // line.
    if (const std::optional<QString> problem = DisplayReachability::windowsProblem()) {
        QTextStream(stderr) << "sorvane: " << *problem << "\n";
        return 1;
    }
    QApplication application(argc, argv);
    Session::restoreUserPlatform(userPlatform);
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral(SORVANE_APP_ID));
    if (!claimSingleInstance())
        return handOverToRunningInstance();
    AppDelegate delegate(makeSessionPlatformServices);
    // Queued so that launching finishes inside the running event loop.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}

} // namespace SorvaneApp
