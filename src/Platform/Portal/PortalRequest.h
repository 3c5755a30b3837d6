#pragma once

#include "Utilities/Error.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <variant>

// One request to the desktop portal (org.freedesktop.portal.Desktop): the method call carries a fresh
// `handle_token`, and the answer arrives later as the Response signal of the Request object whose path
// follows from our unique bus name and that token. The signal is subscribed before the call is sent, so
// an early answer is not lost. Works in the event loop of the thread that sends it.
// The destructor is private on purpose: a request deletes itself (deleteLater) once it has finished.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class PortalRequest : public QObject {
    Q_OBJECT
public:
    enum ErrorCode { cancelled = 1, refused = 2, portalMissing = 3, timedOut = 4, callFailed = 5 };

    using Outcome = std::variant<QVariantMap, Error>;
    using Completion = std::function<void(const Outcome&)>;

    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");

    // Sends `call` with `options` (plus the handle token) appended as its last argument; `completion` runs
    // exactly once, in this thread's event loop, with the Response's results or an error.
    static void send(const QDBusConnection& bus, QDBusMessage call, QVariantMap options, int timeoutMs,
                     Completion completion);
    // The same, waiting in a local event loop until the outcome is known.
    static Outcome sendAndWait(const QDBusConnection& bus, const QDBusMessage& call, QVariantMap options,
                               int timeoutMs);

    // A portal method call on the portal's main object.
    static QDBusMessage methodCall(const QString& interface, const QString& method,
                                   const QVariantList& arguments);
    // The portal is absent from the bus (and cannot be started by it).
    static bool isMissing(const QDBusError& error);
    static Error missingError(const QDBusError& error);

private slots:
    void handleResponse(const QDBusMessage& message);
    void handleTimeout();

private:
    PortalRequest(const QDBusConnection& bus, QString method, Completion completion);
    ~PortalRequest() override;
    void subscribe(const QString& path);
    void finish(const Outcome& outcome);

    QDBusConnection m_bus;
    QString m_method;
    QStringList m_paths;
    Completion m_completion;
    QTimer m_timer;
    bool m_finished = false;
};
