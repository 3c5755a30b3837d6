#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <functional>

class QDBusMessage;

// The toggle shortcut of a Wayland session, through the desktop portal's GlobalShortcuts interface (KDE
// Plasma 5.27 and later, GNOME 48 and later). One shortcut, id `toggle-watching`, description "Aç/Kapat".
// The desktop has the last word on the key: it may let the user confirm or change it; what it reports is
// logged on the App channel. Lives on the main thread; `onPressed` runs there, in a later turn of the
// event loop than the desktop's signal.
class PortalGlobalShortcuts : public QObject {
    Q_OBJECT
public:
    enum class Status {
        unregistered, // nothing asked for
        pending,      // asked, the desktop has not answered yet
        active,       // bound: presses arrive
        unavailable,  // the portal is missing or lacks GlobalShortcuts; retried when a portal appears
        failed,       // the desktop refused or did not answer
    };

    static inline const QString shortcutId = QStringLiteral("toggle-watching");
    static inline const QString shortcutDescription = QStringLiteral("Aç/Kapat");

    explicit PortalGlobalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // Asks the desktop to bind the shortcut with `preferredTrigger` in the portal's notation: modifiers
    // joined by '+', key last; Super is LOGO, Shift SHIFT, Control CTRL, Alt ALT ("LOGO+SHIFT+2"). Withdraws
    // an earlier binding first. False at once when the portal lacks GlobalShortcuts (status unavailable,
    // errorText says why); otherwise true, and the desktop's answer moves the status to active or failed
    // later, announced through onStatusChanged.
    bool registerCombo(const QString& preferredTrigger);
    // Withdraws the binding (closes the portal session); harmless without one.
    void unregister();

    Status status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    // The key as the desktop describes it once bound ("Meta+Shift+2"), else empty; empty too when KDE gave
    // the shortcut no key (another of its shortcuts holds that key).
    QString boundTrigger() const { return m_boundTrigger; }
    // The portal session of the binding (its last path element is our session token), else empty.
    QString sessionHandle() const { return m_session; }

    std::function<void()> onPressed;
    std::function<void()> onStatusChanged;

private slots:
    void handleActivated(const QDBusMessage& message);
    void handleShortcutsChanged(const QDBusMessage& message);
    void handlePortalAppeared();
    void handlePortalVanished();

private:
    void begin();
    void listOrBind(quint64 attempt);
    void bind(quint64 attempt);
    // Sends a portal request of `attempt`. The desktop answers later: `accept` gets its results if the
    // attempt is still current; a failure marks the binding failed.
    void request(quint64 attempt, const QDBusMessage& call, const QVariantMap& options,
                 std::function<void(const QVariantMap&)> accept);
    void acceptBinding(const QVariantMap& results, quint64 attempt, bool bindIfMissing);
    void setStatus(Status status, const QString& errorText = {});
    void closeSession();

    QDBusConnection m_bus;
    QDBusServiceWatcher m_portalWatcher;
    QString m_wantedTrigger;
    QString m_session;
    QString m_boundTrigger;
    QString m_errorText;
    Status m_status = Status::unregistered;
    quint64 m_attempt = 0; // answers to an older attempt are ignored
};
