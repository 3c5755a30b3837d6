// A desktop portal that offers ScreenCast, for the cases a real portal shows rarely:
//   fake-portal --refuse   every request is answered "refused by the desktop" (response 2)
//   fake-portal --silent   requests are accepted and never answered (desktops that ignore what they refuse,
//                          or a dialog the user leaves open)
//   fake-portal --grant-without-token
//                          the real screen cast of the desktop's xdg-desktop-portal-wlr (started without
//                          the portal's front end: tools/headless-wayland --portal-back-end-only), granted
//                          without a restore token, as portals that keep no grants answer. Its method
//                          io.sorvane.FakePortal.CloseSessions closes every session as the desktop does when
//                          the user stops sharing.
// It owns org.freedesktop.portal.Desktop on the session bus until it is terminated, and prints the name of
// every ScreenCast method called, one a line ("CreateSession"), so a test can count the dialogs.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QSet>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

enum class Mode { refuse, silent, grantWithoutToken };

const QString screenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString backEnd = QStringLiteral("org.freedesktop.impl.portal.desktop.wlr");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A new connection to the session's PipeWire, as OpenPipeWireRemote hands out; -1 when there is none.
int connectToPipeWire() {
    const QByteArray folder = qEnvironmentVariableIsSet("PIPEWIRE_RUNTIME_DIR")
                                  ? qgetenv("PIPEWIRE_RUNTIME_DIR")
                                  : qgetenv("XDG_RUNTIME_DIR");
    const QByteArray path = folder + "/pipewire-0";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= int(sizeof address.sun_path))
        return -1;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

class FakeScreenCast : public QDBusVirtualObject {
public:
    explicit FakeScreenCast(Mode mode)
        : m_mode(mode) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == QLatin1String("io.sorvane.FakePortal") &&
            message.member() == QLatin1String("CloseSessions")) {
            for (const QString& session : std::exchange(m_sessions, {}))
                closeSession(session, connection, true);
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == sessionInterface && message.member() == QLatin1String("Close")) {
            m_sessions.remove(message.path());
            closeSession(message.path(), connection, false);
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() != screenCastInterface || message.arguments().isEmpty())
            return false;
        std::printf("%s\n", qPrintable(message.member()));
        std::fflush(stdout);
        if (message.member() == QLatin1String("OpenPipeWireRemote"))
            return openPipeWireRemote(message, connection);

        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().constLast());
        const QString sender = senderPart(message);
        const QString request =
            QStringLiteral("%1/request/%2/%3")
                .arg(portalPath, sender, options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (m_mode == Mode::refuse)
            respond(connection, request, 2, {});
        else if (m_mode == Mode::grantWithoutToken)
            forward(message, options, request, connection);
        return true;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.ScreenCast\"/>");
    }

private:
    static QString senderPart(const QDBusMessage& message) {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return sender;
    }

    static void respond(const QDBusConnection& connection, const QString& request, uint response,
                        const QVariantMap& results) {
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << QVariant::fromValue(results);
        connection.send(signal);
    }

    // The call goes to the desktop's back end as the portal's front end would pass it; the answer comes
    // back without a restore token.
    void forward(const QDBusMessage& message, QVariantMap options, const QString& request,
                 const QDBusConnection& connection) {
        const QString method = message.member();
        const QVariant requestPath = QVariant::fromValue(QDBusObjectPath(request));
        QVariantList arguments;
        QString session;
        if (method == QLatin1String("CreateSession")) {
            session = QStringLiteral("%1/session/%2/%3")
                          .arg(portalPath, senderPart(message),
                               options.value(QStringLiteral("session_handle_token")).toString());
            m_sessions.insert(session);
            arguments = {requestPath, QVariant::fromValue(QDBusObjectPath(session)), QString(),
                         QVariant::fromValue(options)};
        } else {
            session = message.arguments().constFirst().value<QDBusObjectPath>().path();
            options.remove(QStringLiteral("restore_token"));
            options.remove(QStringLiteral("persist_mode"));
            arguments = {requestPath, QVariant::fromValue(QDBusObjectPath(session)), QString()};
            if (method == QLatin1String("Start"))
                arguments << message.arguments().value(1).toString();
            arguments << QVariant::fromValue(options);
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            backEnd, portalPath, QStringLiteral("org.freedesktop.impl.portal.ScreenCast"), method);
        call.setArguments(arguments);
        const QDBusMessage reply = connection.call(call, QDBus::Block, 60000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
            respond(connection, request, 2, {});
            return;
        }
        QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().at(1));
        results.remove(QStringLiteral("restore_token"));
        if (method == QLatin1String("CreateSession"))
            results.insert(QStringLiteral("session_handle"), session);
        respond(connection, request, reply.arguments().at(0).toUInt(), results);
    }

    bool openPipeWireRemote(const QDBusMessage& message, const QDBusConnection& connection) {
        const int fd = connectToPipeWire();
        if (fd < 0) {
            connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("no PipeWire")));
            return true;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fd))));
        close(fd); // the reply holds its own copy
        return true;
    }

    // Ends the back end's session; `announce` tells the application, as a desktop does when it ends one.
    static void closeSession(const QString& session, const QDBusConnection& connection, bool announce) {
        connection.call(QDBusMessage::createMethodCall(backEnd, session,
                                                       QStringLiteral("org.freedesktop.impl.portal.Session"),
                                                       QStringLiteral("Close")),
                        QDBus::Block, 10000);
        if (announce)
            connection.send(QDBusMessage::createSignal(session, sessionInterface, QStringLiteral("Closed"))
                            << QVariant::fromValue(QVariantMap{}));
    }

    const Mode m_mode;
    QSet<QString> m_sessions;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString option = arguments.value(1);
    const Mode mode = option == QLatin1String("--refuse")   ? Mode::refuse
                      : option == QLatin1String("--silent") ? Mode::silent
                                                            : Mode::grantWithoutToken;
    if (arguments.size() != 2 ||
        (mode == Mode::grantWithoutToken && option != QLatin1String("--grant-without-token"))) {
        std::fprintf(stderr, "usage: fake-portal --refuse|--silent|--grant-without-token\n");
        return 2;
    }
    FakeScreenCast screenCast(mode);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(portalPath, &screenCast, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake-portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return QCoreApplication::exec();
}
