/*
 * Talks to the application's control object with blocking or queued method calls on this process's
 * session bus connection. waitForState polls state() through the event loop until the answer
 * matches.
 */
#include "support/ControlObject.h"

#include "support/EventLoop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <vector>

namespace ControlObject {
namespace {

const QString service = QStringLiteral("io.sorvane.Sorvane");

QDBusMessage methodCall(const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, QStringLiteral("/io/sorvane/Sorvane"),
                                                          QStringLiteral("io.sorvane.Sorvane"), method);
    // Without auto-start, a call while the application is not running fails instead of launching
    // it through bus activation.
    message.setAutoStartService(false);
    return message;
}

QDBusMessage send(const QString& method, int timeoutMs) {
    return QDBusConnection::sessionBus().call(methodCall(method), QDBus::Block, timeoutMs);
}

} // namespace

QString state(int timeoutMs) {
    const QDBusMessage reply = send(QStringLiteral("State"), timeoutMs);
    // Errors come back as text so waitForState can compare the answer without a separate check.
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("error: ") + reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return reply.arguments().value(0).toString();
}

bool waitForState(const QString& wanted, int timeoutMs) {
    // Each poll may block up to state()'s default 3 s, so a wait can overrun `timeoutMs` by that
    // much.
    return processEventsUntil([&] { return state() == wanted; }, timeoutMs);
}

bool call(const QString& method) {
    return send(method, 10000).type() == QDBusMessage::ReplyMessage;
}

bool isServiceOnBus(const QString& name) {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name);
}

qint64 ownerProcessId() {
    const QDBusReply<uint> owner = QDBusConnection::sessionBus().interface()->servicePid(service);
    return owner.isValid() ? owner.value() : 0;
}

bool callBackToBack(const QStringList& methods) {
    std::vector<QDBusPendingCall> pending;
    // All calls are queued before any is waited for; every one is still awaited after an error.
    for (const QString& method : methods)
        pending.push_back(QDBusConnection::sessionBus().asyncCall(methodCall(method), 10000));
    bool answered = true;
    for (QDBusPendingCall& call : pending) {
        call.waitForFinished();
        answered = answered && !call.isError();
    }
    return answered;
}

} // namespace ControlObject
