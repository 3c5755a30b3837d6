/*
 * Sends one portal method call and turns its asynchronous answer into a single outcome. send()
 * creates a self-owned PortalRequest and adds a random handle_token. It subscribes to Response at
 * the Request path predicted from the bus name and that token, starts the timeout timer, and only
 * then sends the call; a reply naming another path adds a subscription to that path too. The first
 * of Response, a failed call or the timeout reaches finish(), which runs the completion once and
 * schedules deletion; the destructor drops every subscription. sendAndWait() wraps send() in a
 * local event loop.
 */
#include "Platform/Portal/PortalRequest.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QRandomGenerator>

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The Request path the portal derives from a caller's unique name (":1.42" → "1_42") and a token.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

QString newToken() {
    // The suffix is a random 32-bit number, so two requests on this connection are unlikely to
    // share a Request path.
    return QStringLiteral("sorvane%1").arg(QRandomGenerator::global()->generate());
}

} // namespace

void PortalRequest::send(const QDBusConnection& bus, QDBusMessage call, QVariantMap options, int timeoutMs,
                         Completion completion) {
    // The object owns itself: it stays alive until finish() calls deleteLater, and no caller holds
    // a pointer to it.
    auto* request = new PortalRequest(bus, call.member(), std::move(completion));
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribing and starting the timer before the call goes out means a Response arriving ahead
    // of the reply is still caught. A portal that never answers still ends in timedOut.
    request->subscribe(requestPath(bus, token));
    request->m_timer.start(timeoutMs);

    call.setArguments(call.arguments() << options);
    // The watcher is a child of the request, so it is deleted with the request if that finishes
    // first. The D-Bus call itself also gives up after timeoutMs.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request,
            [request](QDBusPendingCallWatcher* watcher) {
                const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                watcher->deleteLater();
                if (reply.isError()) {
                    const QDBusError error = reply.error();
                    request->finish(isMissing(error)
                                        ? missingError(error)
                                        : Error{callFailed, QStringLiteral("%1 çağrısı başarısız: %2")
                                                                .arg(request->m_method, error.message())});
                } else if (!request->m_paths.contains(reply.value().path())) {
                    request->subscribe(reply.value().path()); // an older portal chose its own path
                }
            });
}

PortalRequest::Outcome PortalRequest::sendAndWait(const QDBusConnection& bus, const QDBusMessage& call,
                                                  QVariantMap options, int timeoutMs) {
    std::optional<Outcome> outcome;
    QEventLoop loop;
    send(bus, call, std::move(options), timeoutMs, [&](const Outcome& result) {
        outcome = result;
        loop.quit();
    });
    // exec() runs only while the outcome is unknown. A quit() issued before exec() does not stop a
    // later exec(), which would then block.
    if (!outcome)
        loop.exec();
    return *outcome;
}

QDBusMessage PortalRequest::methodCall(const QString& interface, const QString& method,
                                       const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, method);
    call.setArguments(arguments);
    return call;
}

bool PortalRequest::isMissing(const QDBusError& error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::UnknownInterface ||
           error.type() == QDBusError::UnknownObject || error.type() == QDBusError::UnknownMethod ||
           error.type() == QDBusError::Disconnected;
}

Error PortalRequest::missingError(const QDBusError& error) {
    return {portalMissing, QStringLiteral("Masaüstü portalı bu hizmeti sunmuyor: %1").arg(error.message())};
}

PortalRequest::PortalRequest(const QDBusConnection& bus, QString method, Completion completion)
    : m_bus(bus)
    , m_method(std::move(method))
    , m_completion(std::move(completion)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PortalRequest::handleTimeout);
}

PortalRequest::~PortalRequest() {
    // Every path passed to subscribe() is disconnected here: the predicted one and any path
    // returned by the reply.
    for (const QString& path : std::as_const(m_paths))
        m_bus.disconnect(service, path, requestInterface, QStringLiteral("Response"), this,
                         SLOT(handleResponse(QDBusMessage)));
}

void PortalRequest::subscribe(const QString& path) {
    m_paths << path;
    m_bus.connect(service, path, requestInterface, QStringLiteral("Response"), this,
                  SLOT(handleResponse(QDBusMessage)));
}

void PortalRequest::handleResponse(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // A Response without both arguments is ignored, and the request then stays pending until the
    // timer ends it.
    if (arguments.size() < 2)
        return;
    const uint response = arguments[0].toUInt();
    // Code 0 carries the results map, 1 is a user cancellation, and any other code is treated as a
    // refusal.
    if (response == 0)
        finish(qdbus_cast<QVariantMap>(arguments[1]));
    else if (response == 1)
        finish(Error{cancelled, QStringLiteral("%1: istek kullanıcı tarafından iptal edildi").arg(m_method)});
    else
        finish(Error{refused, QStringLiteral("%1: istek masaüstü tarafından reddedildi").arg(m_method)});
}

void PortalRequest::handleTimeout() {
    // Integer division truncates: 120000 ms is reported as 120 seconds, and 1500 ms as 1.
    const int seconds = m_timer.interval() / 1000;
    for (const QString& path : std::as_const(m_paths)) // withdraw a dialog that may still be open
        m_bus.call(QDBusMessage::createMethodCall(service, path, requestInterface, QStringLiteral("Close")),
                   QDBus::NoBlock);
    finish(Error{
        timedOut,
        QStringLiteral("%1: masaüstü portalı %2 saniye içinde yanıt vermedi").arg(m_method).arg(seconds)});
}

void PortalRequest::finish(const Outcome& outcome) {
    // Response, the call's error and the timeout can all arrive. The flag lets only the first
    // through, so the completion runs once.
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    // deleteLater defers deletion to the event loop, so the object is still intact while the
    // completion runs below.
    deleteLater();
    if (m_completion)
        m_completion(outcome);
}
