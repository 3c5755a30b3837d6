// A desktop portal that offers ScreenCast but never grants it, for the cases a real portal shows rarely:
//   fake-portal --refuse   every request is answered "refused by the desktop" (response 2)
//   fake-portal --silent   requests are accepted and never answered (desktops that ignore what they refuse)
// It owns org.freedesktop.portal.Desktop on the session bus until it is terminated, and prints the name of
// every ScreenCast method called, one a line ("CreateSession"), so a test can count the dialogs.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <cstdio>

namespace {

class FakeScreenCast : public QDBusVirtualObject {
public:
    explicit FakeScreenCast(bool refuse)
        : m_refuse(refuse) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.portal.ScreenCast") ||
            message.arguments().isEmpty())
            return false;
        std::printf("%s\n", qPrintable(message.member()));
        std::fflush(stdout);
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().constLast());
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        if (m_refuse) {
            QDBusMessage response = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            response << 2u << QVariant::fromValue(QVariantMap{});
            connection.send(response);
        }
        return true;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"org.freedesktop.portal.ScreenCast\"/>");
    }

private:
    const bool m_refuse;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 ||
        (arguments[1] != QLatin1String("--refuse") && arguments[1] != QLatin1String("--silent"))) {
        std::fprintf(stderr, "usage: fake-portal --refuse|--silent\n");
        return 2;
    }
    FakeScreenCast screenCast(arguments[1] == QLatin1String("--refuse"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &screenCast) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake-portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return QCoreApplication::exec();
}
