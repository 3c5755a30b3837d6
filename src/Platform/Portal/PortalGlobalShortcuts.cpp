/*
 * Drives one global shortcut through the portal's GlobalShortcuts interface over D-Bus.
 * registerCombo probes the interface version and creates a session named after the wanted trigger.
 * It then lists the session's shortcuts, binds only when the toggle is absent, and marks the
 * status active. Each asynchronous answer carries m_attempt; unregister, a new registerCombo and a
 * vanished portal all bump it, so answers to abandoned attempts are dropped. The Activated and
 * ShortcutsChanged subscriptions deliver presses and key changes, filtered to the current session.
 */
#include "Platform/Portal/PortalGlobalShortcuts.h"

#include "Platform/Portal/PortalRequest.h"
#include "Utilities/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QPointer>
#include <algorithm>

namespace {

const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
constexpr int requestTimeoutMs = 120000; // the desktop may ask the user
// Bounds the synchronous probes (the version Get and the kglobalaccel query), which block the
// calling thread.
constexpr int probeTimeoutMs = 5000;

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

// Writes one entry as a D-Bus structure of a string and a variant map, matching the (sa{sv})
// element.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// At global scope, where the macro must stand, so QVariant and qdbus_cast can carry the type.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {

void registerTypes() {
    // The function-local static runs the registration once, on the first call, however many
    // instances are built.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcutList>();
        return true;
    }();
    Q_UNUSED(registered);
}

// Answers arrive either still marshalled (a QDBusArgument inside the variant) or already
// demarshalled; both become the same list.
PortalShortcutList shortcutsFrom(const QVariant& value) {
    return value.canConvert<QDBusArgument>() ? qdbus_cast<PortalShortcutList>(value.value<QDBusArgument>())
                                             : value.value<PortalShortcutList>();
}

// Joins "id = trigger" pairs for the log, e.g. "toggle-watching = Meta+Shift+2".
QString describe(const PortalShortcutList& shortcuts) {
    QStringList parts;
    for (const PortalShortcut& shortcut : shortcuts)
        parts << QStringLiteral("%1 = %2").arg(
            shortcut.id, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
    return parts.join(QStringLiteral(", "));
}

// The list of our one shortcut, as CreateSession and BindShortcuts take it.
QVariant toggleShortcutList(const QString& preferredTrigger) {
    const PortalShortcut shortcut{
        PortalGlobalShortcuts::shortcutId,
        {{QStringLiteral("description"), PortalGlobalShortcuts::shortcutDescription},
         {QStringLiteral("preferred_trigger"), preferredTrigger}}};
    return QVariant::fromValue(PortalShortcutList{shortcut});
}

// KDE's portal names a session's kglobalaccel component after its token, and the component keeps the key it
// was given across runs. One token per wanted key: a restarted application finds its component and key
// again, and another key gets a component of its own instead of the one that keeps the old key.
QString sessionTokenFor(const QString& trigger) {
    // Example: "LOGO+SHIFT+2" gives "sorvane_LOGO_SHIFT_2"; non-ASCII letters also become
    // underscores, so the token holds only ASCII letters, digits and '_'.
    QString token = QStringLiteral("sorvane_");
    for (const QChar c : trigger)
        token += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    return token;
}

// Whether kglobalaccel gave our session's component no key. KDE's portal reports the key it asked for even
// when another component holds it; elsewhere kglobalaccel is absent (and never started for this question).
bool kglobalaccelGaveNoKey(const QDBusConnection& bus, const QString& sessionToken) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("shortcut"));
    call << QStringList{sessionToken, PortalGlobalShortcuts::shortcutId, sessionToken, QString()};
    call.setAutoStartService(false);
    // An error reply or a timeout makes keys invalid and the answer false, so confirmedTrigger
    // keeps the reported key.
    const QDBusReply<QList<int>> keys = bus.call(call, QDBus::Block, probeTimeoutMs);
    // An unknown shortcut has an empty list; a known one without a key has {0}.
    return keys.isValid() && !keys.value().isEmpty() &&
           std::all_of(keys.value().cbegin(), keys.value().cend(), [](int key) { return key == 0; });
}

// The key the desktop reports for our shortcut if it really holds it, else empty; logged either way.
QString confirmedTrigger(const QDBusConnection& bus, const QString& sessionToken, const QString& trigger,
                         const PortalShortcutList& shortcuts) {
    // An empty result still leaves the binding active; only boundTrigger shows the missing key.
    if (kglobalaccelGaveNoKey(bus, sessionToken)) {
        qCWarning(Log::app()).noquote()
            << QStringLiteral(
                   "Masaüstü kısayolu kaydetti ama tuş vermedi: %1 (tuş başka bir kısayolda olabilir)")
                   .arg(PortalGlobalShortcuts::shortcutId);
        return {};
    }
    qCInfo(Log::app()).noquote() << QStringLiteral("Masaüstü kısayolu bağladı: %1").arg(describe(shortcuts));
    return trigger;
}

} // namespace

// Both registration and unregistration of the portal service are watched. The signal subscriptions
// name no session, so the handlers filter by m_session.
PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_portalWatcher(PortalRequest::service, m_bus,
                      QDBusServiceWatcher::WatchForRegistration |
                          QDBusServiceWatcher::WatchForUnregistration) {
    // Must precede any reply or signal whose shortcut list is demarshalled.
    registerTypes();
    connect(&m_portalWatcher, &QDBusServiceWatcher::serviceRegistered, this,
            &PortalGlobalShortcuts::handlePortalAppeared);
    connect(&m_portalWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &PortalGlobalShortcuts::handlePortalVanished);
    m_bus.connect(PortalRequest::service, PortalRequest::objectPath, shortcutsInterface,
                  QStringLiteral("Activated"), this, SLOT(handleActivated(QDBusMessage)));
    m_bus.connect(PortalRequest::service, PortalRequest::objectPath, shortcutsInterface,
                  QStringLiteral("ShortcutsChanged"), this, SLOT(handleShortcutsChanged(QDBusMessage)));
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    closeSession();
}

bool PortalGlobalShortcuts::registerCombo(const QString& preferredTrigger) {
    unregister();
    // Set after unregister, which clears m_wantedTrigger.
    m_wantedTrigger = preferredTrigger;
    begin();
    // Pending counts as success here; only the synchronous version probe can fail at once.
    return m_status != Status::unavailable && m_status != Status::failed;
}

void PortalGlobalShortcuts::unregister() {
    // Bumped first, so callbacks still on their way find a newer attempt and return.
    ++m_attempt;
    m_wantedTrigger.clear();
    closeSession();
    // Avoids a repeated onStatusChanged when nothing was registered.
    if (m_status != Status::unregistered)
        setStatus(Status::unregistered);
}

void PortalGlobalShortcuts::begin() {
    const quint64 attempt = ++m_attempt;
    QDBusMessage probe = QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::objectPath,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    probe << shortcutsInterface << QStringLiteral("version");
    // A missing interface, an error reply or a timeout all leave the status unavailable, retried
    // by handlePortalAppeared.
    const QDBusMessage version = m_bus.call(probe, QDBus::Block, probeTimeoutMs);
    if (version.type() != QDBusMessage::ReplyMessage) {
        setStatus(Status::unavailable,
                  QStringLiteral("Masaüstü portalı genel kısayolları (GlobalShortcuts) sunmuyor: %1")
                      .arg(version.errorMessage()));
        return;
    }
    setStatus(Status::pending);

    // Plasma 5.27 binds only the shortcuts named when the session is created.
    const QVariantMap options{{QStringLiteral("session_handle_token"), sessionTokenFor(m_wantedTrigger)},
                              {QStringLiteral("shortcuts"), toggleShortcutList(m_wantedTrigger)}};
    // The session handle from CreateSession is stored before listing, since ListShortcuts and
    // BindShortcuts both address it.
    request(attempt, PortalRequest::methodCall(shortcutsInterface, QStringLiteral("CreateSession"), {}),
            options, [this, attempt](const QVariantMap& results) {
                m_session = results.value(QStringLiteral("session_handle")).toString();
                listOrBind(attempt);
            });
}

// What the desktop already bound for the session (Plasma: from CreateSession); bind only what is missing.
void PortalGlobalShortcuts::listOrBind(quint64 attempt) {
    // bindIfMissing true: an absent toggle leads to one BindShortcuts.
    request(attempt,
            PortalRequest::methodCall(shortcutsInterface, QStringLiteral("ListShortcuts"),
                                      {QVariant::fromValue(QDBusObjectPath(m_session))}),
            {}, [this, attempt](const QVariantMap& results) { acceptBinding(results, attempt, true); });
}

void PortalGlobalShortcuts::bind(quint64 attempt) {
    // The empty string is the parent window; bindIfMissing false, so a second absence fails
    // instead of binding again.
    request(attempt,
            PortalRequest::methodCall(shortcutsInterface, QStringLiteral("BindShortcuts"),
                                      {QVariant::fromValue(QDBusObjectPath(m_session)),
                                       toggleShortcutList(m_wantedTrigger), QString()}),
            {}, [this, attempt](const QVariantMap& results) { acceptBinding(results, attempt, false); });
}

void PortalGlobalShortcuts::request(quint64 attempt, const QDBusMessage& call, const QVariantMap& options,
                                    std::function<void(const QVariantMap&)> accept) {
    // QPointer drops answers arriving after this object is destroyed; the attempt check drops
    // those of a superseded attempt.
    QPointer self(this);
    PortalRequest::send(m_bus, call, options, requestTimeoutMs,
                        [self, attempt, accept = std::move(accept)](const PortalRequest::Outcome& outcome) {
                            if (!self || attempt != self->m_attempt)
                                return;
                            // A failure sets the status failed with the error's description and
                            // never calls accept.
                            if (const auto* error = std::get_if<Error>(&outcome))
                                return self->setStatus(Status::failed, error->localizedDescription);
                            accept(std::get<QVariantMap>(outcome));
                        });
}

void PortalGlobalShortcuts::acceptBinding(const QVariantMap& results, quint64 attempt, bool bindIfMissing) {
    const PortalShortcutList shortcuts = shortcutsFrom(results.value(QStringLiteral("shortcuts")));
    // Entries with other ids are ignored; only the first with ours is used.
    for (const PortalShortcut& shortcut : shortcuts) {
        if (shortcut.id != shortcutId)
            continue;
        // The session stays without a key too: one the user gives it in the desktop's settings reaches us.
        m_boundTrigger = confirmedTrigger(
            m_bus, sessionTokenFor(m_wantedTrigger),
            shortcut.properties.value(QStringLiteral("trigger_description")).toString(), shortcuts);
        return setStatus(Status::active);
    }
    if (bindIfMissing)
        return bind(attempt);
    setStatus(Status::failed, QStringLiteral("Masaüstü kısayolu bağlamadı"));
}

void PortalGlobalShortcuts::handleActivated(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // Presses count only while active, for our session (first argument) and our id (second
    // argument).
    if (m_status != Status::active || arguments.size() < 2 ||
        arguments[0].value<QDBusObjectPath>().path() != m_session || arguments[1].toString() != shortcutId)
        return;
    // Queued: onPressed is checked and called after this handler returns, not during signal
    // delivery.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (onPressed)
                onPressed();
        },
        Qt::QueuedConnection);
}

void PortalGlobalShortcuts::handleShortcutsChanged(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // Not gated on status, so a key change for our session is recorded even while pending.
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != m_session)
        return;
    const PortalShortcutList shortcuts = shortcutsFrom(arguments[1]);
    qCInfo(Log::app()).noquote()
        << QStringLiteral("Masaüstü kısayolu değiştirdi: %1").arg(describe(shortcuts));
    for (const PortalShortcut& shortcut : shortcuts) {
        if (shortcut.id == shortcutId)
            m_boundTrigger = shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    }
}

void PortalGlobalShortcuts::handlePortalAppeared() {
    // Only an unavailable binding that is still wanted is retried; failed or active ones stay as
    // they are.
    if (!m_wantedTrigger.isEmpty() && m_status == Status::unavailable)
        begin();
}

void PortalGlobalShortcuts::handlePortalVanished() {
    if (m_wantedTrigger.isEmpty())
        return;
    // Orphans outstanding requests; the session is dropped without Close, since the portal holding
    // it is gone.
    ++m_attempt;
    m_session.clear();
    m_boundTrigger.clear();
    setStatus(Status::unavailable, QStringLiteral("Masaüstü portalı kapandı"));
}

void PortalGlobalShortcuts::setStatus(Status status, const QString& errorText) {
    m_status = status;
    // Cleared on every non-error status, since errorText defaults to empty; onStatusChanged fires
    // even when the status is unchanged.
    m_errorText = errorText;
    if (status == Status::unavailable || status == Status::failed)
        qCCritical(Log::app()).noquote() << QStringLiteral("Genel kısayol bağlanamadı: %1").arg(errorText);
    if (onStatusChanged)
        onStatusChanged();
}

void PortalGlobalShortcuts::closeSession() {
    if (m_session.isEmpty())
        return;
    // NoBlock sends Close without waiting for a reply; clearing m_session afterwards makes later
    // signals for it fail the handlers' session checks.
    m_bus.call(QDBusMessage::createMethodCall(PortalRequest::service, m_session,
                                              QStringLiteral("org.freedesktop.portal.Session"),
                                              QStringLiteral("Close")),
               QDBus::NoBlock);
    m_session.clear();
    m_boundTrigger.clear();
}
