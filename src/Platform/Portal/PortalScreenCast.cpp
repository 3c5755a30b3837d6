/*
 * Drives a ScreenCast portal session from a thread of its own. The public methods take the mutex
 * and hand their work to runOnThread, which runs it on that thread and blocks the caller until the
 * result is ready. There, Session makes the CreateSession, SelectSources, Start and
 * OpenPipeWireRemote calls, awaiting each Request answer through PortalRequest::sendAndWait in a
 * local event loop. Session keeps the session handle and the stream Start gave, so resume() can
 * ask for a new PipeWire connection without a dialog. A Closed signal, or the portal leaving the
 * bus, clears that state and calls the closed callback.
 */
#include "Platform/Portal/PortalScreenCast.h"

#include "Platform/Portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QRandomGenerator>
#include <QThread>
#include <future>

namespace {

const QString screenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint sourceMonitor = 1;
constexpr uint cursorHidden = 1;
constexpr uint persistUntilRevoked = 2;

// The first of Start's `streams` (a(ua{sv})): node id and size.
std::optional<PortalScreenCast::Stream> firstStream(const QVariant& streams) {
    // The whole array is walked even after the first element, so the argument is read to its end
    // before endArray; later streams are read and dropped.
    const QDBusArgument argument = streams.value<QDBusArgument>();
    std::optional<PortalScreenCast::Stream> first;
    argument.beginArray();
    while (!argument.atEnd()) {
        quint32 node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        if (first)
            continue;
        first = PortalScreenCast::Stream{};
        first->nodeId = node;
        // The size property is a two-int structure (width, height). Without it, the stream's size
        // stays empty.
        if (properties.contains(QStringLiteral("size"))) {
            const QDBusArgument size = properties.value(QStringLiteral("size")).value<QDBusArgument>();
            int width = 0, height = 0;
            size.beginStructure();
            size >> width >> height;
            size.endStructure();
            first->size = QSize(width, height);
        }
    }
    argument.endArray();
    return first;
}

} // namespace

// Everything that talks to the bus; lives on the portal's thread.
class PortalScreenCast::Session : public QObject {
    Q_OBJECT
public:
    Session(int timeoutMs, std::function<void()> onClosed)
        : m_bus(QDBusConnection::sessionBus())
        , m_timeoutMs(timeoutMs)
        , m_onClosed(std::move(onClosed))
        , m_portalWatcher(PortalRequest::service, m_bus, QDBusServiceWatcher::WatchForUnregistration) {
        // The portal service leaving the bus is handled like a Closed signal for the open session.
        connect(&m_portalWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &Session::handleClosed);
    }

    Outcome resume() {
        // Needs both a handle and a started stream; handleClosed and close() clear both.
        if (m_handle.isEmpty() || !m_started)
            return Error{PortalRequest::callFailed, QStringLiteral("Ekran paylaşımı oturumu açık değil")};
        // openRemote works on its own copy of the stored stream, so m_started itself is not
        // changed here.
        Outcome outcome = openRemote(*m_started);
        // A failed reconnection ends the session, so a later resume() reports that no session is
        // open.
        if (std::holds_alternative<Error>(outcome))
            close();
        return outcome;
    }

    Outcome open(const QString& restoreToken, const QString& parentWindow) {
        // Any earlier session is closed first, so at most one handle is held at a time.
        close();
        Outcome outcome = handshake(restoreToken, parentWindow);
        // A failure at any step closes the partly built session, so an error never leaves a handle
        // behind.
        if (std::holds_alternative<Error>(outcome))
            close();
        return outcome;
    }

    void close() {
        if (m_handle.isEmpty())
            return;
        // The Closed subscription is dropped before the portal is asked to close, so a Closed
        // signal for this handle no longer reaches handleClosed and the callback.
        unwatchClosed();
        m_bus.call(QDBusMessage::createMethodCall(PortalRequest::service, m_handle, sessionInterface,
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
        m_handle.clear();
        m_started.reset();
    }

    void setOnClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

private slots:
    void handleClosed() {
        // The guard drops signals when no session is open, such as the portal leaving the bus
        // after close(). This keeps the callback to one call per session.
        if (m_handle.isEmpty())
            return;
        unwatchClosed();
        m_handle.clear();
        m_started.reset();
        if (m_onClosed)
            m_onClosed();
    }

private:
    Outcome handshake(const QString& restoreToken, const QString& parentWindow) {
        const QString sessionToken = QStringLiteral("sorvane%1").arg(QRandomGenerator::global()->generate());
        auto created = request(QStringLiteral("CreateSession"), {},
                               {{QStringLiteral("session_handle_token"), sessionToken}});
        if (auto* error = std::get_if<Error>(&created))
            return *error;
        // The handle is stored before the next step, so a failure later in the handshake still
        // lets close() end this session.
        m_handle = std::get<QVariantMap>(created).value(QStringLiteral("session_handle")).toString();
        // Watching starts as soon as the session exists, so a session closed while the source
        // dialog is open is noticed.
        watchClosed();

        // One monitor, cursor hidden, permission kept until revoked. A stored restore token is
        // passed along so the portal can restore the earlier choice.
        QVariantMap selection{{QStringLiteral("types"), sourceMonitor},
                              {QStringLiteral("multiple"), false},
                              {QStringLiteral("cursor_mode"), cursorHidden},
                              {QStringLiteral("persist_mode"), persistUntilRevoked}};
        if (!restoreToken.isEmpty())
            selection.insert(QStringLiteral("restore_token"), restoreToken);
        auto selected = request(QStringLiteral("SelectSources"), {sessionPath()}, selection);
        if (auto* error = std::get_if<Error>(&selected))
            return *error;

        auto started = request(QStringLiteral("Start"), {sessionPath(), parentWindow}, {});
        if (auto* error = std::get_if<Error>(&started))
            return *error;
        const QVariantMap results = std::get<QVariantMap>(started);
        std::optional<Stream> stream = firstStream(results.value(QStringLiteral("streams")));
        // Start succeeded but listed no stream; this is reported as an error, and open() then
        // closes the session.
        if (!stream)
            return Error{PortalRequest::callFailed,
                         QStringLiteral("Masaüstü paylaşılacak bir ekran vermedi")};
        // A missing restore_token leaves the string empty.
        stream->restoreToken = results.value(QStringLiteral("restore_token")).toString();
        m_started = *stream;
        return openRemote(*stream);
    }

    // A new PipeWire connection to the session that was started; the stream's node stays the same.
    Outcome openRemote(Stream stream) {
        // OpenPipeWireRemote answers directly with a file descriptor rather than through a
        // Request, so a blocking call bounded by m_timeoutMs is used.
        const QDBusMessage reply =
            m_bus.call(PortalRequest::methodCall(screenCastInterface, QStringLiteral("OpenPipeWireRemote"),
                                                 {sessionPath(), QVariant::fromValue(QVariantMap{})}),
                       QDBus::Block, m_timeoutMs);
        // An error reply and a reply without arguments both count as failure.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return Error{PortalRequest::callFailed,
                         QStringLiteral("PipeWire bağlantısı alınamadı: %1").arg(reply.errorMessage())};
        stream.pipeWireRemote = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
        // A descriptor that is not valid after the transfer also counts as failure.
        if (!stream.pipeWireRemote.isValid())
            return Error{PortalRequest::callFailed, QStringLiteral("PipeWire bağlantısı alınamadı")};
        return stream;
    }

    PortalRequest::Outcome request(const QString& method, const QVariantList& arguments,
                                   const QVariantMap& options) {
        return PortalRequest::sendAndWait(
            m_bus, PortalRequest::methodCall(screenCastInterface, method, arguments), options, m_timeoutMs);
    }

    QVariant sessionPath() const { return QVariant::fromValue(QDBusObjectPath(m_handle)); }

    void watchClosed() {
        m_bus.connect(PortalRequest::service, m_handle, sessionInterface, QStringLiteral("Closed"), this,
                      SLOT(handleClosed()));
    }

    void unwatchClosed() {
        m_bus.disconnect(PortalRequest::service, m_handle, sessionInterface, QStringLiteral("Closed"), this,
                         SLOT(handleClosed()));
    }

    QDBusConnection m_bus;
    int m_timeoutMs;
    std::function<void()> m_onClosed;
    QDBusServiceWatcher m_portalWatcher;
    QString m_handle;
    std::optional<Stream> m_started; // what Start gave, while the session is open
};

PortalScreenCast::PortalScreenCast(int timeoutMs)
    : m_thread(std::make_unique<QThread>())
    , m_context(std::make_unique<QObject>()) {
    m_thread->setObjectName(QStringLiteral("sorvane-portal"));
    // The context object is moved to the thread before the thread starts, so work posted to it
    // runs there.
    m_context->moveToThread(m_thread.get());
    m_thread->start();
    // Session is built on the portal thread, so it and its watcher belong to that thread and their
    // signals are delivered in its event loop.
    m_session = runOnThread([timeoutMs] { return new Session(timeoutMs, {}); });
}

PortalScreenCast::~PortalScreenCast() {
    // The session is closed and deleted on its own thread, before that thread is stopped.
    runOnThread([this] {
        m_session->close();
        delete m_session;
        return 0;
    });
    // The thread's event loop is told to end, and the destructor returns only after the thread has
    // finished.
    m_thread->quit();
    m_thread->wait();
}

PortalScreenCast::Outcome PortalScreenCast::open(const QString& restoreToken, const QString& parentWindow) {
    // The mutex serialises callers: another open(), resume(), close() or setOnClosed() waits until
    // this dialog and its calls are done.
    const std::lock_guard lock(m_mutex);
    return runOnThread([&] { return m_session->open(restoreToken, parentWindow); });
}

PortalScreenCast::Outcome PortalScreenCast::resume() {
    const std::lock_guard lock(m_mutex);
    return runOnThread([this] { return m_session->resume(); });
}

void PortalScreenCast::setOnClosed(std::function<void()> onClosed) {
    const std::lock_guard lock(m_mutex);
    // onClosed is captured by reference and moved on the portal thread; this relies on runOnThread
    // blocking until the lambda has run.
    runOnThread([this, &onClosed] {
        m_session->setOnClosed(std::move(onClosed));
        return 0;
    });
}

void PortalScreenCast::close() {
    const std::lock_guard lock(m_mutex);
    runOnThread([this] {
        m_session->close();
        return 0;
    });
}

template <typename Work> auto PortalScreenCast::runOnThread(Work work) -> decltype(work()) {
    // On the portal thread itself the work runs inline. Queuing it and waiting there would block,
    // since that thread could never run the queued task.
    if (QThread::currentThread() == m_thread.get())
        return work();
    // The packaged_task lives on this stack frame and the posted lambda refers to it; this holds
    // because result.get() does not return until the task has run.
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    // The lambda is queued to m_context, which lives on m_thread, so the task runs in that
    // thread's event loop.
    QMetaObject::invokeMethod(
        m_context.get(), [&task] { task(); }, Qt::QueuedConnection);
    return result.get();
}

#include "PortalScreenCast.moc"
