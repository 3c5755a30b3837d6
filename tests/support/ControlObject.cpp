#include "support/ControlObject.h"

#include "support/EventLoop.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace ControlObject {
namespace {

QDBusMessage send(const QString& method, int timeoutMs) {
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("io.sorvane.Sorvane"),
                                                          QStringLiteral("/io/sorvane/Sorvane"),
                                                          QStringLiteral("io.sorvane.Sorvane"), method);
    message.setAutoStartService(false);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, timeoutMs);
}

} // namespace

QString state(int timeoutMs) {
    const QDBusMessage reply = send(QStringLiteral("State"), timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("error: ") + reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return reply.arguments().value(0).toString();
}

bool waitForState(const QString& wanted, int timeoutMs) {
    return processEventsUntil([&] { return state() == wanted; }, timeoutMs);
}

bool call(const QString& method) {
    return send(method, 10000).type() == QDBusMessage::ReplyMessage;
}

} // namespace ControlObject
