/*
 * Talks to kglobalaccel over the session bus to find, inspect, seed and clear the components of
 * Sorvane's portal sessions. The daemon object lists components and reads or sets shortcuts; each
 * component object reports whether it is active, invokes a shortcut and cleans itself up. Proxies
 * are built anew for every call.
 */
#include "GlobalAccel.h"

#include "support/EventLoop.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusReply>

namespace GlobalAccel {

namespace {

const QString service = QStringLiteral("org.kde.kglobalaccel");

QDBusInterface daemon() {
    return QDBusInterface(service, QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"));
}

QDBusInterface component(const QString& name) {
    return QDBusInterface(service, QStringLiteral("/component/") + name,
                          QStringLiteral("org.kde.kglobalaccel.Component"));
}

// A failed call counts as inactive.
bool isActive(const QString& name) {
    const QDBusReply<bool> active = component(name).call(QStringLiteral("isActive"));
    return active.isValid() && active.value();
}

} // namespace

// Each component comes as a string list and only its first string is matched against the "sorvane"
// prefix; an error reply gives an empty list.
QStringList sorvaneComponents() {
    const QDBusMessage reply = daemon().call(QStringLiteral("allMainComponents"));
    QStringList names;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return names;
    for (const QStringList& entry : qdbus_cast<QList<QStringList>>(reply.arguments().first()))
        if (entry.value(0).startsWith(QLatin1String("sorvane")))
            names << entry.value(0);
    return names;
}

std::optional<QString> liveSorvaneComponent() {
    for (const QString& name : sorvaneComponents())
        if (isActive(name))
            return name;
    return std::nullopt;
}

// The action id is component, shortcut id, component again and an empty friendly name; an invalid
// reply gives an empty list rather than {0}.
QList<int> toggleKeys(const QString& name) {
    const QDBusReply<QList<int>> keys =
        daemon().call(QStringLiteral("shortcut"), QStringList{name, toggleShortcut, name, QString()});
    return keys.isValid() ? keys.value() : QList<int>();
}

// Registers the action, stores `key` through setShortcut with setPresent, marks the action
// inactive, then checks that the keys read back are exactly {key}; the chain stops at the first
// call that fails.
bool holdToggleKey(const QString& name, int key) {
    const QStringList action{name, toggleShortcut, name, QStringLiteral("Aç/Kapat")};
    constexpr uint setPresent = 2;
    QDBusInterface accel = daemon();
    return accel.call(QStringLiteral("doRegister"), action).type() == QDBusMessage::ReplyMessage &&
           accel.call(QStringLiteral("setShortcut"), action, QVariant::fromValue(QList<int>{key}), setPresent)
                   .type() == QDBusMessage::ReplyMessage &&
           accel.call(QStringLiteral("setInactive"), action).type() == QDBusMessage::ReplyMessage &&
           toggleKeys(name) == QList<int>{key};
}

bool pressToggle(const QString& name) {
    return component(name).call(QStringLiteral("invokeShortcut"), toggleShortcut).type() ==
           QDBusMessage::ReplyMessage;
}

// Each round asks every Sorvane component to cleanUp and succeeds once none are listed; components
// that remain are retried in later rounds until the 10 s run out.
bool forgetSorvane() {
    return processEventsUntil(
        [] {
            for (const QString& name : sorvaneComponents())
                component(name).call(QStringLiteral("cleanUp"));
            return sorvaneComponents().isEmpty();
        },
        10000);
}

} // namespace GlobalAccel
